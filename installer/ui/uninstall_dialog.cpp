/*
 * Asks in one window whether to remove an installation, then reuses that window for the running
 * steps and for the result. Confirm builds the window and keeps it in dialog_, so Progress and
 * Finished do nothing before it has run, while Refused uses a box of its own. Each wait for a
 * button goes through Wait, which gives the hook its turn. During the work nothing waits, so
 * Confirm and Progress pump Qt's events by hand to keep the window painted. OfferRemoval puts an
 * introduction before the question and passes the dialog to the uninstaller.
 */
#include "installer/ui/uninstall_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "installer/ui/controls.h"
#include "installer/ui/install_resources.h"
#include "installer/ui/dialog_conventions.h"
#include "installer/ui/dialog_numbers.h"
#include "installer/uninstall/uninstaller.h"

namespace installer::ui {
namespace {

using platform::ui::DialogWindow;

constexpr int kDialog = kUninstallDialog;
constexpr int kMessage = 100;
constexpr int kRemovals = 110;
constexpr int kKeeps = 120;
constexpr int kRemovalsTitle = 130;
constexpr int kKeepsTitle = 140;
constexpr int kMeter = 150;

void Fill(DialogWindow& dialog, int id, const std::vector<std::string>& lines) {
  QListWidget* list = dialog.ControlAs<QListWidget>(id);
  if (list == nullptr) return;
  list->clear();
  for (const std::string& line : lines) list->addItem(FromAnsi(line));
  // A placeholder row tells the user that the list is empty on purpose.
  if (lines.empty()) list->addItem(QStringLiteral("(nothing)"));
}

QPushButton* Button(DialogWindow& dialog, int id) { return dialog.ControlAs<QPushButton>(id); }

}  // namespace

UninstallDialog::UninstallDialog() = default;
UninstallDialog::~UninstallDialog() = default;

int UninstallDialog::Wait(DialogWindow& dialog, const std::string& stage) {
  // A zero timer fires only from a running event loop, so the hook is called while Execute waits
  // and not before it. The dialog is the timer's context object, which drops the call if the
  // dialog is destroyed first; stage is copied because the call comes later.
  if (hook_) QTimer::singleShot(0, &dialog, [this, &dialog, stage] { hook_(dialog, stage); });
  return dialog.Execute();
}

bool UninstallDialog::Confirm(const installer::uninstall::UninstallPlan& plan) {
  // The directory stands in when the plan has no application name. The result is kept in a member
  // because Finished needs it after the plan is gone.
  application_ = plan.application.empty() ? plan.directory : plan.application;
  dialog_ = std::make_unique<DialogWindow>(
      InstallDialog(kDialog), nullptr, platform::ui::WindowKind::TopLevel, InstallBuildOptions());
  SetUpInstallDialog(*dialog_, nullptr, "Remove " + application_, kDialog);
  SetLabelText(*dialog_, kMessage,
               (introduction_.empty() ? "" : introduction_ + " ") + "Remove " + application_ +
                   " from " + plan.directory + "? What its installation changed is put back.");
  Fill(*dialog_, kRemovals, plan.removals);
  Fill(*dialog_, kKeeps, plan.keeps);
  // meter_ points into the window that dialog_ owns, so it must be fetched again whenever dialog_
  // is replaced. It is null when the control is not a MeterBar, hence the checks before each use.
  meter_ = dynamic_cast<MeterBar*>(dialog_->Control(kMeter));
  if (meter_ != nullptr) meter_->hide();
  // Closing the window or any other result than OK counts as a refusal.
  if (Wait(*dialog_, "confirm") != platform::ui::kIdOk) return false;

  // The same dialog shows the work: the steps in the upper list, the meter, no buttons.
  SetLabelText(*dialog_, kMessage, "Removing " + application_ + "...");
  SetLabelText(*dialog_, kRemovalsTitle, "Done:");
  if (QListWidget* steps = dialog_->ControlAs<QListWidget>(kRemovals)) steps->clear();
  if (meter_ != nullptr) meter_->show();
  // Events are pumped during the work, so an enabled button could be pressed halfway through.
  // Finished enables OK again.
  for (int id : {platform::ui::kIdOk, platform::ui::kIdCancel}) {
    if (QPushButton* button = Button(*dialog_, id)) button->setEnabled(false);
  }
  // The wait for the answer is over, so the window now has to stay up without blocking, or Confirm
  // could not return to the uninstaller that does the work.
  dialog_->CreateModeless();
  QCoreApplication::processEvents();
  return true;
}

void UninstallDialog::Progress(std::string_view step, int percent) {
  if (!dialog_) return;
  if (QListWidget* steps = dialog_->ControlAs<QListWidget>(kRemovals)) {
    steps->addItem(FromAnsi(step));
    steps->scrollToBottom();
  }
  if (meter_ != nullptr) meter_->SetPosition(percent);
  // Lets the new row and the meter paint before the next step starts.
  QCoreApplication::processEvents();
}

void UninstallDialog::Finished(const installer::uninstall::UninstallOutcome& outcome) {
  if (!dialog_) return;
  // The window is still up from Confirm; it is taken down here and comes back through Wait, this
  // time blocking until the user has read the result.
  dialog_->hide();
  if (meter_ != nullptr) meter_->SetPosition(100);
  // Three endings: complete; not complete but without failures, where only foreign content keeps
  // the directory; and real failures, where a second run is suggested.
  SetLabelText(*dialog_, kMessage,
               outcome.complete
                   ? application_ + " has been removed." +
                         (outcome.kept.empty() ? "" : " The items below were kept.")
               : outcome.failed.empty()
                   ? application_ + " has been removed. Its directory keeps what the installation did not make."
                   : application_ +
                         " could not be removed completely. Start the removal again to finish it.");
  // Failures come first so that they head the list. One failed and two kept items give three rows
  // under "Not done, or kept:".
  std::vector<std::string> kept = outcome.failed;
  kept.insert(kept.end(), outcome.kept.begin(), outcome.kept.end());
  kept.insert(kept.end(), outcome.leftovers.begin(), outcome.leftovers.end());
  SetLabelText(*dialog_, kKeepsTitle, outcome.failed.empty() ? "Kept:" : "Not done, or kept:");
  Fill(*dialog_, kKeeps, kept);
  if (QPushButton* ok = Button(*dialog_, platform::ui::kIdOk)) {
    ok->setText(QStringLiteral("OK"));
    ok->setEnabled(true);
  }
  // Only OK is left, so the result of the wait below carries no choice and is ignored.
  if (QPushButton* cancel = Button(*dialog_, platform::ui::kIdCancel)) cancel->hide();
  Wait(*dialog_, "finished");
}

void UninstallDialog::Refused(std::string_view reason) {
  // The box is local because a refusal can come without a Confirm; dialog_ stays untouched.
  DialogWindow box(InstallDialog(kMessageDialog), nullptr, platform::ui::WindowKind::TopLevel,
                   InstallBuildOptions());
  SetUpInstallDialog(box, nullptr, "Remove", kMessageDialog);
  SetLabelText(box, message_controls::kText, reason);
  if (QLabel* picture = box.ControlAs<QLabel>(message_controls::kIcon)) picture->setPixmap(InstallIcon("1002"));
  Wait(box, "refused");
}

bool OfferRemoval(platform::dos::Machine& machine, bool changed, std::string_view directory,
                  installer::ProgramManagerPort* shell, UninstallDialog& dialog) {
  if (!changed) return false;
  dialog.SetIntroduction("The installation was not completed.");
  // Uninstall puts its question through the dialog, so a user who declines also ends here with a
  // status other than kRemoved, and the result is false.
  return installer::uninstall::Uninstall(machine, directory, {}, shell, dialog) ==
         installer::uninstall::UninstallStatus::kRemoved;
}

}  // namespace installer::ui
