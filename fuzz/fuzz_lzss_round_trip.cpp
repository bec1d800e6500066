#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "installer/support/formats/lzss.h"

// The input is any file to compress: its stream must expand to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace installer::formats;
  MemorySource source(data, size);
  MemorySink stream;
  if (LzssEncode(source, stream).status != StreamStatus::kOk) std::abort();
  MemorySource packed(stream.bytes);
  MemorySink expanded;
  if (LzssDecode(packed, expanded) != StreamStatus::kOk) std::abort();
  if (expanded.bytes != std::vector<std::uint8_t>(data, data + size)) std::abort();
  return 0;
}
