#include "addresses_table_model.h"

#include <QStringList>

AddressesTableModel::AddressesTableModel(const GroupReception& reception,
                                         QObject* parent)
    : SelectedGroupModel(reception, {"Virtual address", "Answered by"},
                         parent) {
  Q_ASSERT(columnCount() == kColumns);
}

QVariant AddressesTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const standora::StandbyGroup* g = Group();
  if (g == nullptr || index.row() >= RowsOf(*g)) return {};
  const standora::IpAddress& address =
      index.row() == 0
          ? g->virtualIp
          : g->moreVirtualIps[static_cast<std::size_t>(index.row() - 1)];
  switch (index.column()) {
    case kAddress:
      return QString::fromStdString(ToText(address));
    case kAnsweredBy: {
      const standora::AddressAnswers* heard = g->hosts.Of(address);
      if (heard == nullptr) return QStringLiteral("none heard");
      QStringList macs;
      for (const standora::AnsweringMac& m : heard->macs) {
        macs << QString::fromStdString(standora::IdentifierText(m.mac));
      }
      return macs.join(QStringLiteral(", "));
    }
  }
  return {};
}
