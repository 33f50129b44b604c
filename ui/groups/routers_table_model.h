// The routers of the selected standby group as a table: a view of the
// group model's own routers.
#pragma once

#include "selected_group_model.h"

class RoutersTableModel : public SelectedGroupModel {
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

  QVariant data(const QModelIndex& index, int role) const override;

 protected:
  int RowsOf(const standora::StandbyGroup& g) const override {
    return static_cast<int>(g.routers.size());
  }
};
