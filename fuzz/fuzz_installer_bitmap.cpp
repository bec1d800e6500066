#include <cstddef>
#include <cstdint>
#include <vector>

#include "installer/ui/bitmap_file.h"

// The input is a background bitmap file named by an installation script.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  installer::ui::DecodeBitmapFile(bytes);
  return 0;
}
