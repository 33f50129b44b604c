// The routers of the selected standby group as a table: a view of the
// group model's own routers.
#pragma once

#include "headed_table_model.h"

#include "group_key.h"
#include "standby_group.h"

class GroupReception;

class RoutersTableModel : public HeadedTableModel {
  Q_OBJECT

 public:
  enum Column {
    kAddress,
    kIdentifier,
    kState,
    kPriority,
    kHello,
    kHold,
    kAuth,
    kLastHeard,
    kHellos,  // messages since it appeared
    kMissed,  // hellos it missed meanwhile
    kColumns
  };

  explicit RoutersTableModel(const GroupReception& reception,
                             QObject* parent = nullptr);

  // Shows the routers of the group with `key`; none without one.
  void ShowGroup(const standora::GroupKey* key);
  // Brings the views up to date with the group's routers.
  void Refresh();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  // The group shown, looked up in the model (it may have been forgotten).
  const standora::StandbyGroup* Group() const;

  const GroupReception& reception_;
  bool hasKey_ = false;
  standora::GroupKey key_;
  int shown_ = 0;  // rows the views were told of
};
