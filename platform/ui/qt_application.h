#pragma once

#include <QApplication>

namespace platform::ui {

// The one application object of a test program, made on first use on the
// offscreen platform unless another platform was chosen.
QApplication& TestApplication();

}  // namespace platform::ui
