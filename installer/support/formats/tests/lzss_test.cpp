#include "installer/support/formats/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "installer/support/formats/lzss_match_finder.h"
#include "installer/support/formats/tests/test_data.h"

namespace installer::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hands out at most `step` bytes per read, and fails after `fail_after` bytes when asked to.
class TrickleSource final : public ByteSource {
 public:
  TrickleSource(const Bytes& data, std::size_t step, std::size_t fail_after = SIZE_MAX)
      : data_(data), step_(step), failAfter_(fail_after) {}
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t count) override {
    if (pos_ >= failAfter_) return -1;
    std::size_t n = std::min({count, step_, data_.size() - pos_, failAfter_ - pos_});
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer);
    pos_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  const Bytes& data_;
  std::size_t step_;
  std::size_t failAfter_;
  std::size_t pos_ = 0;
};

Bytes Decode(const Bytes& stream, StreamStatus expected = StreamStatus::kOk) {
  MemorySource source(stream);
  MemorySink sink;
  EXPECT_EQ(LzssDecode(source, sink), expected);
  return sink.bytes;
}

Bytes Encode(const Bytes& data) {
  MemorySource source(data);
  MemorySink sink;
  LzssEncodeResult result = LzssEncode(source, sink);
  EXPECT_EQ(result.status, StreamStatus::kOk);
  EXPECT_EQ(result.inputSize, data.size());
  return sink.bytes;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Streams written by hand, so that the decoder cannot share a mistake with the encoder.
struct Fixture {
  const char* what;
  Bytes stream;
  std::string expanded;
};

TEST(LzssDecode, HandMadeStreams) {
  const std::vector<Fixture> fixtures = {
      {"eight literals", {0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, "ABCDEFGH"},
      {"flag bits from bit 0: reference first, then a literal",
       {0x02, 0x00, 0x00, 'x'},
       "   x"},
      {"absolute ring index 4078 = 0xFEE is the first byte written",
       {0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x00, 0xEE, 0xF0},
       "ABCDEFGHABC"},
      {"index 4081, not yet written, with the longest length", {0x03, 'a', 'b', 0xF1, 0xFF},
       "ab" + std::string(18, ' ')},
      {"one below the write index repeats the last byte", {0x01, 'a', 0xEE, 0xFF},
       std::string(19, 'a')},
      {"never-written index 0 gives spaces", {0x00, 0x00, 0x00}, "   "},
      {"never-written index 4090 after five bytes gives spaces",
       {0x1F, '1', '2', '3', '4', '5', 0xFA, 0xF2},
       "12345     "},
      {"the write index itself reads the byte 4096 back, a space at the start", {0x00, 0xEE, 0xFF},
       std::string(18, ' ')},
      {"the ring wraps after index 4095",
       {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
        0xFF, 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
        0x07, 'q', 'r', 'S', 0xFF, 0xF0},
       "abcdefghijklmnopqrS" "rSr"},
      {"a reference cut after its first byte is dropped", {0x01, 'z', 0x00}, "z"},
      {"a flag byte with nothing behind it", {0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x00},
       "ABCDEFGH"},
      {"an empty stream", {}, ""},
  };
  for (const Fixture& f : fixtures) {
    EXPECT_EQ(Decode(f.stream), Text(f.expanded)) << f.what;
  }
}

TEST(LzssDecode, TricklingInputGivesTheSameOutput) {
  Bytes data = test::MixedData(70000, 7);
  Bytes stream = Encode(data);
  for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{16}, std::size_t{17},
                           std::size_t{8191}}) {
    TrickleSource source(stream, step);
    MemorySink sink;
    EXPECT_EQ(LzssDecode(source, sink), StreamStatus::kOk);
    EXPECT_EQ(sink.bytes, data) << "step " << step;
  }
}

TEST(LzssDecode, FailedReadIsReported) {
  Bytes stream = Encode(test::MixedData(50000, 3));
  TrickleSource source(stream, 4096, 10000);
  MemorySink sink;
  EXPECT_EQ(LzssDecode(source, sink), StreamStatus::kReadFailed);
}

TEST(LzssDecode, TruncatedStreamsDecodeAPrefixWithoutFault) {
  Bytes data = test::MixedData(20000, 11);
  Bytes stream = Encode(data);
  for (std::size_t cut = 0; cut < stream.size(); cut += 97) {
    Bytes part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
    Bytes out = Decode(part);
    ASSERT_LE(out.size(), data.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin())) << "cut at " << cut;
  }
}

