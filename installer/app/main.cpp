// `varnholt-install` as users run it. The modes without a window run here, with no display
// library loaded; for a window the process becomes the windowed program (installer_programs.h).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/app/run_setup.h"
#include "installer/unattended/installer_programs.h"
#include "platform/files/temporaries.h"
#include "platform/progman/png_icon_theme_writer.h"

namespace {

namespace un = installer::unattended;

// Only returns when the windowed program could not be started.
int StartWindowProgram(char** argv) {
  const std::filesystem::path program = un::WindowProgram();
  if (program.empty()) {
    std::fprintf(stderr, "varnholt-install: the windowed installer %s is missing; only --answers and --uninstall "
                         "with --yes or --answers work without it\n",
                 std::string(un::kWindowProgramName).c_str());
    return un::kExitFailed;
  }
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "varnholt-install: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return un::kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  const un::InstallArguments arguments = un::ParseInstallArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (installer::app::NeedsWindow(arguments.mode)) return StartWindowProgram(argv);
  // An interrupted installation leaves no temporary file behind.
  platform::files::CleanUpTemporariesOnSignals();
  installer::app::RunSetup setup = installer::app::SetUpRun(arguments);
  if (!setup.ok()) {
    std::fprintf(stderr, "varnholt-install: %s\n", setup.problem.c_str());
    return setup.failedStatus;
  }
  // Program-group items get menu icons also when the groups are kept without `progman`.
  static platform::progman::PngIconThemeWriter icons;
  return installer::app::RunWithoutWindow(arguments, setup, &icons);
}
