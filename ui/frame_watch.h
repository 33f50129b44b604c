// Follows the frame a window manager puts around a window. Its size is
// known only some time after the window is shown (the manager frames it,
// which moves the window's client area, and then tells its size), so for a
// while after each show the watch calls `framed` once at the show and
// again whenever the window is exposed, moved or resized, or on X a
// property of it changes (the manager tells the frame's extents so), and
// its frame has changed: the window can then set its outer size or place
// by its frame.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <functional>

class QWidget;

class FrameWatch : public QObject, public QAbstractNativeEventFilter {
 public:
  // `firstShowOnly`: only the window's first show is followed.
  FrameWatch(QWidget* window, std::function<void()> framed,
             bool firstShowOnly = false);
  ~FrameWatch() override;

  // The frame's width on each side of the window's client area.
  static QMargins FrameOf(const QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEventFilter(const QByteArray& eventType, void* message,
                         qintptr* result) override;

 private:
  void Check();

  QWidget* window_;
  std::function<void()> framed_;
  QElapsedTimer sinceShow_;  // valid while a show is followed
  bool firstShowOnly_;
  bool shown_ = false;
  QMargins last_;
};
