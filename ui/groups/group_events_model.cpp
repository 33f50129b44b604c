#include "group_events_model.h"

#include "group_reception.h"
#include "group_texts.h"

GroupEventsModel::GroupEventsModel(const GroupReception& reception,
                                   QObject* parent)
    : HeadedTableModel({"Time", "Group", "Event", "Details"}, parent),
      reception_(reception) {
  Q_ASSERT(columnCount() == kColumns);
}

bool GroupEventsModel::Refresh() {
  const standora::GroupModel& model = reception_.model();
  const auto& events = model.events();
  if (model.generation() != generation_) {
    beginResetModel();
    generation_ = model.generation();
    first_ = events.empty() ? model.nextSequence() : events.front().sequence;
    shown_ = static_cast<int>(events.size());
    endResetModel();
    return shown_ != 0;
  }
  // Rows whose events fell off the front.
  const std::uint64_t front =
      events.empty() ? model.nextSequence() : events.front().sequence;
  if (front > first_ && shown_ != 0) {
    const int gone = static_cast<int>(
        std::min<std::uint64_t>(front - first_, static_cast<unsigned>(shown_)));
    beginRemoveRows(QModelIndex(), 0, gone - 1);
    shown_ -= gone;
    first_ += static_cast<std::uint64_t>(gone);
    endRemoveRows();
  }
  if (shown_ == 0) first_ = front;
  // Events appended since.
  const std::uint64_t end = first_ + static_cast<std::uint64_t>(shown_);
  const int added = static_cast<int>(model.nextSequence() - end);
  if (added <= 0) return false;
  beginInsertRows(QModelIndex(), shown_, shown_ + added - 1);
  shown_ += added;
  endInsertRows();
  return true;
}

const standora::Event* GroupEventsModel::EventAt(int row) const {
  const auto& events = reception_.model().events();
  if (events.empty() || row < 0) return nullptr;
  const std::uint64_t seq = first_ + static_cast<std::uint64_t>(row);
  const std::uint64_t front = events.front().sequence;
  if (seq < front || seq - front >= events.size()) return nullptr;
  return &events[static_cast<std::size_t>(seq - front)];
}

int GroupEventsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

QVariant GroupEventsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const standora::Event* e = EventAt(index.row());
  if (e == nullptr) return {};
  switch (index.column()) {
    case kTime:
      return reception_.LocalTime(e->timeUs).toString(
          QStringLiteral("HH:mm:ss.zzz"));
    case kGroup:
      return e->kind == standora::EventKind::InterfaceUp ||
                     e->kind == standora::EventKind::InterfaceDown
                 ? QString::fromStdString(e->key.interface)
                 : GroupText(e->key);
    case kEvent:
      return QString::fromLatin1(EventName(e->kind));
    case kDetails:
      return EventText(*e);
  }
  return {};
}
