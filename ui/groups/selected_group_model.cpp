#include "selected_group_model.h"

#include "group_reception.h"

SelectedGroupModel::SelectedGroupModel(const GroupReception& reception,
                                       QStringList headers, QObject* parent)
    : HeadedTableModel(std::move(headers), parent), reception_(reception) {}

const standora::StandbyGroup* SelectedGroupModel::Group() const {
  if (!hasKey_) return nullptr;
  const standora::GroupModel& model = reception_.model();
  const long row = model.RowOf(key_);
  return row < 0 ? nullptr : &model.GroupAt(static_cast<std::size_t>(row));
}

int SelectedGroupModel::Rows() const {
  const standora::StandbyGroup* g = Group();
  return g == nullptr ? 0 : RowsOf(*g);
}

void SelectedGroupModel::ShowGroup(const standora::GroupKey* key) {
  beginResetModel();
  hasKey_ = key != nullptr;
  if (key != nullptr) key_ = *key;
  shown_ = Rows();
  endResetModel();
}

void SelectedGroupModel::Refresh() {
  const int now = Rows();
  if (now != shown_) {
    // Rows come and go rarely: the views start over.
    beginResetModel();
    shown_ = now;
    endResetModel();
  } else if (shown_ != 0) {
    emit dataChanged(index(0, 0), index(shown_ - 1, columnCount() - 1));
  }
}

int SelectedGroupModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}
