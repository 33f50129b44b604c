#include "frame_watch.h"

#include <xcb/xproto.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {
// How long after a show the frame is followed: a window manager frames a
// window within this.
constexpr qint64 kFollowMs = 5000;
}  // namespace

FrameWatch::FrameWatch(QWidget* window, std::function<void()> framed,
                       bool firstShowOnly)
    : QObject(window),
      window_(window),
      framed_(std::move(framed)),
      firstShowOnly_(firstShowOnly) {
  window_->installEventFilter(this);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameWatch::~FrameWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    app->removeNativeEventFilter(this);
  }
}

bool FrameWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                   qintptr* /*result*/) {
  if (!sinceShow_.isValid() || eventType != "xcb_generic_event_t") {
    return false;
  }
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
  const auto* notify =
      reinterpret_cast<const xcb_property_notify_event_t*>(event);
  if (!window_->testAttribute(Qt::WA_WState_Created) ||
      notify->window != static_cast<xcb_window_t>(window_->winId())) {
    return false;
  }
  // The platform takes the new frame in once this event is through.
  QMetaObject::invokeMethod(this, &FrameWatch::Check, Qt::QueuedConnection);
  return false;
}

QMargins FrameWatch::FrameOf(const QWidget* window) {
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(),
          outer.right() - inner.right(), outer.bottom() - inner.bottom()};
}

bool FrameWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ && watched != window_->windowHandle()) return false;
  switch (event->type()) {
    case QEvent::Show:
      if (watched != window_ || (firstShowOnly_ && shown_)) break;
      shown_ = true;
      // The native window exists now: its exposure says it was mapped, in
      // the frame the manager made for it.
      // (Installed again at a later show, it is still there once.)
      if (QWindow* handle = window_->windowHandle()) {
        handle->installEventFilter(this);
      }
      last_ = FrameOf(window_);
      framed_();
      sinceShow_.start();
      break;
    case QEvent::Expose:
    case QEvent::Move:
    case QEvent::Resize:
      Check();
      break;
    case QEvent::Hide:
      sinceShow_.invalidate();
      break;
    default:
      break;
  }
  return false;
}

void FrameWatch::Check() {
  if (!sinceShow_.isValid()) return;
  if (sinceShow_.elapsed() > kFollowMs) {
    sinceShow_.invalidate();
    return;
  }
  const QMargins now = FrameOf(window_);
  if (now == last_) return;
  last_ = now;
  framed_();
}
