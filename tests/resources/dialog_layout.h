#pragma once

#include "platform/rc/resource_script.h"

namespace test_support {

// What every dialog template of a resource script must keep, whatever its coordinates: each
// control lies wholly inside the dialog, no two controls share an id (the static id -1
// aside), and no two controls overlap unless one is a group box drawn around the others. A
// combo box counts with its field only, not its dropped-down list; an icon of size 0 with the
// picture's size; a button wholly above or left of the dialog is a hidden keyboard shortcut.
// Reports each fault as a test failure that names the dialog and the control.
void ExpectSoundLayout(const platform::rc::DialogTemplate& dialog);

}  // namespace test_support
