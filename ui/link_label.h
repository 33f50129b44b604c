// A label that looks and acts like a link: blue, underlined, hand cursor,
// and `clicked()` when the left button is released over it.
#pragma once

#include <QLabel>

class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};
