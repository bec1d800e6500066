#pragma once

#include <cstdint>

#include "installer/support/formats/byte_stream.h"

namespace installer::formats {

// The LZSS stream of a "ZANLZSS2" file: a ring of 4096 bytes that starts as spaces with the write
// index at 4078; groups of one flag byte (bit 0 first, 1 = literal) and up to eight items; a
// reference is two bytes holding an absolute ring index (12 bits) and a length of 3 to 18.
inline constexpr unsigned kLzssRingSize = 4096;
inline constexpr unsigned kLzssFirstWriteIndex = 4078;
inline constexpr unsigned kLzssMinMatch = 3;
inline constexpr unsigned kLzssMaxMatch = 18;

// Decodes until the input ends (a reference cut after its first byte is dropped). kReadFailed when
// the source reported a failed read; the output decoded before it has then been written.
StreamStatus LzssDecode(ByteSource& source, ByteSink& sink);

struct LzssEncodeResult {
  StreamStatus status = StreamStatus::kOk;
  std::uint64_t inputSize = 0;
};

// Encodes the whole source in the fewest bits that its 256 KB blocks allow, each parsed on its own.
// Up to `threads` blocks are searched at once; the output is the same for any number.
LzssEncodeResult LzssEncode(ByteSource& source, ByteSink& sink, unsigned threads = 1);

}  // namespace installer::formats
