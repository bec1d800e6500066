/*
 * Holds the dialog and control constants against the templates of the resource script. A
 * hand-written table pairs a dialog and a control with the kind of control expected there, and one
 * loop looks up each pair and compares the kinds. The dialogs fetch their controls by number and
 * cast them to a widget class, so a wrong number would otherwise show only when that dialog is
 * opened. A new constant is covered only after it gets a row here.
 */
#include "installer/ui/dialog_numbers.h"

#include <gtest/gtest.h>

#include "installer/engine/installer_ui.h"
#include "installer/ui/install_resources.h"

namespace installer::ui {
namespace {

using platform::rc::ControlKind;
namespace engine = installer::engine;

// Every control the code reaches by name is in its dialog's template, of the kind the code
// casts it to.
TEST(DialogNumbers, NameControlsOfTheRightKindInTheResourceScript) {
  // Both numbers are needed, since control numbers are unique only within one dialog: 100 is the
  // path field of the directory dialog but the list of the components dialog. Button numbers come
  // from the engine's constants, because a button's number is also the result that its dialog
  // returns. The meter is of the kind Custom, as it is a widget of the installer's own and no
  // standard control.
  struct Case {
    int dialog;
    int control;
    ControlKind kind;
  } cases[] = {
      {kDirectoryDialog, directory_controls::kPath, ControlKind::ComboBox},
      {kDirectoryDialog, directory_controls::kIntroduction, ControlKind::LText},
      {kDirectoryDialog, directory_controls::kSpaceNeeded, ControlKind::LText},
      {kDirectoryDialog, engine::kButtonContinue, ControlKind::DefPushButton},
      {kDirectoryDialog, directory_controls::kAboutButton, ControlKind::PushButton},
      {kDirectoryWithComponentsDialog, directory_controls::kPath, ControlKind::ComboBox},
      {kDirectoryWithComponentsDialog, directory_controls::kIntroduction, ControlKind::LText},
      {kDirectoryWithComponentsDialog, directory_controls::kSpaceNeeded, ControlKind::LText},
      {kDirectoryWithComponentsDialog, engine::kButtonContinue, ControlKind::DefPushButton},
      {kDirectoryWithComponentsDialog, engine::kButtonCustom, ControlKind::PushButton},
      {kDirectoryWithComponentsDialog, directory_controls::kAboutButton, ControlKind::PushButton},
      {kComponentsDialog, components_controls::kList, ControlKind::ListBox},
      {kComponentsDialog, components_controls::kTotal, ControlKind::RText},
      {kComponentsDialog, components_controls::kAvailable, ControlKind::RText},
      {kComponentsDialog, components_controls::kSizeHeader, ControlKind::RText},
      {kComponentsDialog, engine::kButtonOk, ControlKind::DefPushButton},
      {kProgressDialog, progress_controls::kFirstLine, ControlKind::LText},
      {kProgressDialog, progress_controls::kSecondLine, ControlKind::LText},
      {kProgressDialog, progress_controls::kMeter, ControlKind::Custom},
      {kProgressDialog, engine::kButtonCancel, ControlKind::DefPushButton},
      {kReplacePromptDialog, replace_controls::kFoundFile, ControlKind::LText},
      {kReplacePromptDialog, replace_controls::kNewFile, ControlKind::LText},
      {kReplacePromptDialog, replace_controls::kDescription, ControlKind::LText},
      {kReplacePromptDialog, engine::kButtonYesToAll, ControlKind::PushButton},
      {kReplacePromptDialog, engine::kButtonNo, ControlKind::PushButton},
      {kGroupDialog, group_controls::kName, ControlKind::ComboBox},
      {kGroupDialog, engine::kButtonOk, ControlKind::DefPushButton},
      {kSizeableReadmeDialog, readme_controls::kText, ControlKind::EditText},
      {kFixedReadmeDialog, readme_controls::kText, ControlKind::EditText},
      {kDiskDialog, disk_controls::kLabel, ControlKind::CText},
      {kDiskDialog, disk_controls::kPath, ControlKind::ComboBox},
      {kDiskDialog, engine::kButtonOk, ControlKind::DefPushButton},
      {kMessageDialog, message_controls::kText, ControlKind::LText},
      {kMessageDialog, message_controls::kIcon, ControlKind::Icon},
      {kRetryDialog, message_controls::kText, ControlKind::LText},
      {kAboutDialog, about_controls::kProduct, ControlKind::CText},
      {kAboutDialog, about_controls::kWindowsMode, ControlKind::CText},
      {kAboutDialog, about_controls::kMemory, ControlKind::LText},
      {kAboutDialog, about_controls::kResources, ControlKind::LText},
  };
  for (const Case& c : cases) {
    const platform::rc::ControlTemplate* control = InstallDialog(c.dialog).FindControl(c.control);
    // Stops at the first missing control, since the next line reads through the pointer. A wrong
    // kind lets the loop go on, so one run reports all of those; the message gives both numbers to
    // find the row.
    ASSERT_NE(control, nullptr) << "dialog " << c.dialog << " control " << c.control;
    EXPECT_EQ(control->kind, c.kind) << "dialog " << c.dialog << " control " << c.control;
  }
}

}  // namespace
}  // namespace installer::ui
