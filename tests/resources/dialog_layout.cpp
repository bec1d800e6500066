#include "tests/resources/dialog_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace test_support {

using platform::rc::ControlKind;
using platform::rc::ControlTemplate;

namespace {

// A combo box's height in a template counts its dropped-down list; the field itself is one
// line, at most this high.
constexpr int kComboFieldHeight = 14;
// An icon of size 0 x 0 takes the picture's own 32 x 32 pixels.
constexpr int kIconSide = 16;

int PlacedWidth(const ControlTemplate& control) {
  return control.kind == ControlKind::Icon && control.width == 0 ? kIconSide : control.width;
}

int PlacedHeight(const ControlTemplate& control) {
  if (control.kind == ControlKind::Icon && control.height == 0) return kIconSide;
  return control.kind == ControlKind::ComboBox ? std::min(control.height, kComboFieldHeight) : control.height;
}

// A button placed wholly above or left of the dialog is never seen: it is there for its
// keyboard shortcut alone.
bool Hidden(const ControlTemplate& control) {
  return control.x + PlacedWidth(control) <= 0 || control.y + PlacedHeight(control) <= 0;
}

bool Overlap(const ControlTemplate& a, const ControlTemplate& b) {
  return a.x < b.x + PlacedWidth(b) && b.x < a.x + PlacedWidth(a) && a.y < b.y + PlacedHeight(b) &&
         b.y < a.y + PlacedHeight(a);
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
    EXPECT_GT(PlacedWidth(control), 0) << Named(control);
    EXPECT_GT(PlacedHeight(control), 0) << Named(control);
    if (control.id != -1) {
      const auto [it, fresh] = byId.emplace(control.id, &control);
      EXPECT_TRUE(fresh) << Named(control) << " has the id of " << Named(*it->second);
    }
    if (Hidden(control)) continue;
    EXPECT_TRUE(control.x >= 0 && control.y >= 0 && control.x + PlacedWidth(control) <= dialog.width &&
                control.y + PlacedHeight(control) <= dialog.height)
        << Named(control) << " at " << control.x << "," << control.y << " size " << control.width << "x"
        << control.height << " leaves the dialog of " << dialog.width << "x" << dialog.height;
    if (control.kind == ControlKind::GroupBox) continue;
    for (std::size_t j = i + 1; j < dialog.controls.size(); ++j) {
      const ControlTemplate& other = dialog.controls[j];
      if (other.kind != ControlKind::GroupBox && !Hidden(other)) {
        EXPECT_FALSE(Overlap(control, other)) << Named(control) << " overlaps " << Named(other);
      }
    }
  }
}

}  // namespace test_support
