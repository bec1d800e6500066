#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calculator/shell/bitmap_file.h"

// The input is the calculator's background bitmap file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  calculator::shell::DecodeBitmap(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
