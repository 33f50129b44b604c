#include "routers_table_model.h"

#include "group_reception.h"
#include "group_texts.h"

RoutersTableModel::RoutersTableModel(const GroupReception& reception,
                                     QObject* parent)
    : HeadedTableModel({"Address", "Identifier", "State", "Priority", "Hello",
                        "Hold", "Auth", "Last heard", "Hellos", "Missed"},
                       parent),
      reception_(reception) {
  Q_ASSERT(columnCount() == kColumns);
}

const standora::StandbyGroup* RoutersTableModel::Group() const {
  if (!hasKey_) return nullptr;
  const standora::GroupModel& model = reception_.model();
  const long row = model.RowOf(key_);
  return row < 0 ? nullptr : &model.GroupAt(static_cast<std::size_t>(row));
}

void RoutersTableModel::ShowGroup(const standora::GroupKey* key) {
  beginResetModel();
  hasKey_ = key != nullptr;
  if (key != nullptr) key_ = *key;
  const standora::StandbyGroup* g = Group();
  shown_ = g == nullptr ? 0 : static_cast<int>(g->routers.size());
  endResetModel();
}

void RoutersTableModel::Refresh() {
  const standora::StandbyGroup* g = Group();
  const int now = g == nullptr ? 0 : static_cast<int>(g->routers.size());
  if (now != shown_) {
    // Routers come and go rarely: the views start over.
    beginResetModel();
    shown_ = now;
    endResetModel();
  } else if (shown_ != 0) {
    emit dataChanged(index(0, 0), index(shown_ - 1, kColumns - 1));
  }
}

int RoutersTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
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
      return QString::fromLatin1(
          standora::RoleName(g->key.protocol, r.state, r.lastOpcode));
    case kPriority:
      // CARP has none: its demotion, then its skew, rank its routers.
      if (g->key.protocol == standora::Protocol::Carp) {
        return QStringLiteral("demotion %1, skew %2")
            .arg(r.demotion)
            .arg(r.skew);
      }
      return QString::number(r.priority);
    case kHello:
      return DurationText(r.helloMs);
    case kHold:
      return DurationText(r.holdMs);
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