TEST(LzssDecode, RandomGarbageNeverFaults) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    Bytes junk(rng() % 3000);
    for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
    Bytes out = Decode(junk);
    EXPECT_LE(out.size(), junk.size() * 18);
  }
}

TEST(LzssEncode, RoundTripsOfManySizes) {
  // Around the ring's first write index, the window and the encoder's 256 KB blocks.
  const std::size_t sizes[] = {0,    1,    2,    3,     17,     18,     19,     4077,
                               4078, 4095, 4096, 4097,  8191,   8192,   8193,   16384,
                               100000, 262143, 262144, 262145, 262162, 262163};
  for (std::size_t size : sizes) {
    Bytes data = test::MixedData(size, static_cast<unsigned>(size));
    EXPECT_EQ(Decode(Encode(data)), data) << "size " << size;
  }
}

TEST(LzssEncode, RoundTripAcrossEncoderBlocks) {
  Bytes data = test::MixedData((std::size_t{1} << 20) * 3 + 12345, 99);
  Bytes stream = Encode(data);
  EXPECT_EQ(Decode(stream), data);
  EXPECT_LT(stream.size(), data.size());
}

TEST(LzssEncode, LiteralOnlyDataCostsOneFlagBitPerByte) {
  std::mt19937 rng(1);
  Bytes data(50000);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  Bytes stream = Encode(data);
  EXPECT_EQ(Decode(stream), data);
  EXPECT_LE(stream.size(), data.size() + (data.size() + 7) / 8);
}

TEST(LzssEncode, MatchHeavyDataShrinksToTheLimit) {
  struct Case {
    const char* what;
    Bytes data;
  };
  std::vector<Case> cases = {
      {"zeros", Bytes(100000, 0)},
      {"spaces, all from the initial ring", Bytes(100000, ' ')},
      {"a short period", {}},
      {"a period of 4096", {}},
  };
  for (int i = 0; i < 100000; ++i) cases[2].data.push_back(static_cast<std::uint8_t>("abc"[i % 3]));
  Bytes period = test::MixedData(4096, 42);
  for (int i = 0; i < 10; ++i) cases[3].data.insert(cases[3].data.end(), period.begin(), period.end());
  for (const Case& c : cases) {
    Bytes stream = Encode(c.data);
    EXPECT_EQ(Decode(stream), c.data) << c.what;
    // 18 bytes per two-byte reference plus the flag bytes, after the first period.
    EXPECT_LT(stream.size(), c.data.size() / 8 + 3 * 4096) << c.what;
  }
  EXPECT_LE(Encode(cases[1].data).size(), 100000 / 18 * 2 + 100000 / 18 / 8 + 4);
}

Bytes RandomBytes(std::size_t size, unsigned seed, unsigned alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng() % alphabet);
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Inputs that put matches where a match finder is most easily wrong: at the largest distance
// and one beyond it, in the ring's initial spaces and across into the data, in long runs, and
// over few distinct bytes, where the search structures hold many near-equal strings.
std::vector<std::pair<std::string, Bytes>> EdgeInputs() {
  Bytes r4096 = RandomBytes(4096, 1);
  Bytes r4097 = RandomBytes(4097, 2);
  return {
      {"a period of 4096, the largest distance",
       Concat({r4096, r4096, Bytes(r4096.begin(), r4096.begin() + 100)})},
      {"a period of 4097, just out of reach", Concat({r4097, r4097})},
      {"spaces then data, then the same again",
       Concat({Text("   xyz  x"), RandomBytes(3000, 3), Text("  x   xyz  x")})},
      {"data that begins with the ring's bytes",
       Concat({Bytes(30, ' '), Text("spaces"), Bytes(5000, ' '), Text("spaces")})},
      {"long runs of several bytes",
       Concat({Bytes(5000, 0), Bytes(7, 1), Bytes(9000, 0), Bytes(3, 0xFF), Bytes(20, ' ')})},
      {"two letters", RandomBytes(12000, 4, 2)},
      {"four letters", RandomBytes(12000, 5, 4)},
      {"mixed text and records", test::MixedData(20000, 6)},
      {"random bytes", RandomBytes(6000, 7)},
  };
}

