/*
 * Chooses one of the program's modes from the arguments and turns its outcome into the exit
 * status. Help, bad usage and the unattended forms are dispatched before a QApplication is made
 * here, and windowed removal makes its own. The interactive install runs on in main, where a
 * second instance exits at once. There the order matters: strings and group port first, then the
 * window, Start, the queued start event and the event loop.
 */
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "installer/core/program_group.h"
#include "installer/engine/progman_groups.h"
#include "installer/ui/install_resources.h"
#include "platform/dos/dos_machine.h"
#include "installer/ui/install_window.h"
#include "installer/ui/uninstall_dialog.h"
#include "installer/unattended/run_unattended.h"
#include "installer/unattended/run_uninstall.h"
#include "installer/uninstall/uninstaller.h"

namespace {

// Returns the code unchanged so a caller can use it as the exit status; of -2 a POSIX parent
// process sees 254, the low eight bits.
int FatalError(int code, QWidget* owner) {
  if (auto text = installer::ui::FatalErrorText(code)) {
    QMessageBox box(QMessageBox::Critical, "Fatal Application Error",
                    QString::fromStdString(*text + "\r\rTerminating application."), QMessageBox::Ok, owner);
    box.exec();
  }
  return code;
}

// The windowed removal: one dialog, then the exit status of the unattended form.
int UninstallWindowed(const std::string& directory, int argc, char** argv) {
  namespace un = installer::unattended;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Varnholt");
  installer::ui::UseInstallResourceStrings();
  installer::ui::UninstallDialog dialog;
  std::string error;
  // The dialog exists before the directory is resolved, so a refusal can be shown in it.
  const std::optional<std::string> dos = un::UninstallDirectory(directory, error);
  if (!dos) {
    dialog.Refused(error);
    return un::kExitBadUsage;
  }
  std::unique_ptr<installer::ProgramManagerPort> shell = un::ProgramManagerForMachine();
  const auto status = installer::uninstall::Uninstall(*dos, {}, shell.get(), dialog);
  return status == installer::uninstall::UninstallStatus::kRemoved ? un::kExitSucceeded : un::kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  namespace un = installer::unattended;
  // The modes without a window are decided before any display is opened.
  const un::InstallArguments arguments = un::ParseInstallArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (arguments.mode) {
    case un::InstallArguments::Mode::Help:
      std::fputs(un::UsageText().c_str(), stdout);
      return 0;
    case un::InstallArguments::Mode::Bad:
      std::fprintf(stderr, "varnholt-install: %s\n%s", arguments.error.c_str(), un::UsageText().c_str());
      return un::kExitBadUsage;
    case un::InstallArguments::Mode::Unattended:
      return un::RunUnattended(arguments.answersPath, arguments.script);
    case un::InstallArguments::Mode::UninstallUnattended:
      return un::RunUninstallUnattended(arguments.uninstallDirectory, arguments.answersPath, std::cerr);
    case un::InstallArguments::Mode::Uninstall:
      try {
        return UninstallWindowed(arguments.uninstallDirectory, argc, argv);
      } catch (const std::bad_alloc&) {
        return FatalError(-2, nullptr);
      }
    case un::InstallArguments::Mode::Interactive:
      break;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Varnholt");
  // Closing one dialog may leave no window visible while the sequence still has steps to go;
  // RunSequence ends the loop itself.
  QApplication::setQuitOnLastWindowClosed(false);

  // The user id keeps the instances of different users apart: user 1000 gets
  // Varnholt-install-1000.
  installer::ui::SingleInstance instance("Varnholt-install-" + std::to_string(getuid()));
  if (instance.OtherRunning()) return 0;

  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }

  // Declared outside the try so that the handler can use it as owner of the error box; it is still
  // null if construction failed.
  std::unique_ptr<installer::ui::InstallWindow> window;
  try {
    installer::ui::UseInstallResourceStrings();
    installer::ProgmanShellPort shell(dos::CurrentMachine().Prefix());
    installer::engine::ShellProgramGroups groups(shell);
    groups.OfferUninstall(un::UninstallMenuCommand());
    window = std::make_unique<installer::ui::InstallWindow>(&groups);
    instance.Listen([&window] { installer::ui::RaiseRunningWindows(window.get()); });
    if (!window->Start(commandLine)) return 1;
    window->PostStart();
    // The start event waits in the queue until exec() runs; the quit() that follows the sequence
    // makes it return 0.
    return QApplication::exec();
  } catch (const std::bad_alloc&) {
    return FatalError(-2, window.get());
  }
}
