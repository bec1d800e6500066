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

#include "installer/core/program_group.h"
#include "installer/engine/installer.h"
#include "installer/engine/progman_groups.h"
#include "installer/ui/install_resources.h"
#include "platform/dde/dde_protocol.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/prefix_check.h"
#include "platform/files/temporaries.h"
#include "platform/progman/qt_icon_theme_writer.h"
#include "installer/ui/install_window.h"
#include "installer/ui/single_instance.h"
#include "installer/ui/uninstall_dialog.h"
#include "installer/unattended/installation_lock.h"
#include "installer/unattended/list_installed.h"
#include "installer/unattended/run_unattended.h"
#include "installer/unattended/run_uninstall.h"
#include "installer/uninstall/uninstaller.h"

namespace {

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
  QApplication app(argc, argv);
  QApplication::setApplicationName("Varnholt");
  installer::engine::UseInstallerStrings();
  installer::ui::UninstallDialog dialog;
  std::string error;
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
  instance.OtherRunning();
}

}  // namespace

int main(int argc, char** argv) {
  // An interrupted installation leaves no temporary file behind.
  platform::files::CleanUpTemporariesOnSignals();
  namespace un = installer::unattended;
  // The modes without a window are decided before any display is opened.
  const un::InstallArguments arguments = un::ParseInstallArguments(std::vector<std::string>(argv + 1, argv + argc));
  const bool installs = arguments.mode != un::InstallArguments::Mode::Help &&
                        arguments.mode != un::InstallArguments::Mode::Version &&
                        arguments.mode != un::InstallArguments::Mode::Bad;
  const platform::dos::PrefixChoice prefix = installs ? platform::dos::ChooseDefaultPrefix() : platform::dos::PrefixChoice{};
  if (installs && !prefix.ok()) {
    std::fprintf(stderr, "varnholt-install: %s\n", prefix.problem.c_str());
    return un::kExitBadUsage;
  }
  // Taken before the machine is opened, so that a refused run writes nothing. Listing only reads.
  std::optional<un::InstallationLock> lock;
  if (installs && arguments.mode != un::InstallArguments::Mode::List) {
    std::string problem;
    lock = un::InstallationLock::Take(prefix.path, problem);
    if (!lock) {
      if (arguments.mode == un::InstallArguments::Mode::Interactive) RaiseRunningInstaller(prefix.path, argc, argv);
      std::fprintf(stderr, "varnholt-install: %s\n", problem.c_str());
      return problem == un::kAnotherInstallationRunning ? un::kExitBusy : un::kExitFailed;
    }
  }
  // The prefix's machine, opened here and handed down to everything the run does. It is also made
  // current, for the support library's published wrappers that take no machine.
  platform::dos::Machine* machine = nullptr;
  if (installs) {
    std::unique_ptr<platform::dos::Machine> opened = platform::dos::Machine::Open(prefix.path);
    machine = opened.get();
    platform::dos::InstallMachine(std::move(opened));
  }
  // Program-group items get menu icons also when the groups are kept without `progman`.
  static platform::progman::QtIconThemeWriter icons;
  switch (arguments.mode) {
    case un::InstallArguments::Mode::Help:
      std::fputs(un::UsageText().c_str(), stdout);
      return un::kExitSucceeded;
    case un::InstallArguments::Mode::Version:
      std::fputs(un::VersionText().c_str(), stdout);
      return un::kExitSucceeded;
    case un::InstallArguments::Mode::Bad:
      std::fprintf(stderr, "varnholt-install: %s\n%s", arguments.error.c_str(), un::UsageText().c_str());
      return un::kExitBadUsage;
    case un::InstallArguments::Mode::List:
      return un::ListInstalled(*machine, std::cout, std::cerr);
    case un::InstallArguments::Mode::Unattended:
      return un::RunUnattended(*machine, arguments.answersPath, arguments.script, std::cerr, &icons);
    case un::InstallArguments::Mode::UninstallUnattended:
      return un::RunUninstallUnattended(*machine, arguments.uninstallDirectory, arguments.answersPath,
                                        std::cerr, &icons);
    case un::InstallArguments::Mode::Uninstall:
      try {
        return UninstallWindowed(*machine, arguments.uninstallDirectory, &icons, argc, argv);
      } catch (const std::bad_alloc&) {
        ShowFatalError(-2, nullptr);
        return un::kExitFailed;
      }
    case un::InstallArguments::Mode::Interactive:
      break;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Varnholt");
  QApplication::setQuitOnLastWindowClosed(false);

  installer::ui::SingleInstance instance(platform::dde::RunDirectory(prefix.path));

  std::unique_ptr<installer::ui::InstallWindow> window;
  try {
    installer::engine::UseInstallerStrings();
    installer::ProgmanShellPort shell(machine->Prefix());
    installer::engine::ShellProgramGroups groups(shell);
    groups.OfferUninstall(un::UninstallMenuCommand(*machine));
    window = std::make_unique<installer::ui::InstallWindow>(*machine, &groups);
    instance.Listen([&window] { installer::ui::RaiseRunningWindows(window.get()); });
    if (!window->Start(arguments.script)) return un::kExitFailed;
    window->PostStart();
    QApplication::exec();
    installer::engine::Installer& engine = window->Engine();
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
