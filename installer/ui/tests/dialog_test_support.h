#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

#include "installer/engine/installer_ui.h"
#include "platform/ui/dialog_window.h"

// What the installer's dialog tests share: the directory dialog's request, and keys pressed as a
// keyboard user presses them.
namespace installer::ui::testing {

// The directory dialog `form` for the product "Demo" under the caption "Setup", proposing
// <folder>\DEMO and browsing from `folder`.
inline installer::engine::DirectoryRequest DemoDirectory(int form, const std::string& folder = "C:\\APPS") {
  installer::engine::DirectoryRequest request;
  request.form = form;
  request.caption = "Setup";
  request.productName = "Demo";
  request.proposed = folder + (folder.ends_with('\\') ? "" : "\\") + "DEMO";
  request.startDir = folder;
  request.defaultName = "demo";
  return request;
}

// A key as the keyboard gives it: to the widget that has the focus, through the shortcuts.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QTest::keyClick(target, key, modifiers);
}

// The result of a dialog that a key should have closed but did not; the test then goes on.
inline constexpr int kStillOpen = -1;

// Closes the dialog with `result` if the keys before left it open. A mnemonic presses its button
// for a moment before the click, so the dialog is given that time.
inline void CloseIfStillOpen(platform::ui::DialogWindow& dialog, int result = kStillOpen) {
  if (!QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 2000)) dialog.CloseWindow(result);
}

// Waits until the dialog has the focus, then puts it on control `focusId` (0: leave it).
inline void FocusDialog(platform::ui::DialogWindow& dialog, int focusId) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  if (focusId != 0) dialog.Control(focusId)->setFocus();
}

}  // namespace installer::ui::testing
