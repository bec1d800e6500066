/*
 * Looks a key press up in an accelerator table, by key code and then by typed character. No state
 * is kept between calls, and an empty result at any stage means there is nothing to look up or no
 * match.
 */
#include "platform/ui/key_translation.h"

namespace platform::ui {

std::optional<int> VirtualKeyOf(int key) {
  switch (key) {
    case Qt::Key_Backspace:
      return rc::kVkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return rc::kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return rc::kVkReturn;
    case Qt::Key_Escape:
      return rc::kVkEscape;
    case Qt::Key_Insert:
      return rc::kVkInsert;
    case Qt::Key_Delete:
      return rc::kVkDelete;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    default:
      break;
  }
  // The function keys are consecutive in both numberings: F5 gives 0x70 + 4 = 0x74.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  // Qt numbers digits and capital letters by their ASCII codes, as virtual keys do, so these pass
  // unchanged.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  return std::nullopt;
}

std::optional<int> CharacterOf(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // With Alt held no character counts, so such a press can match by its virtual key only.
  if (modifiers & Qt::AltModifier) return std::nullopt;
  // Worked out from the key because the event's text may be empty here: P gives 0x50 - 0x41 + 1 =
  // 16.
  if ((modifiers & Qt::ControlModifier) && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
    return event.key() - Qt::Key_A + 1;
  const QString text = event.text();
  if (text.size() != 1) return std::nullopt;
  const char16_t unit = text.at(0).unicode();
  if (unit == 0 || unit > 0xFF) return std::nullopt;
  return static_cast<int>(unit);
}

std::optional<int> TranslateAccelerator(const rc::AcceleratorTable& table, const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  const bool control = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool alt = modifiers & Qt::AltModifier;
  if (std::optional<int> vk = VirtualKeyOf(event.key())) {
    // A miss is not final: a table may list "c" as a character, which the second lookup finds.
    if (auto command = rc::FindAccelerator(table, {false, *vk, control, shift, alt})) return command;
  }
  if (std::optional<int> character = CharacterOf(event)) {
    if (auto command = rc::FindAccelerator(table, {true, *character, control, shift, alt})) return command;
  }
  return std::nullopt;
}

}  // namespace platform::ui
