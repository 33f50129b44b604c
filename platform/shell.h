// The desktop shell: asks it to act on a file or address with a verb.
#pragma once

#include <QObject>
#include <cstdint>
#include <string>

class QWidget;

namespace platform {

inline constexpr int SW_SHOWNORMAL = 1;

class Shell : public QObject {
  Q_OBJECT

 public:
  // Greater than 32 when the request was handed on; 32 or less is an
  // error code. Returns at once: the event loop does not run inside.
  virtual std::intptr_t ShellExecute(QWidget* owner, const std::string& verb,
                                     const std::string& file,
                                     const std::string& parameters,
                                     const std::string& directory,
                                     int show) = 0;

 signals:
  // A request handed on could not be carried out after all (the desktop
  // found nothing to open it with).
  void failedLater();
};

}  // namespace platform
