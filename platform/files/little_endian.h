/*
 * Reads and writes 16 and 32 bit integers byte by byte, so the result depends neither on the
 * host's byte order nor on alignment. The overloads for strings only add the offset and hand over
 * to the pointer versions.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Little-endian fields of the old file formats. The caller checks that the field lies inside the
// bytes it reads from.
namespace platform::files {

inline std::uint16_t Le16(const std::uint8_t* at) {
  // The bytes 34 12 (hex) give 0x1234.
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t Le32(const std::uint8_t* at) {
  // Each byte is widened first: as a plain int, a top byte of 0x80 or more shifted by 24 would not
  // fit.
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}

inline std::uint16_t Le16(std::string_view bytes, std::size_t offset) {
  return Le16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

inline std::uint32_t Le32(std::string_view bytes, std::size_t offset) {
  return Le32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

inline void PutLe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutLe32(std::uint8_t* at, std::uint32_t value) {
  // 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void PutLe16(std::string& bytes, std::size_t offset, std::uint16_t value) {
  PutLe16(reinterpret_cast<std::uint8_t*>(bytes.data()) + offset, value);
}

inline void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  PutLe32(reinterpret_cast<std::uint8_t*>(bytes.data()) + offset, value);
}

}  // namespace platform::files
