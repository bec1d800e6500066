#pragma once

#include <QWidget>
#include <string_view>

#include "platform/ui/dialog_window.h"

// The installer's about box: the product line and what the installer knows of the machine.
namespace installer::ui {

void FillAboutBox(platform::ui::DialogWindow& dialog, std::string_view caption,
                  std::string_view product);
void ShowAboutBox(QWidget* owner);

}  // namespace installer::ui
