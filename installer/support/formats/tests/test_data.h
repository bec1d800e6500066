#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace installer::formats::test {

// Deterministic data that mixes words, numbers, repeated records and random bytes, so that both
// literals and references of every length and distance occur.
inline std::vector<std::uint8_t> MixedData(std::size_t size, unsigned seed) {
  static const char* const kWords[] = {"the ", "install ", "file ", "disk ", "VARNHOLT ", "setup ",
                                       "0123 ", "\r\n", "[FILES]", "=", "  ", "TABULON.EXE "};
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out;
  out.reserve(size + 64);
  while (out.size() < size) {
    switch (rng() % 4) {
      case 0:
      case 1: {
        const char* w = kWords[rng() % std::size(kWords)];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        break;
      }
      case 2: {
        std::size_t n = 1 + rng() % 24;
        for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(rng()));
        break;
      }
      default:
        if (out.size() > 40) {
          std::size_t back = 1 + rng() % std::min<std::size_t>(out.size() - 1, 5000);
          std::size_t len = 1 + rng() % 40;
          for (std::size_t i = 0; i < len; ++i) out.push_back(out[out.size() - back]);
        }
    }
  }
  out.resize(size);
  return out;
}

}  // namespace installer::formats::test
