#pragma once

#include <QListWidget>
#include <QWidget>

#include "platform/ui/dialog_window.h"

// What the installer adds for screen readers beyond what its dialogs' labels give (the loader
// ties those to their fields): the meter reads as a progress bar with its percentage, message
// dialogs announce their text, the readme view is named, and the full-screen background never
// takes the focus from the dialogs in front of it.
namespace installer::ui {

class MeterBar;

// Lets the accessibility layer see a meter as a progress bar (once per program).
void MakeMetersReadable();
// Tells screen readers that the meter moved.
void AnnounceMeterPosition(MeterBar& meter);

// Called as an installer dialog is about to run.
void PrepareDialogForReaders(platform::ui::DialogWindow& dialog, int number);

// What a reader says for a components list item ("description TAB size TAB number"): the
// description and its size, "Help file, 12 Kb".
QString ComponentSpokenText(const QString& itemText);
// Names the components list and makes its items checkable for readers, their check state
// following the selection both ways.
void MakeComponentListReadable(QListWidget& list, const QString& name);

// The background window shows but is never activated, so the focus stays in the dialogs.
void KeepBackgroundFromFocus(QWidget& background);

inline constexpr const char* kMeterName = "Progress";

}  // namespace installer::ui
