/*
 * Tests the resource script parser and the accelerator lookup through their public functions. One
 * sample script feeds the parsing and lookup tests, while the error test runs short broken scripts
 * and checks the line reported for each.
 */
#include "platform/rc/resource_script.h"

#include <gtest/gtest.h>

namespace platform::rc {
namespace {

// Gathers the less regular forms in one script: a doubled quote, NOT among the styles, an icon
// without a size, a long suffix on a hexadecimal style, a numbered dialog and a string entry
// without its comma. The raw literal passes \t on as two characters, so the lexer has to decode
// it.
constexpr std::string_view kSample = R"(// comment
#include "ids.h"
DEMO DIALOG 3, 50, 322, 112
STYLE WS_POPUP | WS_CAPTION | NOT WS_VISIBLE
CLASS "Demo"
CAPTION "Say ""hi"""
FONT 10, "Arial"
BEGIN
  PUSHBUTTON "&OK", 1, 10, 20, 30, 12, WS_TABSTOP
  RTEXT "0", 401, 22, 6, 52, 8
  ICON "DEMO", -1, 5, 5
  LISTBOX 300, 1, 2, 3, 4, LBS_SORT | WS_VSCROLL
  CONTROL "", 110, "Meter", WS_CHILD | 0x10L, 7, 8, 9, 10
END

100 DIALOG 0, 0, 10, 10
BEGIN
END

DEMO ACCELERATORS
BEGIN
  VK_BACK, 8, VIRTKEY
  "c", 67
  "^P", 200
  VK_INSERT, 202, VIRTKEY, CONTROL
  VK_INSERT, 203, VIRTKEY, SHIFT
END

STRINGTABLE
BEGIN
  1, "Main installation disk"
  2 "Tab\there"
END
)";

TEST(ResourceScript, ParsesDialogsAcceleratorsAndStrings) {
  ParseResult parsed = ParseResourceScript(kSample);
  ASSERT_TRUE(parsed.script) << parsed.errorLine << ": " << parsed.errorMessage;
  const ResourceScript& script = *parsed.script;

  const DialogTemplate* demo = script.FindDialog("DEMO");
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->x, 3);
  EXPECT_EQ(demo->height, 112);
  EXPECT_EQ(demo->caption, "Say \"hi\"");
  EXPECT_EQ(demo->className, "Demo");
  EXPECT_EQ(demo->fontSize, 10);
  EXPECT_EQ(demo->fontFace, "Arial");
  // The bars are gone, and NOT remains as a word of its own in front of the style it belongs to.
  EXPECT_EQ(demo->styles, (std::vector<std::string>{"WS_POPUP", "WS_CAPTION", "NOT", "WS_VISIBLE"}));
  ASSERT_EQ(demo->controls.size(), 5u);

  const ControlTemplate* ok = demo->FindControl(1);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->kind, ControlKind::PushButton);
  EXPECT_EQ(ok->text, "&OK");
  EXPECT_EQ(ok->styles, std::vector<std::string>{"WS_TABSTOP"});

  EXPECT_EQ(demo->controls[2].kind, ControlKind::Icon);
  EXPECT_EQ(demo->controls[2].id, -1);
  EXPECT_EQ(demo->FindControl(300)->kind, ControlKind::ListBox);
  const ControlTemplate* meter = demo->FindControl(110);
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->className, "Meter");
  EXPECT_EQ(meter->x, 7);
  EXPECT_EQ(meter->height, 10);

  // The number in the script has become text, and an empty BEGIN and END block is a valid dialog.
  ASSERT_NE(script.FindDialog("100"), nullptr);
  EXPECT_TRUE(script.FindDialog("100")->controls.empty());

  ASSERT_NE(script.FindString(1), nullptr);
  EXPECT_EQ(*script.FindString(1), "Main installation disk");
  EXPECT_EQ(*script.FindString(2), "Tab\there");
  EXPECT_EQ(script.FindString(3), nullptr);
}

TEST(ResourceScript, AcceleratorLookup) {
  ParseResult parsed = ParseResourceScript(kSample);
  ASSERT_TRUE(parsed.script);
  const AcceleratorTable* table = parsed.script->FindAcceleratorTable("DEMO");
  ASSERT_NE(table, nullptr);

  struct Case {
    KeyPress key;
    std::optional<int> command;
  };
  // Modifiers left out of a key are false, so the plain Insert press matches neither the Control
  // entry nor the Shift entry.
  const Case cases[] = {
      {{true, 'c'}, 67},
      {{true, 'C'}, std::nullopt},  // character entries are case-sensitive
      {{true, 16}, 200},            // Ctrl+P arrives as character 16
      {{false, kVkBack}, 8},
      {{false, kVkInsert, true, false, false}, 202},
      {{false, kVkInsert, false, true, false}, 203},
      {{false, kVkInsert}, std::nullopt},
      {{true, 8}, std::nullopt},  // a virtual-key entry does not answer a character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindAccelerator(*table, c.key), c.command) << c.key.code;
  }
}

TEST(ResourceScript, ErrorsNameTheLine) {
  struct Case {
    std::string_view text;
    int line;
  };
  const Case cases[] = {
      {"X DIALOG 1, 2, 3\nBEGIN\nEND\n", 2},
      {"X DIALOG 1, 2, 3, 4\nBEGIN\n  PUSHBUTTON \"a\", 1, 2\nEND\n", 4},
      {"X DIALOG 1, 2, 3, 4\nBEGIN\n  WIBBLE \"a\"\nEND\n", 3},
      {"X DIALOG 1, 2, 3, 4\nBEGIN\n", 3},
      {"\n\nX ACCELERATORS\nBEGIN\n \"ab\", 5\nEND\n", 5},
      {"X ACCELERATORS\nBEGIN\n VK_NOPE, 5, VIRTKEY\nEND\n", 3},
      {"STRINGTABLE\nBEGIN\n 1, \"open\nEND\n", 3},
      {"/* never closed\n\n", 1},
      {"X MENU\n", 1},
      {"X DIALOG 1, 2, 3, 99999999999\n", 1},
  };
  for (const Case& c : cases) {
    ParseResult parsed = ParseResourceScript(c.text);
    // A failed parse must give no script at all, not the part read before the error.
    EXPECT_FALSE(parsed.script) << c.text;
    EXPECT_EQ(parsed.errorLine, c.line) << c.text << " -> " << parsed.errorMessage;
    EXPECT_FALSE(parsed.errorMessage.empty());
  }
}

}  // namespace
}  // namespace platform::rc
