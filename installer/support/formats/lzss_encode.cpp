// The LZSS encoder: the match finder gives every position its longest match, and a parse per block
// of 256 KB chooses literals and match lengths so that the block takes the fewest bits. Since any
// length up to the longest match is available at its distance and every reference costs the same,
// this is the optimal parse of the block. Blocks can be searched on several threads at once: each
// block's finder starts from the window before it, which gives the same matches as one finder
// going through the whole input (see lzss_match_finder.h), so the output does not depend on the
// number of threads.
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "installer/support/formats/lzss.h"
#include "installer/support/formats/lzss_match_finder.h"

namespace installer::formats {
namespace {

using lzss_detail::MatchFinder;

constexpr std::size_t kHistory = kLzssRingSize;
constexpr unsigned kRingMask = kLzssRingSize - 1;
constexpr std::uint8_t kSpace = 0x20;
constexpr std::size_t kBlock = std::size_t{1} << 18;
// The bytes after a block that its last matches may run into.
constexpr std::size_t kLookahead = kLzssMaxMatch;
// The first position put into a finder: strings that begin in the ring's initial spaces reach into
// the data only from the last 17 of them; every earlier one is 18 spaces, as is the first of
// these, which is nearer.
constexpr std::uint64_t kFirstString = kHistory - kLzssMaxMatch;
constexpr unsigned kLiteralBits = 9;
constexpr unsigned kReferenceBits = 17;

// The input seen by the finders: bytes from position `base` up to `filled`, with 32 readable bytes
// after them.
struct Window {
  const std::uint8_t* bytes;
  std::uint64_t base;
  std::uint64_t filled;

  unsigned Limit(std::uint64_t pos) const {
    return static_cast<unsigned>(std::min<std::uint64_t>(kLzssMaxMatch, filled - pos));
  }
  std::uint8_t At(std::uint64_t pos) const { return bytes[pos - base]; }
};

// One block: per position the longest match the finder reports, then the length that the parse
// chooses there (0 for a literal). The tables live in the encoder's TableMemory.
struct Block {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint8_t* length = nullptr;
  std::uint16_t* distance = nullptr;
  // The finder that searched the block.
  std::optional<MatchFinder> finder;

  std::size_t size() const { return static_cast<std::size_t>(end - start); }
};

// Memory for a large input's buffer, tables and output, in one mapping that asks for huge pages:
// a page fault costs more here than filling its page, and a block would touch about 450 pages.
class LargeMemory {
 public:
  LargeMemory() = default;
  LargeMemory(const LargeMemory&) = delete;
  LargeMemory& operator=(const LargeMemory&) = delete;
  ~LargeMemory() { Unmap(); }

  // Maps at least `bytes` bytes in place of what was mapped before. Throws std::bad_alloc.
  std::uint8_t* Map(std::size_t bytes);

