#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/progman/group_file.h"

// The input is a program group file; what decodes must encode and decode again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::progman::GroupNameOfFile(bytes);
  if (auto group = platform::progman::DecodeGroupFile(bytes)) {
    platform::progman::DecodeGroupFile(platform::progman::EncodeGroupFile(*group));
  }
  return 0;
}
