// Measures how far the compressor's output is from the smallest stream the format allows.
//
// The reference tries every distance of the window for every position (the ring's initial
// spaces included), so it knows the longest match at each position exactly; since any shorter
// length is then available too and every reference costs the same, a shortest-path parse over
// the whole input gives the smallest possible stream. It takes time in proportion to 4096 times
// the input, so it is meant for samples of a few MB.
//
// Usage: optimal_parse FILE...   prints, per file, its size, the reference's and the compressor's
// stream sizes and the compressor's excess over the reference.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "installer/support/formats/byte_stream.h"
#include "installer/support/formats/lzss.h"

namespace {

using namespace installer::formats;
using Bytes = std::vector<std::uint8_t>;

// The longest match at every position over all distances 1 to 4096. The data are walked from the
// end, reversed, so that the run of equal bytes at each distance lives in one array that the
// compiler can handle many distances of at once.
std::vector<std::uint8_t> LongestMatches(const Bytes& data) {
  const std::size_t n = data.size();
  Bytes reversed(n + kLzssRingSize, ' ');  // the ring's initial spaces come after the reversed data
  std::reverse_copy(data.begin(), data.end(), reversed.begin());
  std::vector<std::uint8_t> run(kLzssRingSize,
                                0);  // run[d - 1]: equal bytes from here at distance d
  std::vector<std::uint8_t> longest(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint8_t byte = reversed[k];
    const std::uint8_t* source = reversed.data() + k + 1;
    std::uint8_t best = 0;
    for (std::size_t j = 0; j < kLzssRingSize; ++j) {
      std::uint8_t r = source[j] == byte ? static_cast<std::uint8_t>(run[j] + 1) : std::uint8_t{0};
      r = std::min<std::uint8_t>(r, kLzssMaxMatch);
      run[j] = r;
      best = std::max(best, r);
    }
    longest[n - 1 - k] = best;
  }
  return longest;
}

// Bytes of the smallest stream: 9 bits per literal, 17 per reference, the flag bits rounded up.
std::uint64_t OptimalStreamSize(const Bytes& data) {
  const std::vector<std::uint8_t> longest = LongestMatches(data);
  const std::size_t n = data.size();
  std::vector<std::uint64_t> bits(n + 1, 0);
  for (std::size_t i = n; i-- > 0;) {
    std::uint64_t best = bits[i + 1] + 9;
    for (unsigned len = kLzssMinMatch; len <= longest[i]; ++len)
      best = std::min(best, bits[i + len] + 17);
    bits[i] = best;
  }
  return (bits[0] + 7) / 8;
}

std::uint64_t CompressedSize(const Bytes& data) {
  MemorySource source(data);
  MemorySink sink;
  LzssEncode(source, sink);
  return sink.bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: optimal_parse FILE...\n");
    return 2;
  }
  std::printf("%-28s %12s %12s %12s %8s\n", "file", "size", "optimal", "compressed", "excess");
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "optimal_parse: cannot read %s\n", argv[i]);
      return 1;
    }
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t optimal = OptimalStreamSize(data);
    std::uint64_t ours = CompressedSize(data);
    double excess = optimal ? 100.0 * (static_cast<double>(ours) - static_cast<double>(optimal)) /
                                  static_cast<double>(optimal)
                            : 0.0;
    std::printf("%-28s %12zu %12" PRIu64 " %12" PRIu64 " %+7.3f%%\n", argv[i], data.size(), optimal,
                ours, excess);
  }
  return 0;
}
