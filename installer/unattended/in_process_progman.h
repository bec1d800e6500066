#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "installer/core/program_group.h"
#include "platform/progman/desktop_export.h"
#include "platform/progman/progman_service.h"

namespace installer::unattended {

// The shell port without a `progman` process: the commands go straight to the service that
// `progman` runs, so the group files, PROGMAN.INI and the desktop entries come out the same.
// Like the real shell it counts as running only once it has been "started".
class InProcessProgman final : public ProgramManagerPort {
 public:
  // The groups are the machine's (not owned). The icon writer (not owned) puts the items' icons
  // into the menu; null leaves them out.
  InProcessProgman(platform::dos::Machine& machine, std::optional<platform::progman::XdgDirectories> xdg,
                            platform::progman::IconThemeWriter* icons = nullptr);
  ~InProcessProgman() override;

  bool FindWindow() override { return started_; }
  int StartMinimized() override;
  void HideWindow() override {}
  void ShowWindow() override {}
  void Initiate() override {}
  void Execute(std::string_view command) override;
  // The end of the conversation: the group file and menu entries are written. A file that
  // cannot be written is kept for TakeWriteFailure; those never taken are named with their
  // reason on standard error when the port goes.
  void Terminate() override;
  platform::files::WriteStatus TakeWriteFailure() override;
  std::optional<GroupListing> ListGroup(std::string_view name) override;

 private:
  platform::dos::Machine& machine_;
  std::optional<platform::progman::XdgDirectories> xdg_;
  platform::progman::IconThemeWriter* icons_;
  std::unique_ptr<platform::progman::ProgmanService> service_;
  bool started_ = false;
  std::vector<platform::files::WriteStatus> failures_;
};

}  // namespace installer::unattended
