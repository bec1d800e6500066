#pragma once

#include <optional>
#include <string>

#include "installer/unattended/installation_lock.h"
#include "installer/unattended/run_unattended.h"
#include "platform/dos/prefix_check.h"

namespace platform::dos {
class Machine;
}
namespace platform::progman {
class IconThemeWriter;
}

// What `varnholt-install` does before any mode runs, shared by the command-line program and the
// windowed one: it chooses the prefix, takes the installation lock and opens the DOS machine,
// in that order, so that a refused run writes nothing. Nothing here loads a display library.
namespace installer::app {

// The modes that open a window; all others run without one and without Qt.
bool NeedsWindow(unattended::InstallArguments::Mode mode);

struct RunSetup {
  platform::dos::PrefixChoice prefix;
  std::optional<unattended::InstallationLock> lock;
  platform::dos::Machine* machine = nullptr;  // handed to every mode; null for help, version, a bad line
  std::string problem;                        // why the run cannot start, for standard error
  int failedStatus = unattended::kExitSucceeded;  // the exit status when `problem` is set
  bool otherInstallationRuns = false;
  bool ok() const { return problem.empty(); }
};

// Prefix, lock (not for listing, which only reads) and the machine, which stays the process's
// current one for the whole run.
RunSetup SetUpRun(const unattended::InstallArguments& arguments);

// Runs a mode without a window: help, version, a bad command line, listing, unattended
// installation and removal. `icons` writes program items' menu icons (not owned; may be null).
int RunWithoutWindow(const unattended::InstallArguments& arguments, RunSetup& setup,
                     platform::progman::IconThemeWriter* icons);

}  // namespace installer::app
