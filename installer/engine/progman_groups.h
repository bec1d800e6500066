#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "installer/core/program_group.h"
#include "installer/engine/program_groups.h"
#include "installer/uninstall/uninstall_record.h"

namespace installer::engine {

// The program group step of the sequence over a shell port: the group of the dialog, the
// selected [PM ITEMS], the installer's macros, log and message dialog.
class ShellProgramGroups final : public ProgramGroupPort {
 public:
  // The shell port is not owned and must outlive this object.
  explicit ShellProgramGroups(ProgramManagerPort& shell, std::uint32_t waitMs = kProgramManagerWaitMs);

  bool ShellRunning() override;
  void CreateProgramGroup(Installer& installer) override;

  // The command that starts the uninstaller, as a desktop runs it (the installed directory is
  // appended): the group then gets an item "Remove <application>". Empty: no such item.
  void OfferUninstall(std::string command) { uninstallCommand_ = std::move(command); }

 private:
  // The item's command line when it was sent.
  std::optional<std::string> AddRemoveItem(Installer& installer);
  // Moves the items of an earlier installation's other group into `group`, which notes them.
  void TakeOver(const uninstall::GroupRecord& earlier, uninstall::GroupRecord& group);

  ProgramManagerPort& shell_;
  std::uint32_t waitMs_;
  std::string uninstallCommand_;
};

}  // namespace installer::engine
