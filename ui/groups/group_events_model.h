// The group model's events as a table, oldest first, newest last: a view of
// the model's own bounded list. A refresh tells the views of the events
// that fell off the front and those appended since.
#pragma once

#include <cstdint>
#include "headed_table_model.h"

#include "group_event.h"

class GroupReception;

class GroupEventsModel : public HeadedTableModel {
  Q_OBJECT

 public:
  enum Column { kTime, kGroup, kEvent, kDetails, kColumns };

  explicit GroupEventsModel(const GroupReception& reception,
                            QObject* parent = nullptr);

  // True when events were appended.
  bool Refresh();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  // The event a row shows; null when it has fallen off since.
  const standora::Event* EventAt(int row) const;

  const GroupReception& reception_;
  std::uint64_t generation_ = 0;
  std::uint64_t first_ = 0;  // sequence number of the first row
  int shown_ = 0;            // rows the views were told of
};
