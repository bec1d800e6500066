#pragma once

#include "installer/support/date_format.h"

namespace installer {

// The [intl] values of WIN.INI, read on every call; strings are cut as the old buffers cut them
// (s1159 and s2359 to 4 characters, sShortDate to 10), and sTime gives its first character.
IntlFormats ReadIntlFormats();

}  // namespace installer
