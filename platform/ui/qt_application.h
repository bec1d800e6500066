#pragma once

#include <QApplication>

namespace platform::ui {

// The application object of a test program. Test programs that show windows
// link the object library platform_ui_test_main, whose main() makes it.
QApplication& TestApplication();

}  // namespace platform::ui
