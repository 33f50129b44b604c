// The standby groups as a table for Qt's views: one row per group of the
// group model, in its order (interface, protocol, version, family, group),
// each row
// showing the model's own group. Groups are only ever added (or all
// forgotten), so a refresh tells the views of each new row where it goes.
#pragma once

#include <vector>
#include "headed_table_model.h"

#include "group_model.h"

class GroupReception;

class GroupsTableModel : public HeadedTableModel {
  Q_OBJECT

 public:
  enum Column {
    kInterface,
    kProtocol,
    kVersion,
    kGroup,
    kVirtualIp,
    kActive,
    kStandby,
    kRouters,
    kHello,
    kHold,
    kAuth,
    kLastHeard,
    kProblems,
    kColumns
  };

  explicit GroupsTableModel(const GroupReception& reception,
                            QObject* parent = nullptr);

  // Brings the views up to date with the group model: new groups inserted
  // at their rows, every row's values told as changed.
  void Refresh();
  // The "Last heard" column, which changes with time alone.
  void Age();
  // The group a row shows; null for an invalid index.
  const standora::StandbyGroup* GroupAt(const QModelIndex& index) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QString Text(const standora::StandbyGroup& g, int column) const;

  const GroupReception& reception_;
  // The groups the views were told of, in row order: the model's own,
  // which never move while they exist.
  std::vector<const standora::StandbyGroup*> shown_;
  std::uint64_t generation_ = 0;
  std::uint64_t layoutRevision_ = 0;
};
