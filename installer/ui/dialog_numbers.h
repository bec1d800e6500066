#pragma once

// The installer's dialog templates in install.rc and the controls of them that the code fills or
// reads. The buttons that close a dialog are the result numbers of installer/engine/installer_ui.h.
namespace installer::ui {

inline constexpr int kDirectoryDialog = 100;                // "Continue"
inline constexpr int kDirectoryWithComponentsDialog = 110;  // "Full Install", "Custom Install"
inline constexpr int kComponentsDialog = 120;
inline constexpr int kProgressDialog = 130;
inline constexpr int kReplacePromptDialog = 140;
inline constexpr int kGroupDialog = 160;
inline constexpr int kSizeableReadmeDialog = 170;
inline constexpr int kFixedReadmeDialog = 180;
inline constexpr int kCompletionDialog = 190;
inline constexpr int kFailureDialog = 200;
inline constexpr int kDiskDialog = 210;
inline constexpr int kMessageDialog = 220;
inline constexpr int kRetryDialog = 230;
inline constexpr int kUninstallDialog = 240;
inline constexpr int kAboutDialog = 500;

namespace directory_controls {
inline constexpr int kPath = 100;          // combo box
inline constexpr int kIntroduction = 110;  // its template text is a format of the product name
inline constexpr int kSpaceNeeded = 120;   // a format of the product name and the kilobytes
inline constexpr int kAboutButton = 999;   // off the dialog, reached by its mnemonic
}  // namespace directory_controls

namespace components_controls {
inline constexpr int kList = 100;
inline constexpr int kTotal = 110;
inline constexpr int kAvailable = 120;
inline constexpr int kSizeHeader = 140;  // the sizes end at its right edge
}  // namespace components_controls

namespace progress_controls {
inline constexpr int kFirstLine = 100;
inline constexpr int kSecondLine = 110;
inline constexpr int kMeter = 120;
}  // namespace progress_controls

namespace replace_controls {
inline constexpr int kFoundFile = 100;
inline constexpr int kNewFile = 110;
inline constexpr int kDescription = 120;
}  // namespace replace_controls

namespace group_controls {
inline constexpr int kName = 100;  // combo box
}  // namespace group_controls

namespace readme_controls {
inline constexpr int kText = 100;
}  // namespace readme_controls

namespace disk_controls {
inline constexpr int kLabel = 100;
inline constexpr int kPath = 110;  // combo box
}  // namespace disk_controls

// The message dialog and the retry dialog.
namespace message_controls {
inline constexpr int kText = 100;
inline constexpr int kIcon = 110;  // message dialog only
}  // namespace message_controls

namespace about_controls {
inline constexpr int kProduct = 100;
inline constexpr int kWindowsMode = 110;
inline constexpr int kMemory = 120;
inline constexpr int kResources = 130;
}  // namespace about_controls

}  // namespace installer::ui
