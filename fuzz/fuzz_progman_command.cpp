#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/progman/progman_command.h"

// The input is one execute string sent to the group manager.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::progman::ParseExecuteString(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
