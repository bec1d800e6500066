#pragma once

#include <QKeyEvent>
#include <optional>

#include "platform/rc/resource_script.h"

namespace platform::ui {

// The virtual-key code of a Qt key, for the keys accelerator tables name.
std::optional<int> VirtualKeyOf(int qtKey);

// The character a key press types, as the old keyboard handling produced it:
// Ctrl with a letter gives the control character (Ctrl+P is 16).
std::optional<int> CharacterOf(const QKeyEvent& event);

// The command of a key press in an accelerator table: the key itself is
// tried first, then the character it types.
std::optional<int> TranslateAccelerator(const rc::AcceleratorTable& table, const QKeyEvent& event);

}  // namespace platform::ui
