#pragma once

#include <QPixmap>
#include <string_view>

#include "platform/rc/resource_script.h"
#include "platform/ui/dialog_builder.h"

// The installer's resource script and pictures.
namespace installer::ui {

const platform::rc::ResourceScript& InstallResources();
const platform::rc::DialogTemplate& InstallDialog(int number);
// Icons 100, 130, 1001, 1002 and the check bitmaps 100 (clear) and 110 (ticked), by name.
QPixmap InstallIcon(std::string_view name);
QPixmap CheckBitmap(bool ticked);
// The browser's 82 × 48 picture strip, bitmap 10000.
QImage PictureStrip();
platform::ui::BuildOptions InstallBuildOptions();

}  // namespace installer::ui
