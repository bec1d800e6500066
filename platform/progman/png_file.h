#pragma once

#include <string>
#include <string_view>

#include "platform/progman/icon_bitmap.h"

// PNG images for the icon theme: written from plain pixels, and checked whole before an icon
// file's own PNG image is put into the theme as it is. A PNG file is the 8-byte signature and
// chunks (length, type, data, a CRC-32 of type and data); IHDR comes first and gives the size,
// the IDAT chunks together hold one zlib stream of the filtered rows, IEND ends the file.
namespace platform::progman {

// 8-bit RGBA, no interlacing, every row filtered with "none".
std::string EncodePng(const RgbaImage& image);

// True when `png` is a PNG image of width x height pixels whose chunks are intact (lengths and
// CRCs), that ends with IEND, and whose image data inflates to exactly the bytes its header asks
// for. Bounded work and memory for any input: the data is never inflated past that size.
bool IsWholePng(std::string_view png, int width, int height);

}  // namespace platform::progman
