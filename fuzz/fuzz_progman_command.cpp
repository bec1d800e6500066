#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/dde/dde_protocol.h"
#include "platform/progman/progman_command.h"

// The input is one execute string sent to the group manager, and also read as the reply to a
// group listing: whatever a listing decodes to must encode back to a listing of the same items.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::progman::ParseExecuteString(text);
  if (auto items = platform::dde::DecodeListing(text)) {
    if (platform::dde::DecodeListing(platform::dde::EncodeListing(*items)) != items) std::abort();
  }
  return 0;
}
