#pragma once

#include <QRect>
#include <QWidget>
#include <string>
#include <string_view>

#include "platform/ui/dialog_window.h"

// What every installer dialog does at set-up, and the small steps of filling one.
namespace installer::ui {

// The primary screen's rectangle (640 x 480 without a screen).
QRect ScreenRect();

// Centres the dialog over the owner's client area, or the screen, and keeps it on the screen.
void CentreDialog(QWidget& dialog, const QWidget* owner);
// The conventions every installer dialog follows at set-up: caption, "HelpID", placement,
// the normal-weight font of the data controls and Alt mnemonics for buttons that name none.
void SetUpInstallDialog(platform::ui::DialogWindow& dialog, QWidget* owner,
                        std::string_view caption, int helpId);

// Sets the text of a label; nothing when the dialog has no such label.
void SetLabelText(platform::ui::DialogWindow& dialog, int id, std::string_view text);
// The text a control has in the dialog's template.
std::string TemplateText(platform::ui::DialogWindow& dialog, int id);

}  // namespace installer::ui
