#include "forwarders_table_model.h"

#include <QStringList>

ForwardersTableModel::ForwardersTableModel(const GroupReception& reception,
                                           QObject* parent)
    : SelectedGroupModel(reception,
                         {"Forwarder", "Virtual MAC", "Forwarded by", "Weight",
                          "Priority", "Listening", "Moves"},
                         parent) {
  Q_ASSERT(columnCount() == kColumns);
}

QVariant ForwardersTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const standora::StandbyGroup* g = Group();
  if (g == nullptr || index.row() >= static_cast<int>(g->forwarders.size())) {
    return {};
  }
  const standora::Forwarder& f =
      g->forwarders[static_cast<std::size_t>(index.row())];
  const standora::Router* owner = g->ForwarderOwner(f);
  const standora::HeldForwarder* facts = g->ForwarderFacts(f);
  switch (index.column()) {
    case kForwarder:
      return QString::number(f.number);
    case kVirtualMac:
      return facts ? QString::fromStdString(
                         standora::IdentifierText(facts->report.mac))
                   : QString();
    case kForwardedBy:
      return owner ? QString::fromStdString(ToText(owner->id.source))
                   : QStringLiteral("none");
    case kWeight:
      return facts ? QString::number(facts->report.weight) : QString();
    case kPriority:
      return facts ? QString::number(facts->report.priority) : QString();
    case kListening: {
      QStringList others;
      for (const standora::Router& r : g->routers) {
        if (r.ListensFor(f.number)) {
          others << QString::fromStdString(ToText(r.id.source));
        }
      }
      return others.join(QStringLiteral(", "));
    }
    case kMoves:
      return QString::number(f.moves);
  }
  return {};
}
