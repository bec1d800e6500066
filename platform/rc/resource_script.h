#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The resource scripts of both programs: dialog templates, accelerator tables and
// string tables in the syntax of the old resource compiler. Plain data, no toolkit.
namespace platform::rc {

enum class ControlKind {
  PushButton,
  DefPushButton,
  LText,
  RText,
  CText,
  GroupBox,
  AutoRadioButton,
  AutoCheckBox,
  ListBox,
  ComboBox,
  EditText,
  Icon,
  ScrollBar,
  Custom,  // CONTROL "text", id, "class", style, x, y, w, h
};

// Coordinates and sizes are dialog units, as written in the script.
struct ControlTemplate {
  ControlKind kind = ControlKind::PushButton;
  std::string text;  // caption, or the icon's resource name for ICON
  int id = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string className;            // CONTROL only
  std::vector<std::string> styles;  // style words as written, "|" and "NOT" kept as words
};

struct DialogTemplate {
  std::string name;  // "TABULON", or a number as text ("100")
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<std::string> styles;
  std::string className;
  std::string caption;
  int fontSize = 0;
  std::string fontFace;
  std::vector<ControlTemplate> controls;

  const ControlTemplate* FindControl(int id) const;
};

struct Accelerator {
  bool virtualKey = false;  // VIRTKEY: keyCode is a virtual-key code; else a character code
  int keyCode = 0;          // "c" -> 'c', "^P" -> 16, VK_BACK -> 8
  int command = 0;
  bool control = false;
  bool shift = false;
  bool alt = false;
};

struct AcceleratorTable {
  std::string name;
  std::vector<Accelerator> entries;
};

// Virtual-key codes the scripts may name.
inline constexpr int kVkBack = 0x08;
inline constexpr int kVkTab = 0x09;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkInsert = 0x2D;
inline constexpr int kVkDelete = 0x2E;
std::optional<int> VirtualKeyCode(std::string_view name);  // "VK_BACK" -> 8

// A key press as the accelerator lookup sees it.
struct KeyPress {
  bool isCharacter = false;  // a typed character (code is its character code)
  int code = 0;              // character code, or virtual-key code when !isCharacter
  bool control = false;
  bool shift = false;
  bool alt = false;
};

// The command of the first entry that matches, as the old accelerator translation did:
// character entries match typed characters exactly (case-sensitive), virtual-key
// entries match the key and its Control/Shift/Alt state.
std::optional<int> FindAccelerator(const AcceleratorTable& table, const KeyPress& key);

struct ResourceScript {
  std::vector<DialogTemplate> dialogs;
  std::vector<AcceleratorTable> acceleratorTables;
  std::map<int, std::string> strings;

  const DialogTemplate* FindDialog(std::string_view name) const;
  const AcceleratorTable* FindAcceleratorTable(std::string_view name) const;
  const std::string* FindString(int id) const;
};

struct ParseResult {
  std::optional<ResourceScript> script;  // set on success
  int errorLine = 0;                     // 1-based line of the first error
  std::string errorMessage;
};

ParseResult ParseResourceScript(std::string_view text);

}  // namespace platform::rc
