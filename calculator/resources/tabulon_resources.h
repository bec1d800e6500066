#pragma once

#include "platform/rc/resource_script.h"

namespace calculator {

// The parsed resource script "tabulon.rc" that is compiled into the program.
// Parsed once on first use; a syntax error there is a build fault and stops the program
// with a message that names the line.
const platform::rc::ResourceScript& TabulonResources();

}  // namespace calculator
