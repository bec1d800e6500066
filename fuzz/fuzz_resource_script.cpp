/*
 * Parses the input as a resource script and, when that yields one, looks up a dialog and a string
 * in it.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/rc/resource_script.h"

// The input is a resource script.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto result = platform::rc::ParseResourceScript(std::string_view(reinterpret_cast<const char*>(data), size));
  if (result.script) {
    result.script->FindDialog("TABULON");
    result.script->FindString(1);
  }
  return 0;
}
