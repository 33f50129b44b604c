// The virtual addresses of the selected standby group as a table, each with
// the MACs the hosts were told answer for it (newest first, the last ten
// minutes): a view of the group model's own answers.
#pragma once

#include "selected_group_model.h"

class AddressesTableModel : public SelectedGroupModel {
  Q_OBJECT

 public:
  enum Column { kAddress, kAnsweredBy, kColumns };

  explicit AddressesTableModel(const GroupReception& reception,
                               QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role) const override;

 protected:
  int RowsOf(const standora::StandbyGroup& g) const override {
    return g.hasVirtualIp ? 1 + static_cast<int>(g.moreVirtualIps.size()) : 0;
  }
};