 private:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  void Unmap() {
    if (mapping_) ::munmap(mapping_, mappingSize_);
    mapping_ = nullptr;
  }

  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
};

std::uint8_t* LargeMemory::Map(std::size_t bytes) {
  // Whole huge pages at a huge page's boundary, which is what the kernel can back with them.
  const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* mapping = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  Unmap();
  mapping_ = mapping;
  mappingSize_ = size + kHugePage;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(mapping);
  std::uint8_t* data = static_cast<std::uint8_t*>(mapping) + (kHugePage - at % kHugePage) % kHugePage;
  ::madvise(data, size, MADV_HUGEPAGE);  // only a wish: small pages serve as well, more slowly
  return data;
}

// Puts the strings at [from, to) into the finder without asking for their matches.
void Feed(MatchFinder& finder, const Window& window, std::uint64_t from, std::uint64_t to) {
  for (std::uint64_t pos = from; pos < to; ++pos) {
    const unsigned limit = window.Limit(pos);
    if (limit >= kLzssMinMatch) finder.Insert(window.bytes, window.base, pos, limit);
  }
}

void FindMatches(MatchFinder& finder, const Window& window, Block& block) {
  const std::size_t n = block.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t cur = block.start + i;
    const unsigned limit = window.Limit(cur);
    MatchFinder::Match m;
    if (limit >= kLzssMinMatch) m = finder.Insert(window.bytes, window.base, cur, limit);
    // A match may run past the block's end; the block uses the part inside it.
    block.length[i] = static_cast<std::uint8_t>(std::min<std::size_t>(m.length, n - i));
    block.distance[i] = static_cast<std::uint16_t>(m.distance);
  }
}

// The fewest bits from each position to the block's end, from the end backwards. Of equally cheap
// choices a reference wins over a literal and a longer reference over a shorter one.
void ChooseLengths(Block& block) {
  const std::size_t n = block.size();
  // The costs of the next positions, each stored twice so that the 18 after any position lie side
  // by side.
  constexpr std::size_t kRing = 32;
  static_assert(kRing > kLzssMaxMatch);
  std::array<std::uint32_t, 2 * kRing> cost{};
  for (std::size_t i = n; i-- > 0;) {
    const std::size_t at = i % kRing;
    const std::uint32_t* ahead = &cost[at];  // ahead[k]: the cost from position i + k
    // Positions from the block's end on cost nothing; their entries are still the initial zeros.
    std::uint32_t best = ahead[1] + kLiteralBits;
    std::uint8_t choice = 0;
    const unsigned longest = block.length[i];
    for (unsigned len = kLzssMinMatch; len <= longest; ++len) {
      const std::uint32_t c = ahead[len] + kReferenceBits;
      if (c <= best) {
        best = c;
        choice = static_cast<std::uint8_t>(len);
      }
    }
    cost[at] = best;
    cost[at + kRing] = best;
    block.length[i] = choice;
  }
}

// A fresh finder for the block that starts at `start`, holding the strings of the window before it.
MatchFinder StartFinder(const Window& window, std::uint64_t start, std::uint64_t positions) {
  MatchFinder finder(positions);
  Feed(finder, window, start == kHistory ? kFirstString : start - kHistory, start);
  return finder;
}

// The flag bytes and items of the stream, kept until written.
class StreamWriter {
 public:
  // Memory for the stream that holds all a round of blocks can give; otherwise the writer keeps
  // its own.
  void Provide(std::uint8_t* memory, std::size_t capacity) {
    if (size_ != 0) std::memcpy(memory, out_, size_);
    out_ = memory;
    capacity_ = capacity;
  }
  void Emit(const Block& block, const Window& window);
  // Writes everything but the group still open.
  bool WriteFinished(ByteSink& sink) { return Write(sink, flagBit_ == 8 ? size_ : flagPos_); }
  bool WriteAll(ByteSink& sink) { return Write(sink, size_); }

 private:
  bool Write(ByteSink& sink, std::size_t count);

