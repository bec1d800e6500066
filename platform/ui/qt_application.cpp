/*
 * Returns the running QApplication, or prints a message and aborts when there is none to return.
 */
#include "platform/ui/qt_application.h"

#include <cstdio>
#include <cstdlib>

namespace platform::ui {

QApplication& TestApplication() {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr) {
    std::fprintf(stderr, "no QApplication: link platform_ui_test_main\n");
    std::abort();
  }
  return *application;
}

}  // namespace platform::ui
