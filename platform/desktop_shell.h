// The shell on a Linux desktop: "open" hands the address to the desktop's
// launcher (xdg-open), which starts the user's preferred application. The
// request counts as handed on once the launcher has started; when it then
// says it could not hand the address over (exits with other than 0), the
// shell says failedLater.
#pragma once

#include <QString>

#include "shell.h"

namespace platform {

class DesktopShell : public Shell {
  Q_OBJECT

 public:
  // `launcher`: the program looked up on PATH.
  explicit DesktopShell(QString launcher = QStringLiteral("xdg-open"))
      : launcher_(std::move(launcher)) {}

  std::intptr_t ShellExecute(QWidget* owner, const std::string& verb,
                             const std::string& file,
                             const std::string& parameters,
                             const std::string& directory, int show) override;

 private:
  QString launcher_;
};

}  // namespace platform
