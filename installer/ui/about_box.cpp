/*
 * Creates the installer's about box, fills its labels with the product line and figures asked from
 * the system, and runs it. Filling is kept apart from creating, so it works on a dialog made
 * elsewhere that has the same labels.
 */
#include "installer/ui/about_box.h"

#include "installer/ui/controls.h"
#include "installer/ui/dialog_conventions.h"
#include "installer/ui/dialog_numbers.h"
#include "installer/ui/install_resources.h"
#include "platform/system/system_info.h"

namespace installer::ui {

using platform::ui::DialogWindow;

// The mode, memory and resource lines are read once per call and do not follow later changes.
void FillAboutBox(DialogWindow& dialog, std::string_view caption, std::string_view product) {
  dialog.setWindowTitle(FromAnsi(caption));
  SetLabelText(dialog, about_controls::kProduct, product);
  const bool debug = false;
  SetLabelText(dialog, about_controls::kWindowsMode,
               platform::system::ProcessorModeLine(platform::system::WinFlags(), debug));
  SetLabelText(dialog, about_controls::kMemory,
               platform::system::MemoryLine(platform::system::FreeMemoryBytes()));
  SetLabelText(dialog, about_controls::kResources,
               platform::system::ResourcesLine(platform::system::SystemResourcesPercent()));
}

void ShowAboutBox(QWidget* owner) {
  DialogWindow about(InstallDialog(kAboutDialog), owner, platform::ui::WindowKind::Dialog,
                     InstallBuildOptions());
  SetUpInstallDialog(about, owner, {}, kAboutDialog);
  // The labels are filled before Execute, so the box opens with its texts in place.
  FillAboutBox(about, "About Varnholt", "Varnholt - v2.5");
  about.Execute();
}

}  // namespace installer::ui
