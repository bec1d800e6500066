#pragma once

#include "installer/support/date_format.h"

namespace platform::dos {
class Machine;
}

namespace installer {

// The [intl] values of WIN.INI, read on every call; strings are cut as the old buffers cut them
// (s1159 and s2359 to 4 characters, sShortDate to 10), and sTime gives its first character.
IntlFormats ReadIntlFormats(const platform::dos::Machine& machine);
// The same on the current machine.
IntlFormats ReadIntlFormats();

}  // namespace installer
