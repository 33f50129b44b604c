// A table model whose columns are named once, by their headers: it answers
// the column count and the header texts; the rows are the subclass's.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class HeadedTableModel : public QAbstractTableModel {
 public:
  HeadedTableModel(QStringList headers, QObject* parent)
      : QAbstractTableModel(parent), headers_(std::move(headers)) {}

  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
  }
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole ||
        section < 0 || section >= headers_.size()) {
      return {};
    }
    return headers_[section];
  }

 private:
  QStringList headers_;
};
