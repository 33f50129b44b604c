// The IPv6 default routers of the selected group's interface, as Router
// Advertisements offer them: a view of the group model's own list, each
// with its lifetime, preference and prefixes, and the group whose virtual
// address it advertises from (or that it bypasses the groups).
#pragma once

#include "default_routers.h"
#include "selected_group_model.h"

class DefaultRoutersTableModel : public SelectedGroupModel {
  Q_OBJECT

 public:
  enum Column {
    kRouter,
    kMac,
    kLifetime,
    kPreference,
    kPrefixes,
    kGroup,
    kColumns
  };

  explicit DefaultRoutersTableModel(const GroupReception& reception,
                                    QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role) const override;

 protected:
  int RowsOf(const standora::StandbyGroup& g) const override;

 private:
  // The `row`th default router of `g`'s interface, or nullptr.
  const standora::DefaultRouter* RouterAt(const standora::StandbyGroup& g,
                                          int row) const;
};
