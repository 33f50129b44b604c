#include "default_routers_table_model.h"

#include <QStringList>

#include "group_reception.h"
#include "group_texts.h"

DefaultRoutersTableModel::DefaultRoutersTableModel(
    const GroupReception& reception, QObject* parent)
    : SelectedGroupModel(reception,
                         {"Default router", "MAC", "Lifetime", "Preference",
                          "Prefixes", "Group"},
                         parent) {
  Q_ASSERT(columnCount() == kColumns);
}

const standora::DefaultRouter* DefaultRoutersTableModel::RouterAt(
    const standora::StandbyGroup& g, int row) const {
  for (const standora::DefaultRouter& r : reception_.model().defaultRouters()) {
    if (r.interface != g.key.interface) continue;
    if (row-- == 0) return &r;
  }
  return nullptr;
}

int DefaultRoutersTableModel::RowsOf(const standora::StandbyGroup& g) const {
  int n = 0;
  for (const standora::DefaultRouter& r : reception_.model().defaultRouters()) {
    n += r.interface == g.key.interface ? 1 : 0;
  }
  return n;
}

QVariant DefaultRoutersTableModel::data(const QModelIndex& index,
                                        int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const standora::StandbyGroup* g = Group();
  const standora::DefaultRouter* r =
      g != nullptr ? RouterAt(*g, index.row()) : nullptr;
  if (r == nullptr) return {};
  const standora::RouterAdvert& a = r->advert;
  switch (index.column()) {
    case kRouter:
      return QString::fromStdString(ToText(a.source));
    case kMac:
      return a.hasMac ? QString::fromStdString(standora::IdentifierText(a.mac))
                      : QString();
    case kLifetime:
      return QStringLiteral("%1 s").arg(a.lifetimeS);
    case kPreference:
      return QString::fromLatin1(standora::PreferenceName(a.preference));
    case kPrefixes: {
      QStringList list;
      for (const standora::AdvertisedPrefix& p : a.prefixes) {
        list << QStringLiteral("%1/%2")
                    .arg(QString::fromStdString(ToText(p.prefix)))
                    .arg(p.length);
      }
      return list.join(QStringLiteral(", "));
    }
    case kGroup:
      if (r->hasGroup) return GroupText(r->group);
      return r->bypasses ? QStringLiteral("none: bypasses the groups")
                         : QStringLiteral("none");
  }
  return {};
}
