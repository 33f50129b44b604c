// A table of one part of the selected standby group (its routers, its
// forwarders): a view of the group model's own rows, the group looked up
// by its key each time (it may have been forgotten).
#pragma once

#include "headed_table_model.h"

#include "group_key.h"
#include "standby_group.h"

class GroupReception;

class SelectedGroupModel : public HeadedTableModel {
  Q_OBJECT

 public:
  SelectedGroupModel(const GroupReception& reception, QStringList headers,
                     QObject* parent);

  // Shows the rows of the group with `key`; none without one.
  void ShowGroup(const standora::GroupKey* key);
  // Brings the views up to date with the group's rows.
  void Refresh();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;

 protected:
  // The group shown, or nullptr.
  const standora::StandbyGroup* Group() const;
  // How many rows the group has.
  virtual int RowsOf(const standora::StandbyGroup& g) const = 0;

  const GroupReception& reception_;

 private:
  int Rows() const;

  bool hasKey_ = false;
  standora::GroupKey key_;
  int shown_ = 0;  // rows the views were told of
};
