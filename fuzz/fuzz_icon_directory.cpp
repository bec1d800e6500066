#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/progman/icon_directory.h"

// The input is an icon file or PNG image named by a program item.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const platform::progman::IconImage& image : platform::progman::IconImagesToDecode(bytes)) {
    if (image.offset > size || image.size > size - image.offset) __builtin_trap();
  }
  return 0;
}
