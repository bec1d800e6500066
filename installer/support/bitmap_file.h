#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap/bitmap_decoder.h"
#include "platform/dos/dos_machine.h"

// Windows device-independent bitmap files of 1, 4 or 8 bits per pixel with the 40-byte header,
// decoded by the shared decoder under the installer's header rules.
namespace installer {

// The installer's header rules: the width and height are signed 32-bit numbers, neither side
// may be larger than 32768 pixels, and the compression field is passed on unread.
inline constexpr platform::bitmap::HeaderRules kInstallerBitmapRules{platform::bitmap::SizeFields::Signed32Bits, 32768, false};

struct DecodedBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top row first
};

// Decodes the file's bytes; nothing for a header size other than 40, a depth other than 1, 4 or 8 bits per
// pixel, a height that is not positive or a truncated header. The rows are read from directly
// behind the colour table; missing rows come out in colour 0.
std::optional<DecodedBitmap> DecodeBitmapFile(const std::vector<std::uint8_t>& bytes);

// Reads, through the machine's file calls like every other read from a disk, and decodes the
// bitmap file that a DOS path names; nothing when the file cannot be opened, its header cannot be
// read or the decoder refuses it. A read that fails in the pixel rows leaves the rows not read
// in colour 0. Both installer modes load the background bitmap through this, so a distribution
// is accepted or refused alike.
std::optional<DecodedBitmap> ReadBitmapFile(platform::dos::Machine& machine, const std::string& dosPath);

}  // namespace installer