// The size of the smallest stream for `data`, found by trying every distance at every position
// (bytes before the data are the ring's spaces) and the cheapest way through the whole input.
std::size_t OptimalStreamSize(const Bytes& data) {
  const std::size_t n = data.size();
  auto before = [&](std::size_t i, std::size_t d) {
    return i >= d ? data[i - d] : std::uint8_t{' '};
  };
  std::vector<std::size_t> bits(n + 1, 0);
  for (std::size_t i = n; i-- > 0;) {
    std::size_t longest = 0;
    for (std::size_t d = 1; d <= kLzssRingSize && longest < kLzssMaxMatch; ++d) {
      std::size_t len = 0;
      // A match may overlap the bytes it produces; those are data bytes d back as well.
      while (len < kLzssMaxMatch && i + len < n && before(i + len, d) == data[i + len]) ++len;
      longest = std::max(longest, len);
    }
    bits[i] = bits[i + 1] + 9;
    for (std::size_t len = kLzssMinMatch; len <= longest; ++len)
      bits[i] = std::min(bits[i], bits[i + len] + 17);
  }
  return (bits[0] + 7) / 8;
}

TEST(LzssEncode, EdgeInputsRoundTripAtTheOptimalSize) {
  for (const auto& [what, data] : EdgeInputs()) {
    Bytes stream = Encode(data);
    EXPECT_EQ(Decode(stream), data) << what;
    EXPECT_EQ(stream.size(), OptimalStreamSize(data)) << what;
  }
}

// The stream the encoder is meant to write, built the plain way: at each position the longest
// match of at most 18 bytes over the last 4096 (the ring's spaces before the data, the nearest of
// equally long ones), cut at the end of its 256 KB block; per block, from its end backwards, the
// fewest bits, a reference winning a tie with a literal and a longer reference one with a shorter.
Bytes ReferenceStream(const Bytes& data) {
  constexpr std::size_t kRing = kLzssRingSize;
  constexpr std::size_t kBlock = std::size_t{1} << 18;
  const std::size_t n = data.size();
  Bytes text(kRing, ' ');  // position v of `text` is data position v - 4096
  text.insert(text.end(), data.begin(), data.end());
  auto trigram = [&](std::size_t v) {
    return std::uint32_t{text[v]} << 16 | std::uint32_t{text[v + 1]} << 8 | text[v + 2];
  };
  // Strings starting in the ring before its last 18 spaces are 18 spaces, as is the nearer one at
  // 4078, so only those last ones are candidates.
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> seen;
  for (std::size_t v = kRing - kLzssMaxMatch; v < kRing && v + 2 < text.size(); ++v)
    seen[trigram(v)].push_back(v);
  std::vector<unsigned> longest(n, 0);
  std::vector<unsigned> distance(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t v = kRing + i;
    const std::size_t limit = std::min<std::size_t>(kLzssMaxMatch, n - i);
    if (limit < kLzssMinMatch) continue;
    std::vector<std::size_t>& same = seen[trigram(v)];
    for (auto j = same.rbegin(); j != same.rend() && v - *j <= kRing; ++j) {
      std::size_t len = 0;
      while (len < limit && text[*j + len] == text[v + len]) ++len;
      if (len > longest[i]) {
        longest[i] = static_cast<unsigned>(len);
        distance[i] = static_cast<unsigned>(v - *j);
      }
      if (len == limit) break;
    }
    same.push_back(v);
  }
  Bytes stream;
  std::size_t flag_pos = 0;
  unsigned flag_bit = 8;
  for (std::size_t start = 0; start < n; start += kBlock) {
    const std::size_t end = std::min(n, start + kBlock);
    std::vector<std::size_t> bits(end - start + 1, 0);
    std::vector<unsigned> choice(end - start, 0);
    for (std::size_t i = end; i-- > start;) {
      const std::size_t k = i - start;
      bits[k] = bits[k + 1] + 9;
      const unsigned usable = longest[i] < kLzssMinMatch
                                  ? 0
                                  : static_cast<unsigned>(std::min<std::size_t>(longest[i], end - i));
      for (unsigned len = kLzssMinMatch; len <= usable; ++len) {
        if (bits[k + len] + 17 <= bits[k]) {
          bits[k] = bits[k + len] + 17;
          choice[k] = len;
        }
      }
    }
    for (std::size_t i = start; i < end;) {
      if (flag_bit == 8) {
        flag_pos = stream.size();
        stream.push_back(0);
        flag_bit = 0;
      }
      const unsigned len = choice[i - start];
      if (len == 0) {
        stream[flag_pos] = static_cast<std::uint8_t>(stream[flag_pos] | 1u << flag_bit);
        stream.push_back(data[i]);
        ++i;
      } else {
        const unsigned index = (kLzssFirstWriteIndex + i - distance[i]) % kRing;
        stream.push_back(static_cast<std::uint8_t>(index & 0xFF));
        stream.push_back(static_cast<std::uint8_t>((index >> 4 & 0xF0) | (len - kLzssMinMatch)));
        i += len;
      }
      ++flag_bit;
    }
  }
  return stream;
}

