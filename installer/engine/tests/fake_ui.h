/*
 * Stands in for the installer's dialogs in tests, without a window. A test fills the answer queues
 * before it runs the installer and afterwards reads the recorded requests, texts and counters.
 * Each dialog call records its request first and then takes the front answer, or a default when
 * its queue is empty. The directory and component dialogs also run the installer's own checks, so
 * a refused answer leads on to the next queued one.
 */
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "installer/engine/installer_ui.h"

namespace installer::engine::testing {

// A scripted installer UI: answers come from queues, everything shown is recorded.
class FakeUi : public InstallerUi {
 public:
  struct ErrorBox {
    std::string text;
    std::string caption;
    int icon = 0;
  };
  struct DiskPrompt {
    bool withOwner = false;
    std::string caption;
    std::string label;
    // The path offered when the prompt opened, not the one answered.
    std::string path;
  };
  struct DirectoryStep {
    int button = kButtonContinue;
    std::optional<std::string> text;  // nothing keeps the proposed directory
  };
  struct ComponentsStep {
    int button = kButtonOk;
    // Positions in request.items, counted from 0, not component numbers.
    std::vector<int> selected;
  };
  struct ProgressCall {
    std::optional<std::string> text1;
    std::optional<std::string> text2;
    int percent = 0;
  };

  // Answers. Empty queues give: disk prompt Cancel, directory Continue with the proposal,
  // components Continue with nothing selected, group Create, replace Yes, retry Abort.
  std::deque<std::optional<std::string>> diskAnswers;  // a path for OK, nothing for Cancel
  // Several steps can belong to one dialog: a Continue whose text is refused uses up its step and
  // the next one is tried.
  std::deque<DirectoryStep> directorySteps;
  std::deque<ComponentsStep> componentsSteps;
  std::deque<std::optional<std::string>> groupAnswers;  // a name for Create, nothing for Skip
  std::deque<int> replaceAnswers;
  std::deque<bool> retryAnswers;
  // A negative value never cancels, 0 cancels from the start, and 3 cancels once the third call
  // was recorded.
  int cancelProgressAfter = -1;  // ShowProgress calls before Cancelled turns true
  bool backdropLoads = true;

  // What was shown, in order ("disk", "directory 110", "components", ...).
  std::vector<std::string> events;
  std::vector<ErrorBox> errors;
  // Kept apart from events, so a test of the order of events does not see these details.
  std::vector<std::string> failureDetails;
  std::vector<DiskPrompt> diskPrompts;
  std::vector<DirectoryRequest> directoryRequests;
  std::vector<ComponentsRequest> componentsRequests;
  std::vector<std::vector<std::string>> groupLists;
  std::vector<std::string> replacePrompts;  // description|found|new
  std::vector<std::string> retryTexts;
  std::vector<ProgressCall> progress;
  std::vector<std::string> readmes;
  std::vector<std::string> backdrops;
  int completions = 0;
  int failures = 0;
  bool progressOpen = false;
  // Back at 0 when each switching on was matched by a switching off.
  int hourglassDepth = 0;

  void ShowErrorBox(std::string_view text, std::string_view caption, int icon) override {
    errors.push_back({std::string(text), std::string(caption), icon});
    events.push_back("error");
  }
  void ExplainFailure(std::string_view detail) override { failureDetails.emplace_back(detail); }
  bool PumpMessages() override { return true; }

  // The path is both proposal and answer. It is recorded before it is overwritten, and Cancel
  // leaves it as it was.
  int DiskDialog(bool withOwner, std::string_view caption, std::string_view label, std::string& path) override {
    diskPrompts.push_back({withOwner, std::string(caption), std::string(label), path});
    events.push_back("disk");
    if (diskAnswers.empty()) return kButtonCancel;
    auto answer = diskAnswers.front();
    diskAnswers.pop_front();
    if (!answer) return kButtonCancel;
    path = *answer;
    return kButtonOk;
  }

