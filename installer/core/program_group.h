#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/script_store.h"
#include "platform/dde/dde_client.h"
#include "platform/files/write_status.h"

// The program group step of the installation: makes sure the shell program runs, sends it
// the group and item commands of the script's [PM ITEMS] section, and logs what it sent.
namespace installer {

// How long the step waits for a shell program that it has just started.
inline constexpr std::uint32_t kProgramManagerWaitMs = 5000;

// A group's items as the shell holds them now.
struct GroupListing {
  bool exists = false;
  std::vector<platform::dde::ListedItem> items;
};

// The shell program as the step sees it: its window, its start, and the command conversation.
class ProgramManagerPort {
 public:
  virtual ~ProgramManagerPort() = default;
  // True when a top-level window of class "PROGMAN" exists.
  virtual bool FindWindow() = 0;
  // Starts "PROGMAN.EXE" minimised without activation; 32 or above on success.
  virtual int StartMinimized() = 0;
  // Hides or shows the shell's window without activating it, just behind the main window.
  virtual void HideWindow() = 0;
  virtual void ShowWindow() = 0;
  virtual void Initiate() = 0;
  // Sends one command; acknowledgements are not waited for.
  virtual void Execute(std::string_view command) = 0;
  virtual void Terminate() = 0;
  // The first file the shell could not write since it started (a group file, PROGMAN.INI, a
  // menu entry), which the caller then tells; ok when there was none or the shell cannot say.
  virtual platform::files::WriteStatus TakeWriteFailure() { return {}; }
  // The group's items, asked of the running shell; nothing when it cannot be asked.
  virtual std::optional<GroupListing> ListGroup(std::string_view name) {
    (void)name;
    return std::nullopt;
  }
};

// What the step asks of the installer's window.
class ProgramGroupUi {
 public:
  virtual ~ProgramGroupUi() = default;
  // The hourglass cursor.
  virtual void SetBusy(bool busy) = 0;
  // The message dialog with the window's caption and icon 1002.
  virtual void ShowError(std::string_view text) = 0;
  virtual bool PumpMessages() = 0;
};

// The step's UI over the installer's message port: messages with the caption and icon 1002,
// the message pump of the port, and Busy through the given function.
class MessagePortGroupUi : public ProgramGroupUi {
 public:
  MessagePortGroupUi(std::string caption, std::function<void(bool)> setBusy);
  void SetBusy(bool busy) override;
  void ShowError(std::string_view text) override;
  bool PumpMessages() override;

 private:
  std::string caption_;
  std::function<void(bool)> setBusy_;
};

struct ProgramGroupJob {
  const ScriptStore* script = nullptr;
  ScriptStore* log = nullptr;
  std::string groupName;
  std::uint32_t componentSet = 1;
  // Major version × 256 + minor; ReplaceItem and the working directory need more than 768.
  std::uint16_t windowsVersion = 0x030A;
  // The directory macros of script values (%d, %s, ...); values are used as they are without it.
  std::function<std::string(std::string_view)> expandMacros;
  std::uint32_t waitMs = kProgramManagerWaitMs;
};

void CreateProgramGroup(const ProgramGroupJob& job, ProgramManagerPort& shell, ProgramGroupUi& ui);

// The shell port over `progman` of a prefix.
class ProgmanShellPort : public ProgramManagerPort {
 public:
  explicit ProgmanShellPort(std::filesystem::path prefix,
                            std::filesystem::path program = platform::dde::DefaultProgmanProgram());

  bool FindWindow() override;
  int StartMinimized() override;
  void HideWindow() override;
  void ShowWindow() override;
  void Initiate() override;
  void Execute(std::string_view command) override;
  void Terminate() override;
  std::optional<GroupListing> ListGroup(std::string_view name) override;

  // The `progman` process that StartMinimized started, when it did.
  pid_t StartedPid() const { return shell_.StartedPid(); }

 private:
  platform::dde::ProgmanShell shell_;
  bool started_ = false;
};

}  // namespace installer
