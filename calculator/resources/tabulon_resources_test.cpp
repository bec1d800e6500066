#include "calculator/resources/tabulon_resources.h"

#include <gtest/gtest.h>

namespace calculator {
namespace {

using platform::rc::ControlKind;
using platform::rc::FindAccelerator;
using platform::rc::KeyPress;

TEST(TabulonResources, LayoutsHoldTheirControls) {
  const auto& script = TabulonResources();
  const auto* full = script.FindDialog("TABULON");
  const auto* compact = script.FindDialog("SMALL");
  ASSERT_NE(full, nullptr);
  ASSERT_NE(compact, nullptr);

  EXPECT_EQ(full->width, 322);
  EXPECT_EQ(full->height, 112);
  EXPECT_EQ(full->caption, "Tabulon");
  EXPECT_EQ(full->className, "Tabulon");
  EXPECT_EQ(full->controls.size(), 80u);
  EXPECT_EQ(compact->controls.size(), 15u);

  struct Case {
    const platform::rc::DialogTemplate* dialog;
    int id;
    const char* text;
    int x, y, width, height;
  };
  const Case cases[] = {
      {full, 48, "0", 171, 77, 32, 12},     {full, 61, "=", 225, 63, 14, 26},
      {full, 121, "Fix", 151, 19, 16, 10},  {full, 315, "Rt.", 80, 52, 16, 9},
      {full, 1500, "About", 3, 41, 23, 9},  {full, 114, "pt", 134, 77, 14, 12},
      {full, 429, "Set", 39, 79, 28, 8},    {full, 408, "0", 96, 30, 52, 8},
      {full, 427, "Pmt", 77, 30, 16, 8},    {full, 201, "Set printer", 7, 96, 37, 9},
      {full, 209, "Run", 220, 96, 19, 9},   {full, 207, "Load", 293, 96, 24, 9},
      {compact, 1, "Full", 54, 5, 24, 11},  {compact, 209, "Run macro", 40, 152, 38, 11},
      {compact, 1500, "About", 42, 163, 36, 11},
  };
  for (const Case& c : cases) {
    const auto* control = c.dialog->FindControl(c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(control->text, c.text);
    EXPECT_EQ(control->x, c.x) << c.id;
    EXPECT_EQ(control->y, c.y) << c.id;
    EXPECT_EQ(control->width, c.width) << c.id;
    EXPECT_EQ(control->height, c.height) << c.id;
  }
  EXPECT_EQ(full->FindControl(401)->kind, ControlKind::RText);
  EXPECT_EQ(full->FindControl(420)->kind, ControlKind::LText);
}

TEST(TabulonResources, KeyboardTable) {
  const auto* table = TabulonResources().FindAcceleratorTable("TABULON");
  ASSERT_NE(table, nullptr);
  auto typed = [&](char c) { return FindAccelerator(*table, KeyPress{true, c}); };
  EXPECT_EQ(typed('a'), 84);
  EXPECT_EQ(typed('A'), 84);
  EXPECT_EQ(typed('n'), 110);
  EXPECT_EQ(typed('N'), 78);
  EXPECT_EQ(typed('k'), 120);
  EXPECT_EQ(typed('d'), 121);
  EXPECT_EQ(typed('t'), 206);
  EXPECT_EQ(typed('x'), std::nullopt);
  EXPECT_EQ(typed('o'), std::nullopt);
  EXPECT_EQ(typed(16), 200);
  using platform::rc::kVkInsert;
  EXPECT_EQ(FindAccelerator(*table, KeyPress{false, platform::rc::kVkBack}), 8);
  EXPECT_EQ(FindAccelerator(*table, KeyPress{false, platform::rc::kVkReturn}), 13);
  EXPECT_EQ(FindAccelerator(*table, KeyPress{false, kVkInsert, true}), 202);
  EXPECT_EQ(FindAccelerator(*table, KeyPress{false, kVkInsert, false, true}), 203);
}

}  // namespace
}  // namespace calculator
