#pragma once

#include "platform/rc/resource_script.h"

namespace test_support {

// What every dialog template of a resource script must keep, whatever its coordinates: each
// control lies wholly inside the dialog, no two controls share an id (the static id -1
// aside), and no two controls overlap unless one is a group box drawn around the others.
// Reports each fault as a test failure that names the dialog and the control.
void ExpectSoundLayout(const platform::rc::DialogTemplate& dialog);

}  // namespace test_support
