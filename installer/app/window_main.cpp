/*
 * Runs the installer with a Qt window, for installation or removal. After SetUpRun, main sends
 * modes without a window to RunWithoutWindow, and otherwise shows the removal dialog or opens the
 * install window and runs the event loop. Each windowed path builds its own QApplication, and one
 * process takes just one of these paths. The exit status comes from the removal's result or the
 * engine's success, not from the event loop.
 */
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "installer/app/run_setup.h"
#include "installer/core/program_group.h"
#include "installer/engine/installer.h"
#include "installer/engine/progman_groups.h"
#include "installer/ui/install_resources.h"
#include "platform/dde/dde_protocol.h"
#include "platform/dos/dos_machine.h"
#include "platform/files/temporaries.h"
#include "platform/progman/png_icon_theme_writer.h"
#include "installer/ui/install_window.h"
#include "installer/ui/single_instance.h"
#include "installer/ui/uninstall_dialog.h"
#include "installer/unattended/run_unattended.h"
#include "installer/unattended/run_uninstall.h"
#include "installer/uninstall/uninstaller.h"

namespace {

// A code for which FatalErrorText has no text shows nothing. A null owner gives a box without a
// parent.
void ShowFatalError(int code, QWidget* owner) {
  if (auto text = installer::ui::FatalErrorText(code)) {
    QMessageBox box(QMessageBox::Critical, "Fatal Application Error",
                    QString::fromStdString(*text + "\r\rTerminating application."), QMessageBox::Ok, owner);
    box.exec();
  }
}

// The windowed removal: one dialog, then the exit status of the unattended form.
int UninstallWindowed(platform::dos::Machine& machine, const std::string& directory,
                      platform::progman::IconThemeWriter* icons, int argc, char** argv) {
  namespace un = installer::unattended;
  // Qt needs the application object before any widget is made; declared ahead of the dialog, it is
  // also destroyed after it.
  QApplication app(argc, argv);
  QApplication::setApplicationName("Varnholt");
  installer::engine::UseInstallerStrings();
  installer::ui::UninstallDialog dialog;
  std::string error;
  // Without a result, the dialog shows the reason left in error and Uninstall is not called.
  const std::optional<std::string> dos = un::UninstallDirectory(machine, directory, error);
  if (!dos) {
    dialog.Refused(error);
    return un::kExitBadUsage;
  }
  std::unique_ptr<installer::ProgramManagerPort> shell = un::ProgramManagerForMachine(machine, icons);
  const auto status = installer::uninstall::Uninstall(machine, *dos, {}, shell.get(), dialog);
  return un::UninstallExitStatus(status);
}

// A windowed installer that runs already comes to the front.
void RaiseRunningInstaller(const std::filesystem::path& prefix, int argc, char** argv) {
  QApplication app(argc, argv);
  installer::ui::SingleInstance instance(platform::dde::RunDirectory(prefix));
  // The result is not needed: this process ends either way, with the status SetUpRun chose.
  instance.OtherRunning();
}

}  // namespace

int main(int argc, char** argv) {
  // An interrupted installation leaves no temporary file behind.
  platform::files::CleanUpTemporariesOnSignals();
  namespace un = installer::unattended;
  const un::InstallArguments arguments = un::ParseInstallArguments(std::vector<std::string>(argv + 1, argv + argc));
  installer::app::RunSetup setup = installer::app::SetUpRun(arguments);
  if (!setup.ok()) {
    // Only an interactive start raises the other window; the message and exit status below follow
    // in either case.
    if (setup.otherInstallationRuns && arguments.mode == un::InstallArguments::Mode::Interactive) {
      RaiseRunningInstaller(setup.prefix.path, argc, argv);
    }
    std::fprintf(stderr, "varnholt-install: %s\n", setup.problem.c_str());
    return setup.failedStatus;
  }
  // Program-group items get menu icons also when the groups are kept without `progman`.
  static platform::progman::PngIconThemeWriter icons;
  // The modes without a window are handled here too, before any QApplication exists, so they need
  // no display.
  if (!installer::app::NeedsWindow(arguments.mode)) return installer::app::RunWithoutWindow(arguments, setup, &icons);
  platform::dos::Machine* machine = setup.machine;
  if (arguments.mode == un::InstallArguments::Mode::Uninstall) {
    try {
      return UninstallWindowed(*machine, arguments.uninstallDirectory, &icons, argc, argv);
    } catch (const std::bad_alloc&) {
      ShowFatalError(-2, nullptr);
      return un::kExitFailed;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Varnholt");
  // With this off, closing the last window does not end exec; the loop runs until something quits
  // it explicitly.
  QApplication::setQuitOnLastWindowClosed(false);

  // Uses the same run directory as RaiseRunningInstaller, so that a second start on this prefix
  // looks in the same place.
  installer::ui::SingleInstance instance(platform::dde::RunDirectory(setup.prefix.path));

  // Declared outside the try so that the handler can name it as owner of the error box; it is
  // still null when memory ran out before the window was made.
  std::unique_ptr<installer::ui::InstallWindow> window;
  try {
    installer::engine::UseInstallerStrings();
    installer::ProgmanShellPort shell(machine->Prefix());
    installer::engine::ShellProgramGroups groups(shell);
    groups.OfferUninstall(un::UninstallMenuCommand(*machine));
    window = std::make_unique<installer::ui::InstallWindow>(*machine, &groups);
    // The lambda refers to the unique_ptr itself and so raises the window it holds at the time of
    // the call. Listening starts once that window exists.
    instance.Listen([&window] { installer::ui::RaiseRunningWindows(window.get()); });
    // A failed start returns before the event loop, so no removal is offered on this path.
    if (!window->Start(arguments.script)) return un::kExitFailed;
    window->PostStart();
    QApplication::exec();
    installer::engine::Installer& engine = window->Engine();
    // The offer comes after the loop has ended but while window still lives, because the record
    // and destination are read from its engine.
    if (!engine.Succeeded()) {
      installer::ui::UninstallDialog removal;
      installer::ui::OfferRemoval(*machine, engine.UninstallRecord().Changed(), engine.DestDir(),
                                  &shell, removal);
    }
    // Whatever ended the event loop, only a complete installation counts as success.
    return window->Engine().Succeeded() ? un::kExitSucceeded : un::kExitFailed;
  } catch (const std::bad_alloc&) {
    ShowFatalError(-2, window.get());
    return un::kExitFailed;
  }
}
