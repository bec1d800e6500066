#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "installer/core/script_store.h"
#include "installer/engine/installer_ui.h"
#include "installer/unattended/answers.h"
#include "platform/dos/dos_machine.h"

namespace installer::unattended {

// An installer UI that shows nothing: every dialog takes its answer from the answers file,
// and every message goes to the stream as one line "varnholt-install: <caption>: <text>".
class AnswersUi final : public engine::InstallerUi {
 public:
  // The background bitmap is read from the machine, which is not owned.
  AnswersUi(platform::dos::Machine& machine, Answers answers, std::ostream& out);

  // The loaded script, where disk labels are looked up; not owned.
  void UseScript(const ScriptStore* script) { script_ = script; }

  void ShowErrorBox(std::string_view text, std::string_view caption, int icon) override;
  bool PumpMessages() override { return true; }

  int DiskDialog(bool withOwner, std::string_view caption, std::string_view label,
                 std::string& path) override;
  engine::DirectoryAnswer DirectoryDialog(const engine::DirectoryRequest& request,
                                          const engine::DirectoryValidator& validate) override;
  engine::ComponentsAnswer ComponentsDialog(const engine::ComponentsRequest& request,
                                            const engine::SpaceCheck& check) override;
  int GroupDialog(std::string_view caption, const std::vector<std::string>& existingGroups,
                  std::string& groupName) override;
  void ShowReadme(std::string_view, bool, engine::ReadmeFont, std::string_view) override {}
  void ShowCompletion(std::string_view caption) override;
  void ShowFailure(std::string_view caption) override;
  int ReplacePrompt(std::string_view caption, std::string_view description,
                    std::string_view foundInfo, std::string_view newInfo) override;
  bool RetryDialog(std::string_view text, std::string_view caption) override;

  void OpenProgress(std::string_view) override {}
  void ShowProgress(const std::optional<std::string>&, const std::optional<std::string>&,
                    int) override {}
  bool ProgressCancelled() const override { return false; }
  void CloseProgress() override {}
  void SetHourglass(bool) override {}
  void RepaintMain() override {}
  // Nothing is painted, but the bitmap is read and checked as the windowed installer does.
  bool LoadBackdrop(std::string_view path) override;
  void ExplainFailure(std::string_view detail) override;

  // One line "varnholt-install: <caption>: <text>" with line breaks turned into spaces.
  void Say(std::string_view caption, std::string_view text);

 private:
  // The disk number of a label: the first key of the script's [DISKS] with that value.
  std::optional<std::string> DiskNumberOf(std::string_view label) const;
  const std::string* DiskAnswer(const std::string& number) const;
  // The script line that a syntax-error message is about, or 0 for any other message.
  int SyntaxErrorLine(std::string_view text) const;
  static constexpr std::uint16_t kSyntaxErrorMessage = 8;

  platform::dos::Machine& machine_;
  Answers answers_;
  std::ostream& out_;
  const ScriptStore* script_ = nullptr;
  std::map<std::string, int> retries_;
  // A backstop against a prompt that keeps coming back for a disk.
  static constexpr int kMaxDiskAnswers = 64;
  std::map<std::string, int> diskAnswers_;
};

}  // namespace installer::unattended
