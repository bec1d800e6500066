/*
 * Checks a dialog template in one pass over its controls, reporting through non-fatal
 * expectations, so a single run can show several faults. Sizes count exactly as written: an icon
 * of size 0 x 0 fails, and a combo box takes up its full template height.
 */
#include "tests/support/dialog_layout.h"

#include <gtest/gtest.h>

#include <map>

namespace test_support {

using platform::rc::ControlKind;
using platform::rc::ControlTemplate;

namespace {

// The comparisons are strict, so controls that merely touch do not overlap: with a at x 10, width
// 20, and b at x 30, 30 < 10 + 20 is false.
bool Overlap(const ControlTemplate& a, const ControlTemplate& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string Named(const ControlTemplate& control) {
  return "control " + std::to_string(control.id) + " \"" + control.text + "\"";
}

}  // namespace

void ExpectSoundLayout(const platform::rc::DialogTemplate& dialog) {
  SCOPED_TRACE("dialog " + dialog.name);
  EXPECT_FALSE(dialog.controls.empty());
  std::map<int, const ControlTemplate*> byId;
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    const ControlTemplate& control = dialog.controls[i];
    EXPECT_GT(control.width, 0) << Named(control);
    EXPECT_GT(control.height, 0) << Named(control);
    EXPECT_TRUE(control.x >= 0 && control.y >= 0 && control.x + control.width <= dialog.width &&
                control.y + control.height <= dialog.height)
        << Named(control) << " at " << control.x << "," << control.y << " size " << control.width << "x"
        << control.height << " leaves the dialog of " << dialog.width << "x" << dialog.height;
    if (control.id != -1) {
      // On a duplicate id emplace keeps the first entry, so it->second is the earlier control to
      // name in the message.
      const auto [it, fresh] = byId.emplace(control.id, &control);
      EXPECT_TRUE(fresh) << Named(control) << " has the id of " << Named(*it->second);
    }
    if (control.kind == ControlKind::GroupBox) continue;
    // Starting after i compares each pair once and never a control with itself.
    for (std::size_t j = i + 1; j < dialog.controls.size(); ++j) {
      const ControlTemplate& other = dialog.controls[j];
      if (other.kind != ControlKind::GroupBox) {
        EXPECT_FALSE(Overlap(control, other)) << Named(control) << " overlaps " << Named(other);
      }
    }
  }
}

}  // namespace test_support
