// The forwarders of the selected group (GLBP) as a table: a view of the
// group model's own forwarders, each with the router that forwards it and
// those that listen for it.
#pragma once

#include "selected_group_model.h"

class ForwardersTableModel : public SelectedGroupModel {
  Q_OBJECT

 public:
  enum Column {
    kForwarder,
    kVirtualMac,
    kForwardedBy,
    kWeight,
    kPriority,
    kListening,  // the other routers that report it
    kMoves,
    kColumns
  };

  explicit ForwardersTableModel(const GroupReception& reception,
                                QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role) const override;

 protected:
  int RowsOf(const standora::StandbyGroup& g) const override {
    return static_cast<int>(g.forwarders.size());
  }
};
