// The copy-progress dialog: the one modeless dialog, open while the files are installed.
#include "installer/ui/controls.h"
#include "installer/ui/dialog_conventions.h"
#include "installer/ui/dialog_numbers.h"
#include "installer/ui/install_window.h"

namespace installer::ui {

void InstallWindow::OpenProgress(std::string_view caption) {
  cancelled_ = false;
  progress_ = Make(kProgressDialog, Owner(), caption);
  // The meter is a plain pointer to a control of the dialog. It stays null if that control is of
  // another type, and the bar is then skipped.
  meter_ = dynamic_cast<MeterBar*>(progress_->Control(progress_controls::kMeter));
  if (meter_ != nullptr) meter_->setFont(progress_->font());
  // Cancel only sets the flag cleared above; the dialog stays open until CloseProgress.
  progress_->SetCommandHandler(installer::engine::kButtonCancel, [this] { cancelled_ = true; });
  setEnabled(false);
  // Disabling a widget disables its child widgets too, so this must follow the line above.
  progress_->setEnabled(true);
  progress_->CreateModeless();
  progress_->repaint();
  if (dialogHook_) dialogHook_(*progress_, kProgressDialog);
}

void InstallWindow::ShowProgress(const std::optional<std::string>& text1,
                                 const std::optional<std::string>& text2, int percent) {
  // Does nothing before OpenProgress and after CloseProgress.
  if (!progress_) return;
  if (text1) SetLabelText(*progress_, progress_controls::kFirstLine, *text1);
  if (text2) SetLabelText(*progress_, progress_controls::kSecondLine, *text2);
  if (meter_ != nullptr) meter_->SetPosition(percent);
  progress_->repaint();
}

void InstallWindow::CloseProgress() {
  progress_.reset();
  // The bar went with the dialog, so its pointer is cleared.
  meter_ = nullptr;
  setEnabled(true);
}

}  // namespace installer::ui
