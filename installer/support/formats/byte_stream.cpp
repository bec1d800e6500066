/*
 * Serves bytes from a memory block its creator keeps alive, and pumps one stream into another
 * until the source returns 0 or either side fails.
 */
#include "installer/support/formats/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace installer::formats {

std::ptrdiff_t MemorySource::Read(std::uint8_t* buffer, std::size_t count) {
  // pos_ stays at or below size_, so the subtraction cannot wrap; at the end n is 0.
  std::size_t n = std::min(count, size_ - pos_);
  if (n > 0) std::memcpy(buffer, data_ + pos_, n);
  pos_ += n;
  return static_cast<std::ptrdiff_t>(n);
}

// The buffer must not be empty: a MemorySource asked for 0 bytes returns 0, which ends the copy as
// kOk with nothing written.
StreamStatus CopyStream(ByteSource& source, ByteSink& sink, std::vector<std::uint8_t>& buffer) {
  for (;;) {
    std::ptrdiff_t n = source.Read(buffer.data(), buffer.size());
    if (n < 0) return StreamStatus::kReadFailed;
    if (n == 0) return StreamStatus::kOk;
    if (!sink.Write(buffer.data(), static_cast<std::size_t>(n))) return StreamStatus::kWriteFailed;
  }
}

}  // namespace installer::formats
