#include "routers_table_model.h"

#include "group_reception.h"
#include "group_texts.h"

RoutersTableModel::RoutersTableModel(const GroupReception& reception,
                                     QObject* parent)
    : SelectedGroupModel(reception,
                         {"Address", "Identifier", "State", "Priority",
                          "Hello", "Hold", "Auth", "Last heard", "Hellos",
                          "Missed"},
                         parent) {
  Q_ASSERT(columnCount() == kColumns);
}

QVariant RoutersTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const standora::StandbyGroup* g = Group();
  if (g == nullptr || index.row() >= static_cast<int>(g->routers.size())) {
    return {};
  }
  const standora::Router& r = g->routers[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case kAddress:
      return QString::fromStdString(ToText(r.id.source));
    case kIdentifier:
      return r.id.hasIdentifier ? QString::fromStdString(
                                      standora::IdentifierText(r.id.identifier))
                                : QString();
    case kState:
      return QString::fromStdString(standora::RoleText(
          g->key.protocol, r.state, r.lastOpcode, r.stateCode));
    case kPriority:
      // A GLBP router heard only in forwarder reports sent none yet.
      if (!r.sentHello) return QString();
      // CARP has none: its demotion, then its skew, rank its routers.
      if (g->key.protocol == standora::Protocol::Carp) {
        return QStringLiteral("demotion %1, skew %2")
            .arg(r.demotion)
            .arg(r.skew);
      }
      return QString::number(r.priority);
    case kHello:
      return r.sentHello ? DurationText(r.helloMs) : QString();
    case kHold:
      return r.sentHello ? DurationText(r.holdMs) : QString();
    case kAuth:
      return AuthText(r.auth);
    case kLastHeard:
      return AgeText((reception_.NowUs() - r.lastHeardUs) / 1000);
    case kHellos:
      return QString::number(r.hellos);
    case kMissed:
      return QString::number(r.hellosMissed);
  }
  return {};
}
