/*
 * Prepares a run and carries out the modes that need no window. SetUpRun stops at the first
 * refusal and leaves its text and exit status in RunSetup; otherwise RunWithoutWindow picks the
 * action by mode and works on the machine opened there. Callers must check ok() first, since a
 * refused setup has a null machine pointer.
 */
#include "installer/app/run_setup.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <utility>

#include "installer/unattended/list_installed.h"
#include "installer/unattended/run_uninstall.h"
#include "platform/dos/dos_machine.h"

namespace installer::app {

namespace un = installer::unattended;
using Mode = un::InstallArguments::Mode;

bool NeedsWindow(Mode mode) { return mode == Mode::Interactive || mode == Mode::Uninstall; }

RunSetup SetUpRun(const un::InstallArguments& arguments) {
  RunSetup setup;
  // These modes only print text, so their setup is ok() yet has no machine and holds no lock. A
  // bad command line is reported later, by RunWithoutWindow.
  if (arguments.mode == Mode::Help || arguments.mode == Mode::Version || arguments.mode == Mode::Bad) return setup;
  setup.prefix = platform::dos::ChooseDefaultPrefix();
  if (!setup.prefix.ok()) {
    setup.problem = setup.prefix.problem;
    setup.failedStatus = un::kExitBadUsage;
    return setup;
  }
  if (arguments.mode != Mode::List) {
    setup.lock = un::InstallationLock::Take(setup.prefix.path, setup.problem);
    if (!setup.lock) {
      // This exact text is what tells a busy prefix from other lock failures, so problem must
      // reach the comparison unaltered.
      setup.otherInstallationRuns = setup.problem == un::kAnotherInstallationRunning;
      setup.failedStatus = setup.otherInstallationRuns ? un::kExitBusy : un::kExitFailed;
      return setup;
    }
  }
  std::unique_ptr<platform::dos::Machine> opened = platform::dos::Machine::Open(setup.prefix.path);
  // The plain pointer is taken before the move, because opened is null once ownership has passed
  // on.
  setup.machine = opened.get();
  platform::dos::InstallMachine(std::move(opened));
  return setup;
}

int RunWithoutWindow(const un::InstallArguments& arguments, RunSetup& setup,
                     platform::progman::IconThemeWriter* icons) {
  switch (arguments.mode) {
    case Mode::Help:
      std::fputs(un::UsageText().c_str(), stdout);
      return un::kExitSucceeded;
    case Mode::Version:
      std::fputs(un::VersionText().c_str(), stdout);
      return un::kExitSucceeded;
    case Mode::Bad:
      std::fprintf(stderr, "varnholt-install: %s\n%s", arguments.error.c_str(), un::UsageText().c_str());
      return un::kExitBadUsage;
    case Mode::List:
      return un::ListInstalled(*setup.machine, std::cout, std::cerr);
    case Mode::Unattended:
      return un::RunUnattended(*setup.machine, arguments.answersPath, arguments.script, std::cerr, icons);
    case Mode::UninstallUnattended:
      return un::RunUninstallUnattended(*setup.machine, arguments.uninstallDirectory, arguments.answersPath,
                                        std::cerr, icons);
    // The two modes for which NeedsWindow is true end in the message and failure status below.
    case Mode::Uninstall:
    case Mode::Interactive:
      break;
  }
  std::fputs("varnholt-install: this mode needs a window\n", stderr);
  return un::kExitFailed;
}

}  // namespace installer::app
