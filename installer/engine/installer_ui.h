#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/support/message_port.h"

// Everything the installer shows or asks while it starts and installs. The Qt dialogs
// implement it; tests script it.
namespace installer::engine {

inline constexpr int kIconStartup = 1001;
inline constexpr int kIconSequence = 1002;

// Button numbers that close the dialogs.
inline constexpr int kButtonOk = 1;
inline constexpr int kButtonCancel = 2;
inline constexpr int kButtonNo = 7;
inline constexpr int kButtonContinue = 10;  // directory dialog "Continue" / "Full Install"
inline constexpr int kButtonYesToAll = 10;
inline constexpr int kButtonCustom = 11;

struct DirectoryRequest {
  int form = 100;  // 100 plain, 110 with the components buttons
  std::string caption;
  std::string productName;
  std::int32_t totalKB = 0;
  std::string proposed;     // the proposed application directory
  std::string defaultName;  // its last component, appended to every browsed directory
  std::string startDir;     // its directory part, where the browser starts
};

struct DirectoryAnswer {
  int result = kButtonCancel;  // 10, 11 or 2
  std::string directory;       // the combo box text on 10 and 11
};

// Button 10 calls it with the combo box text; false keeps the dialog open (it has shown why).
using DirectoryValidator = std::function<bool(std::string_view text)>;

struct ComponentItem {
  std::string description;
  std::int32_t sizeKB = 0;
  int number = 0;
  std::string text;  // description TAB size TAB number
};

struct ComponentsRequest {
  std::string caption;
  std::string productName;
  std::vector<ComponentItem> items;
  std::int32_t baseKB = 0;  // text 110 at first
  std::int32_t freeKB = 0;  // text 120
};

struct ComponentsAnswer {
  int result = kButtonCancel;  // 1 or 2
  std::vector<int> selected;   // indexes into the request's items
};

// Continue calls it with the total of base and selected sizes; false keeps the dialog open.
using SpaceCheck = std::function<bool(std::int32_t totalKB)>;

enum class ReadmeFont { Dialog, OemFixed, AnsiFixed, SystemFixed };

class InstallerUi : public installer::MessagePort {
 public:
  // Dialog 210. Without owner at start-up. On 1 `path` holds the entered text; on 2 it is unchanged.
  virtual int DiskDialog(bool withOwner, std::string_view caption, std::string_view label, std::string& path) = 0;
  virtual DirectoryAnswer DirectoryDialog(const DirectoryRequest& request, const DirectoryValidator& validate) = 0;
  virtual ComponentsAnswer ComponentsDialog(const ComponentsRequest& request, const SpaceCheck& check) = 0;
  // Dialog 160: 1 Create (groupName holds the entry), 2 Skip.
  virtual int GroupDialog(std::string_view caption, const std::vector<std::string>& existingGroups,
                          std::string& groupName) = 0;
  // Dialog 170 (sizeable) or 180.
  virtual void ShowReadme(std::string_view caption, bool sizeable, ReadmeFont font, std::string_view text) = 0;
  virtual void ShowCompletion(std::string_view caption) = 0;  // dialog 190
  virtual void ShowFailure(std::string_view caption) = 0;     // dialog 200
  // Dialog 140: 1 Yes, 10 Yes to All, 7 No, 2 Cancel. The infos are two-line file descriptions.
  virtual int ReplacePrompt(std::string_view caption, std::string_view description, std::string_view foundInfo,
                            std::string_view newInfo) = 0;
  // Dialog 230: true for Retry.
  virtual bool RetryDialog(std::string_view text, std::string_view caption) = 0;

  // Dialog 130, modeless; it disables the main window while it is open.
  virtual void OpenProgress(std::string_view caption) = 0;
  // Replaces the given texts and moves the meter to percent (0..100).
  virtual void ShowProgress(const std::optional<std::string>& text1, const std::optional<std::string>& text2,
                            int percent) = 0;
  virtual bool ProgressCancelled() const = 0;
  virtual void CloseProgress() = 0;

  virtual void SetHourglass(bool on) = 0;
  virtual void RepaintMain() = 0;
  // Loads the background bitmap (a DOS path); false when it cannot be loaded.
  virtual bool LoadBackdrop(std::string_view path) = 0;
  // The identifier handed to the custom hook as its window.
  virtual std::uint32_t MainWindowId() const { return 0; }
  // The precise cause of the message just shown (the file and folder involved, a full disk, a
  // read-only drive), for a UI that has room for it beside the message's fixed text. The
  // window shows none.
  virtual void ExplainFailure(std::string_view /*detail*/) {}
};

}  // namespace installer::engine