TEST(LzssEncode, StreamIsTheNearestLongestParseByteForByte) {
  std::vector<std::pair<std::string, Bytes>> inputs = EdgeInputs();
  inputs.push_back({"mixed data over two blocks", test::MixedData((std::size_t{1} << 18) + 40000, 12)});
  for (const auto& [what, data] : inputs) EXPECT_EQ(Encode(data), ReferenceStream(data)) << what;
}

// Records that rise in sorted order (as in a binary's tables) pile up as one long path in the
// match finder's tree; the record below all of them walks that path past the walk's limit, and the
// oldest records, repeated after it, are no longer found.
Bytes SortedRecords(std::size_t count) {
  auto record = [](std::size_t r) {
    return Bytes{'Z', 'Z', 'Z', static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(r), '\n'};
  };
  Bytes out;
  for (std::size_t r = 256; r < 256 + count; ++r) out = Concat({out, record(r)});
  out = Concat({out, record(0)});
  for (std::size_t r = 256; r < 256 + 40; ++r) out = Concat({out, record(r)});
  return out;
}

TEST(LzssMatchFinder, SortedRecordsCutTheWalkAndLoseTheOldest) {
  const Bytes records = SortedRecords(400);
  Bytes text = Concat({Bytes(kLzssRingSize, ' '), records, Bytes(32, ' ')});
  lzss_detail::MatchFinder finder(text.size());
  const std::size_t repeat = kLzssRingSize + 401 * 6;  // the first record again, after the lowest
  lzss_detail::MatchFinder::Match found;
  for (std::size_t pos = kLzssRingSize - kLzssMaxMatch; pos <= repeat; ++pos)
    found = finder.Insert(text.data(), 0, pos, kLzssMaxMatch);
  // The whole run of records from the first on repeats 2406 bytes back; the finder has lost it.
  EXPECT_LT(found.length, kLzssMaxMatch);
}

TEST(LzssEncode, ThreadCountsGiveTheSameStream) {
  constexpr std::size_t kBlock = std::size_t{1} << 18;
  // Cut walks in the last window of the first block, where a helper starts its finder, and on
  // both sides of the second block's end.
  const Bytes records = SortedRecords(400);
  Bytes data = Concat({test::MixedData(kBlock - 5000, 13), records});
  data = Concat({data, test::MixedData(2 * kBlock - 3000 - data.size(), 14), records,
                 test::MixedData(20000, 15)});
  const Bytes one = Encode(data);
  EXPECT_EQ(Decode(one), data);
  for (unsigned threads : {2u, 3u, 5u}) {
    MemorySource source(data);
    MemorySink sink;
    EXPECT_EQ(LzssEncode(source, sink, threads).status, StreamStatus::kOk);
    EXPECT_EQ(sink.bytes, one) << threads << " threads";
  }
}

TEST(LzssEncode, ReadSizesDoNotChangeTheOutput) {
  Bytes data = Concat({test::MixedData(300000, 8), Bytes(40000, 'a'), RandomBytes(5000, 9)});
  Bytes whole = Encode(data);
  EXPECT_EQ(Decode(whole), data);
  for (std::size_t step :
       {std::size_t{1}, std::size_t{17}, std::size_t{4096}, std::size_t{262143}}) {
    TrickleSource source(data, step);
    MemorySink sink;
    EXPECT_EQ(LzssEncode(source, sink).status, StreamStatus::kOk);
    EXPECT_EQ(sink.bytes, whole) << "step " << step;
  }
}

TEST(LzssEncode, FailedReadIsReported) {
  Bytes data = test::MixedData(100000, 10);
  TrickleSource source(data, 1000, 50000);
  MemorySink sink;
  EXPECT_EQ(LzssEncode(source, sink).status, StreamStatus::kReadFailed);
}

TEST(LzssEncode, LeadingSpacesAreTakenFromTheInitialRing) {
  Bytes data = Text(std::string(18, ' ') + "x");
  Bytes stream = Encode(data);
  EXPECT_EQ(stream.size(), 1u + 2u + 1u);
  EXPECT_EQ(Decode(stream), data);
}

}  // namespace
}  // namespace installer::formats
