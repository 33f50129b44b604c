#include "desktop_shell.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {
namespace {

constexpr std::intptr_t kDone = 42;
constexpr std::intptr_t kFileNotFound = 2;    // no launcher at all
constexpr std::intptr_t kNoAssociation = 31;  // nothing to open it with
// Starting a program takes a fork and an exec: known within this, or not
// at all.
constexpr int kStartWaitMs = 5000;

}  // namespace

std::intptr_t DesktopShell::ShellExecute(QWidget* /*owner*/,
                                         const std::string& verb,
                                         const std::string& file,
                                         const std::string& /*parameters*/,
                                         const std::string& /*directory*/,
                                         int /*show*/) {
  if (verb != "open") return kNoAssociation;
  const QUrl url = QUrl::fromUserInput(QString::fromStdString(file));
  if (!url.isValid()) return kNoAssociation;
  const QString program = QStandardPaths::findExecutable(launcher_);
  if (program.isEmpty()) return kFileNotFound;

  // Owned by the application, so that a launcher still waiting for the
  // browser when this shell goes is neither killed nor leaked.
  auto* launch = new QProcess(QCoreApplication::instance());
  launch->setProgram(program);
  launch->setArguments({url.toString(QUrl::FullyEncoded)});
  launch->setStandardInputFile(QProcess::nullDevice());
  launch->setStandardOutputFile(QProcess::nullDevice());
  connect(launch, &QProcess::finished, launch, &QObject::deleteLater);
  connect(launch, &QProcess::finished, this,
          [this](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0) emit failedLater();
          });
  launch->start();
  // Blocks on the start alone, without running the event loop.
  if (!launch->waitForStarted(kStartWaitMs)) {
    launch->deleteLater();
    return kNoAssociation;
  }
  return kDone;
}

}  // namespace platform