  DirectoryAnswer DirectoryDialog(const DirectoryRequest& request, const DirectoryValidator& validate) override {
    directoryRequests.push_back(request);
    events.push_back("directory " + std::to_string(request.form));
    // The default is queued like a scripted step, so it passes through the same validation. If it
    // is refused, the queue is empty and the dialog ends with Cancel instead of looping.
    if (directorySteps.empty()) directorySteps.push_back({});
    while (!directorySteps.empty()) {
      DirectoryStep step = directorySteps.front();
      directorySteps.pop_front();
      std::string text = step.text.value_or(request.proposed);
      // Only Continue is validated. Custom and Cancel return at once, so a Custom answer reaches
      // the installer with its text unchecked.
      if (step.button == kButtonContinue && !validate(text)) continue;
      return {step.button, text};
    }
    return {kButtonCancel, {}};
  }

  // Works like the directory dialog: an OK that fails the space check moves on to the next step,
  // and running out of steps means Cancel.
  ComponentsAnswer ComponentsDialog(const ComponentsRequest& request, const SpaceCheck& check) override {
    componentsRequests.push_back(request);
    events.push_back("components");
    if (componentsSteps.empty()) componentsSteps.push_back({});
    while (!componentsSteps.empty()) {
      ComponentsStep step = componentsSteps.front();
      componentsSteps.pop_front();
      std::int32_t total = request.baseKB;
      // Base size plus the chosen items: a base of 10 with items of 5 and 7 checks 22. A position
      // outside the list throws from at(), so a mistake in a test's script shows up.
      for (int i : step.selected) total += request.items.at(static_cast<std::size_t>(i)).sizeKB;
      if (step.button == kButtonOk && !check(total)) continue;
      return {step.button, step.selected};
    }
    return {kButtonCancel, {}};
  }

  int GroupDialog(std::string_view, const std::vector<std::string>& existing, std::string& name) override {
    groupLists.push_back(existing);
    events.push_back("group");
    // The name keeps the installer's proposal here, while a queued name replaces it.
    if (groupAnswers.empty()) return kButtonOk;
    auto answer = groupAnswers.front();
    groupAnswers.pop_front();
    if (!answer) return kButtonCancel;
    name = *answer;
    return kButtonOk;
  }

  void ShowReadme(std::string_view, bool sizeable, ReadmeFont, std::string_view text) override {
    readmes.emplace_back(text);
    // The number in the event tells the resizable readme window (170) from the fixed one (180).
    events.push_back(sizeable ? "readme 170" : "readme 180");
  }
  void ShowCompletion(std::string_view) override {
    ++completions;
    events.push_back("completion");
  }
  void ShowFailure(std::string_view) override {
    ++failures;
    events.push_back("failure");
  }
  int ReplacePrompt(std::string_view, std::string_view description, std::string_view found,
                    std::string_view fresh) override {
    replacePrompts.push_back(std::string(description) + "|" + std::string(found) + "|" + std::string(fresh));
    events.push_back("replace");
    // The default accepts the replacement; a queued answer is returned as it is, whatever button
    // it names.
    if (replaceAnswers.empty()) return kButtonOk;
    int answer = replaceAnswers.front();
    replaceAnswers.pop_front();
    return answer;
  }
  bool RetryDialog(std::string_view text, std::string_view) override {
    retryTexts.emplace_back(text);
    events.push_back("retry");
    if (retryAnswers.empty()) return false;
    bool answer = retryAnswers.front();
    retryAnswers.pop_front();
    return answer;
  }
  void OpenProgress(std::string_view) override {
    progressOpen = true;
    events.push_back("progress open");
  }
  void ShowProgress(const std::optional<std::string>& text1, const std::optional<std::string>& text2,
                    int percent) override {
    // Recorded in progress alone, without an event. The size of this list is also what
    // ProgressCancelled counts.
    progress.push_back({text1, text2, percent});
  }
  bool ProgressCancelled() const override {
    // The count runs over the object's whole life; OpenProgress does not restart it, so calls from
    // an earlier progress window count too.
    return cancelProgressAfter >= 0 && static_cast<int>(progress.size()) >= cancelProgressAfter;
  }
  void CloseProgress() override {
    progressOpen = false;
    events.push_back("progress close");
  }
  void SetHourglass(bool on) override { hourglassDepth += on ? 1 : -1; }
  void RepaintMain() override {}
  bool LoadBackdrop(std::string_view path) override {
    // The path is recorded even when backdropLoads makes the loading fail.
    backdrops.emplace_back(path);
    return backdropLoads;
  }
};

}  // namespace installer::engine::testing