  std::vector<std::uint8_t> own_;
  std::uint8_t* out_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t flagPos_ = 0;
  unsigned flagBit_ = 8;
};

void StreamWriter::Emit(const Block& block, const Window& window) {
  const std::size_t n = block.size();
  // At most nine bits per input byte, and the group left open before.
  const std::size_t room = size_ + n + n / 8 + 2;
  if (capacity_ < room) {
    own_.resize(room);
    if (size_ != 0) std::memmove(own_.data(), out_, size_);
    out_ = own_.data();
    capacity_ = room;
  }
  std::uint8_t* out = out_;
  std::size_t size = size_;
  std::size_t flag_pos = flagPos_;
  unsigned flag_bit = flagBit_;
  for (std::size_t i = 0; i < n;) {
    if (flag_bit == 8) {
      flag_pos = size++;
      out[flag_pos] = 0;
      flag_bit = 0;
    }
    const unsigned length = block.length[i];
    const std::uint64_t pos = block.start + i;
    if (length == 0) {
      out[flag_pos] = static_cast<std::uint8_t>(out[flag_pos] | (1u << flag_bit));
      out[size++] = window.At(pos);
      ++i;
    } else {
      const std::uint64_t offset = pos - kHistory;
      const unsigned index =
          static_cast<unsigned>((kLzssFirstWriteIndex + offset - block.distance[i]) & kRingMask);
      out[size++] = static_cast<std::uint8_t>(index & 0xFF);
      out[size++] = static_cast<std::uint8_t>(((index >> 4) & 0xF0) | (length - kLzssMinMatch));
      i += length;
    }
    ++flag_bit;
  }
  size_ = size;
  flagPos_ = flag_pos;
  flagBit_ = flag_bit;
}

bool StreamWriter::Write(ByteSink& sink, std::size_t count) {
  if (count == 0) return true;
  if (!sink.Write(out_, count)) return false;
  std::memmove(out_, out_ + count, size_ - count);
  size_ -= count;
  flagPos_ -= std::min(flagPos_, count);
  return true;
}

class Encoder {
 public:
  Encoder(ByteSource& source, ByteSink& sink, unsigned threads)
      : source_(source), sink_(sink), threads_(std::max(threads, 1u)),
        bufSize_(kHistory + kFirstRead + kSlack), firstBuf_(new std::uint8_t[bufSize_]),
        buf_(firstBuf_.get()) {
    std::memset(buf_, kSpace, kHistory);
  }

  LzssEncodeResult Run();

 private:
  // A small input lives in a buffer of this size, its bytes left unfilled until read into, so the
  // pages a small file does not reach are never touched. A longer one moves to LargeMemory.
  static constexpr std::size_t kFirstRead = std::size_t{1} << 16;
  static constexpr std::size_t kSlack = 32;

  Window CurrentWindow() const { return {buf_, base_, filled_}; }
  std::uint64_t FinderPositions() const {
    return inputEnded_ ? filled_ - kFirstString : std::uint64_t{2 * kHistory};
  }
  // Reads until `target` positions are in the buffer or the input ends.
  bool Fill(std::uint64_t target);
  // Moves to memory that holds a whole round of blocks, their tables and their stream.
  void GoLarge();
  std::uint8_t* Tables(std::size_t bytes);
  // Drops what lies more than a window before `pos` from the buffer.
  void Slide(std::uint64_t pos);
  // Finds the matches of the first `count` blocks and parses them, each on its own thread.
  void ParseRound(std::size_t count);

