#include "installer/engine/progman_groups.h"

#include <string>

#include "installer/engine/installer.h"

namespace installer::engine {
namespace {

// The step's busy cursor, messages and pump, on the installer's own UI.
class InstallerGroupUi final : public ProgramGroupUi {
 public:
  InstallerGroupUi(InstallerUi& ui, std::string caption) : ui_(ui), caption_(std::move(caption)) {}
  void SetBusy(bool busy) override { ui_.SetHourglass(busy); }
  void ShowError(std::string_view text) override { ui_.ShowErrorBox(text, caption_, 1002); }
  bool PumpMessages() override { return ui_.PumpMessages(); }

 private:
  InstallerUi& ui_;
  std::string caption_;
};

}  // namespace

ShellProgramGroups::ShellProgramGroups(ProgramManagerPort& shell, std::uint32_t waitMs)
    : shell_(shell), waitMs_(waitMs) {}

bool ShellProgramGroups::ShellRunning() { return shell_.FindWindow(); }

void ShellProgramGroups::CreateProgramGroup(Installer& installer) {
  ProgramGroupJob job;
  job.script = &installer.Script();
  job.log = &installer.Log();
  job.groupName = installer.GroupName();
  job.componentSet = installer.ComponentSet();
  job.expandMacros = [&installer](std::string_view text) { return installer.ExpandMacros(text); };
  job.waitMs = waitMs_;
  InstallerGroupUi ui(installer.Ui(), installer.Caption());
  installer::CreateProgramGroup(job, shell_, ui);
}

}  // namespace installer::engine
