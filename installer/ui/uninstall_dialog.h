#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "installer/core/program_group.h"
#include "installer/uninstall/uninstall_ui.h"
#include "platform/ui/dialog_window.h"

namespace platform::dos {
class Machine;
}

// The uninstaller's window on Qt: one dialog (240) that lists what will be removed and what
// will be kept, with Remove and Cancel; while the work goes on it lists each step above a
// meter, and at the end it shows the final message with OK.
namespace installer::ui {

class MeterBar;

class UninstallDialog final : public installer::uninstall::UninstallUi {
 public:
  UninstallDialog();
  ~UninstallDialog() override;

  bool Confirm(const installer::uninstall::UninstallPlan& plan) override;
  void Progress(std::string_view step, int percent) override;
  void Finished(const installer::uninstall::UninstallOutcome& outcome) override;
  void Refused(std::string_view reason) override;

  // A sentence put before the question, for a removal the user did not start.
  void SetIntroduction(std::string text) { introduction_ = std::move(text); }

  // Tests drive the dialog through this hook: it sees the dialog each time it waits for a
  // button, with "confirm", "finished" or "refused".
  using Hook = std::function<void(platform::ui::DialogWindow& dialog, const std::string& stage)>;
  void SetHook(Hook hook) { hook_ = std::move(hook); }
  platform::ui::DialogWindow* Window() const { return dialog_.get(); }

 private:
  int Wait(platform::ui::DialogWindow& dialog, const std::string& stage);

  std::unique_ptr<platform::ui::DialogWindow> dialog_;
  MeterBar* meter_ = nullptr;
  std::string application_;
  std::string introduction_;
  Hook hook_;
};

// After an installation that failed or was cancelled: when it wrote something (`changed`),
// the dialog says so and asks whether to remove it; Remove takes it back through the
// uninstaller. Nothing is asked when nothing was written. True when it was removed.
bool OfferRemoval(platform::dos::Machine& machine, bool changed, std::string_view directory,
                  installer::ProgramManagerPort* shell, UninstallDialog& dialog);

}  // namespace installer::ui