  ByteSource& source_;
  ByteSink& sink_;
  unsigned threads_;
  std::size_t bufSize_;
  std::unique_ptr<std::uint8_t[]> firstBuf_;
  std::uint8_t* buf_;
  LargeMemory large_;
  std::uint8_t* largeTables_ = nullptr;
  std::unique_ptr<std::uint8_t[]> smallTables_;
  std::uint64_t base_ = 0;           // position of buf_[0]; the data begin at position kHistory
  std::uint64_t filled_ = kHistory;  // end of the data read so far
  bool inputEnded_ = false;
  // The finder after the last block, as one finder going through the whole input would be.
  std::optional<MatchFinder> finder_;
  std::vector<Block> blocks_;
  StreamWriter writer_;
};

bool Encoder::Fill(std::uint64_t target) {
  while (!inputEnded_ && filled_ < target) {
    std::size_t used = static_cast<std::size_t>(filled_ - base_);
    if (used + kSlack == bufSize_) GoLarge();
    std::size_t room = std::min<std::size_t>(bufSize_ - kSlack - used,
                                             static_cast<std::size_t>(target - filled_));
    std::ptrdiff_t n = source_.Read(buf_ + used, room);
    if (n < 0) return false;
    if (n == 0) inputEnded_ = true;
    filled_ += static_cast<std::uint64_t>(n);
  }
  // A comparison may read a few bytes past the data (without using them).
  std::memset(buf_ + (filled_ - base_), kSpace, kSlack);
  return true;
}

void Encoder::GoLarge() {
  const std::size_t buffer = (kHistory + threads_ * kBlock + kLookahead + kSlack + 63) / 64 * 64;
  const std::size_t tables = threads_ * 3 * kBlock;
  const std::size_t stream = threads_ * (kBlock + kBlock / 8 + 2) + 64;
  std::uint8_t* memory = large_.Map(buffer + tables + stream);
  std::memcpy(memory, buf_, static_cast<std::size_t>(filled_ - base_));
  buf_ = memory;
  bufSize_ = buffer;
  firstBuf_.reset();
  largeTables_ = memory + buffer;
  writer_.Provide(memory + buffer + tables, stream);
}

std::uint8_t* Encoder::Tables(std::size_t bytes) {
  if (largeTables_) return largeTables_;
  smallTables_.reset(new std::uint8_t[bytes]);
  return smallTables_.get();
}

void Encoder::Slide(std::uint64_t pos) {
  std::uint64_t keep_from = pos - kHistory;
  std::size_t drop = static_cast<std::size_t>(keep_from - base_);
  std::memmove(buf_, buf_ + drop, static_cast<std::size_t>(filled_ - keep_from));
  base_ = keep_from;
}

void Encoder::ParseRound(std::size_t count) {
  const Window window = CurrentWindow();
  const std::uint64_t positions = FinderPositions();
  std::vector<std::exception_ptr> failure(count);
  // The first block goes on with the finder of the block before it; the others start from the
  // window before them.
  auto parse = [&](std::size_t b) {
    try {
      Block& block = blocks_[b];
      if (b == 0 && finder_) {
        block.finder = std::move(finder_);
      } else {
        block.finder.emplace(StartFinder(window, block.start, positions));
      }
      FindMatches(*block.finder, window, block);
      ChooseLengths(block);
    } catch (...) {
      failure[b] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (std::size_t b = 1; b < count; ++b) {
    try {
      helpers.emplace_back(parse, b);
    } catch (const std::system_error&) {
      parse(b);  // no thread to be had: this one does the block itself
    }
  }
  parse(0);
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& f : failure) {
    if (f) std::rethrow_exception(f);
  }
  finder_ = std::move(blocks_[count - 1].finder);
}

LzssEncodeResult Encoder::Run() {
  LzssEncodeResult result;
  for (std::uint64_t start = kHistory;;) {
    if (!Fill(start + threads_ * kBlock + kLookahead)) {
      result.status = StreamStatus::kReadFailed;
      return result;
    }
    const std::uint64_t end = std::min<std::uint64_t>(start + threads_ * kBlock, filled_);
    if (end == start) break;
    const std::size_t count = static_cast<std::size_t>((end - start + kBlock - 1) / kBlock);
    if (blocks_.size() < count) blocks_.resize(count);
    // Per block its distances, then its lengths.
    const std::size_t stride = 3 * std::min<std::size_t>(kBlock, end - start);
    std::uint8_t* tables = Tables(count * stride);
    for (std::size_t b = 0; b < count; ++b) {
      blocks_[b].start = start + b * kBlock;
      blocks_[b].end = std::min<std::uint64_t>(blocks_[b].start + kBlock, end);
      blocks_[b].distance = reinterpret_cast<std::uint16_t*>(tables + b * stride);
      blocks_[b].length = tables + b * stride + 2 * (stride / 3);
    }
    ParseRound(count);
    const Window window = CurrentWindow();
    for (std::size_t b = 0; b < count; ++b) writer_.Emit(blocks_[b], window);
    result.inputSize += end - start;
    if (!writer_.WriteFinished(sink_)) {
      result.status = StreamStatus::kWriteFailed;
      return result;
    }
    Slide(end);
    start = end;
  }
  if (!writer_.WriteAll(sink_)) result.status = StreamStatus::kWriteFailed;
  return result;
}

}  // namespace

LzssEncodeResult LzssEncode(ByteSource& source, ByteSink& sink, unsigned threads) {
  auto encoder = std::make_unique<Encoder>(source, sink, threads);
  return encoder->Run();
}

}  // namespace installer::formats
