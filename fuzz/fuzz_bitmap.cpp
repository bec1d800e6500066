#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/bitmap/bitmap_decoder.h"

// The input is a background bitmap file, of the calculator or named by an installation script;
// it is decoded under both programs' header rules.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  for (const platform::bitmap::HeaderRules& rules : {platform::bitmap::HeaderRules{platform::bitmap::SizeFields::Low16Bits, 16384, true},
                                           platform::bitmap::HeaderRules{platform::bitmap::SizeFields::Signed32Bits, 32768, false}}) {
    const platform::bitmap::DecodeResult decoded = platform::bitmap::DecodeBitmap(file, rules);
    platform::bitmap::BytesUsed(file.substr(0, platform::bitmap::kColourTableOffset), rules);
    if (decoded.status != platform::bitmap::DecodeStatus::Ok) continue;
    const platform::bitmap::IndexedBitmap& picture = decoded.bitmap;
    if (picture.indices.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
      std::abort();
    for (const std::uint8_t index : picture.indices)
      if (index >= picture.palette.size()) std::abort();
  }
  return 0;
}
