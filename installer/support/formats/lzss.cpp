#include "installer/support/formats/lzss.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace installer::formats {
namespace {

constexpr std::size_t kHistory = kLzssRingSize;
constexpr unsigned kRingMask = kLzssRingSize - 1;
constexpr std::uint8_t kSpace = 0x20;
// A group is one flag byte and at most eight two-byte references.
constexpr std::size_t kMaxGroupInput = 1 + 8 * 2;
constexpr std::size_t kMaxGroupOutput = 8 * kLzssMaxMatch;

// The decoder keeps its output in a linear buffer preceded by the last 4096 bytes written (spaces
// at the start). The ring byte at index i is then the byte d positions back, where d is the
// distance from i up to the write index (4096 when i is the write index itself), so a reference
// becomes a copy from d bytes back, exactly as the ring would give it.
class Decoder {
 public:
  Decoder(ByteSource& source, ByteSink& sink)
      : source_(source), sink_(sink), in_(new std::uint8_t[kInSize]), out_(new std::uint8_t[kOutSize]) {
    // Only the history is read before it is written; the ring starts out as spaces. Filling just
    // that keeps a small file from paying for the whole buffer.
    std::memset(out_.get(), kSpace, kHistory);
  }

  StreamStatus Run();

 private:
  static constexpr std::size_t kInBlock = std::size_t{1} << 16;
  static constexpr std::size_t kInSize = kInBlock + kMaxGroupInput;
  static constexpr std::size_t kOutChunk = std::size_t{1} << 17;
  static constexpr std::size_t kOutSize = kHistory + kOutChunk + kMaxGroupOutput + kLzssMaxMatch;

  // Makes at least kMaxGroupInput bytes available unless the input ends first.
  void Refill();
  std::uint8_t* DecodeFullGroup(std::uint8_t* op);
  // Decodes what is left once fewer bytes than a full group remain at the end of the input.
  void DecodeLastGroups(std::uint8_t*& op);

  ByteSource& source_;
  ByteSink& sink_;
  std::unique_ptr<std::uint8_t[]> in_;
  std::unique_ptr<std::uint8_t[]> out_;
  std::size_t inPos_ = 0;
  std::size_t inEnd_ = 0;
  bool atEnd_ = false;
  bool readFailed_ = false;
  unsigned writeIndex_ = kLzssFirstWriteIndex;
};

void Decoder::Refill() {
  if (atEnd_ || inEnd_ - inPos_ >= kMaxGroupInput) return;
  std::memmove(in_.get(), in_.get() + inPos_, inEnd_ - inPos_);
  inEnd_ -= inPos_;
  inPos_ = 0;
  while (inEnd_ < kMaxGroupInput) {
    std::ptrdiff_t n = source_.Read(in_.get() + inEnd_, kInSize - inEnd_);
    if (n <= 0) {
      readFailed_ = n < 0;
      atEnd_ = true;
      return;
    }
    inEnd_ += static_cast<std::size_t>(n);
  }
}

inline std::uint8_t* CopyReference(std::uint8_t* op, unsigned b0, unsigned b1, unsigned& write_index) {
  unsigned source_index = b0 | ((b1 & 0xF0u) << 4);
  unsigned length = (b1 & 0x0Fu) + kLzssMinMatch;
  unsigned distance = (write_index - source_index) & kRingMask;
  if (distance == 0) distance = kLzssRingSize;
  const std::uint8_t* from = op - distance;
  if (distance >= kLzssMaxMatch) {
    std::memcpy(op, from, kLzssMaxMatch);  // the buffer has room behind op for the excess
  } else {
    for (unsigned i = 0; i < length; ++i) op[i] = from[i];
  }
  write_index += length;
  return op + length;
}

std::uint8_t* Decoder::DecodeFullGroup(std::uint8_t* op) {
  const std::uint8_t* ip = in_.get() + inPos_;
  unsigned flags = *ip++;
  if (flags == 0xFF) {
    std::memcpy(op, ip, 8);
    ip += 8;
    op += 8;
    writeIndex_ += 8;
  } else {
    for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
      if (flags & 1u) {
        *op++ = *ip++;
        ++writeIndex_;
      } else {
        op = CopyReference(op, ip[0], ip[1], writeIndex_);
        ip += 2;
      }
    }
  }
  inPos_ = static_cast<std::size_t>(ip - in_.get());
  return op;
}

void Decoder::DecodeLastGroups(std::uint8_t*& op) {
  while (inPos_ < inEnd_) {
    unsigned flags = in_[inPos_++];
    for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
      if (flags & 1u) {
        if (inPos_ >= inEnd_) return;
        *op++ = in_[inPos_++];
        ++writeIndex_;
      } else {
        if (inEnd_ - inPos_ < 2) return;
        op = CopyReference(op, in_[inPos_], in_[inPos_ + 1], writeIndex_);
        inPos_ += 2;
      }
    }
  }
}

StreamStatus Decoder::Run() {
  std::uint8_t* const base = out_.get() + kHistory;
  std::uint8_t* op = base;
  for (;;) {
    if (static_cast<std::size_t>(op - base) >= kOutChunk) {
      if (!sink_.Write(base, static_cast<std::size_t>(op - base))) return StreamStatus::kWriteFailed;
      std::memmove(out_.get(), op - kHistory, kHistory);
      op = base;
    }
    Refill();
    if (inEnd_ - inPos_ >= kMaxGroupInput) {
      op = DecodeFullGroup(op);
      continue;
    }
    DecodeLastGroups(op);
    break;
  }
  if (op != base && !sink_.Write(base, static_cast<std::size_t>(op - base))) {
    return StreamStatus::kWriteFailed;
  }
  return readFailed_ ? StreamStatus::kReadFailed : StreamStatus::kOk;
}

// The encoder sees the data as if 4096 spaces stood before it (the ring's initial content), so a
// match found d bytes back is the ring index (4078 + offset - d) mod 4096.
//
// Every position is put into a binary search tree of the strings (their first 18 bytes) that
// start at the last 4096 positions, one tree per hash of the first three bytes. The new position
// becomes the root, and the walk down from the old root splits the tree into the strings below
// and above it; the longest common prefix with any string in the window lies on that path, so
// each position learns its longest match exactly. A node's children are always older than the
// node, so the first node found outside the window ends the walk.
class MatchFinder {
 public:
  // `positions` bounds how many positions will ever be inserted, so that a small input gets a
  // small hash table; beyond the window it stops growing.
  explicit MatchFinder(std::uint64_t positions)
      : buckets_(TableSize(positions)), hashShift_(32 - std::countr_zero(buckets_)) {
    std::fill_n(head_.begin(), buckets_, kNone);
  }

  struct Match {
    unsigned length = 0;
    unsigned distance = 0;
  };

  // Inserts the string at `cur` (`limit` >= kLzssMinMatch bytes of it exist, at most 18 count) and
  // returns the longest match among the strings inserted at most 4096 positions before it, the
  // nearest of them when several are as long. `window` holds the bytes from position `base` on,
  // at least from 4096 positions before `cur`, and 24 bytes past `cur` can be read.
  inline Match Insert(const std::uint8_t* window, std::uint64_t base, std::uint64_t cur,
                      unsigned limit);

 private:
  // Positions are kept as 16-bit offsets from origin_, which moves up every few windows, so that
  // the tables (24 KB) stay in the first-level cache beside the window. kNone lies more than a
  // window above any offset, so it reads as a string out of reach.
  using Position = std::uint16_t;
  static constexpr Position kNone = 0xFFFF;
  static constexpr std::uint64_t kRebaseAt = std::uint64_t{1} << 15;
  // A node's slot is its position modulo the window, so the new position takes the slot of the
  // one exactly 4096 back, the oldest in the window; the walk handles that one specially.
  static constexpr std::size_t kSlots = kHistory;
  static constexpr std::size_t kSmaller = 0;
  static constexpr std::size_t kLarger = 1;
  // A walk longer than this cuts the tree below; only contrived data come near it.
  static constexpr unsigned kMaxWalk = 256;

  static std::size_t TableSize(std::uint64_t positions) {
    std::uint64_t wanted = std::max<std::uint64_t>(positions, 64);
    return std::bit_ceil(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, kSlots)));
  }
  static std::size_t Node(std::uint64_t pos) {
    return 2 * (static_cast<std::size_t>(pos) & (kSlots - 1));
  }
  std::size_t Hash(const std::uint8_t* p) const {
    std::uint32_t v = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    return (v * 2654435761u) >> hashShift_;
  }
  // Moves origin_ up to a window before `cur`; entries from before it become kNone.
  void Rebase(std::uint64_t cur);

  std::size_t buckets_;
  int hashShift_;
  std::uint64_t origin_ = 0;
  // Per hash of the first three bytes: the newest string, the root of its tree.
  std::array<Position, kSlots> head_;
  // Per node, side by side: the subtree of strings below it and the one above it. A node's
  // children are written when it is inserted, before they are read, so they start unfilled.
  std::array<Position, 2 * kSlots> child_;
};

void MatchFinder::Rebase(std::uint64_t cur) {
  // A whole number of windows, so that a position keeps its slot.
  const unsigned shift =
      static_cast<unsigned>((cur - kHistory - origin_) & ~std::uint64_t{kSlots - 1});
  auto move = [shift](Position& entry) {
    entry = entry == kNone || entry < shift ? kNone : static_cast<Position>(entry - shift);
  };
  std::for_each_n(head_.begin(), buckets_, move);
  std::for_each(child_.begin(), child_.end(), move);
  origin_ += shift;
}

// How many bytes from the start `p` and `q` share, at most `limit`, given that the first `known`
// are equal. Reads up to 7 bytes past `limit`.
inline unsigned CommonPrefix(const std::uint8_t* p, const std::uint8_t* q, unsigned known,
                             unsigned limit) {
  unsigned n = known;
  if constexpr (std::endian::native != std::endian::little) {
    while (n < limit && p[n] == q[n]) ++n;
    return n;
  }
  while (n < limit) {
    std::uint64_t x, y;
    std::memcpy(&x, p + n, 8);
    std::memcpy(&y, q + n, 8);
    if (std::uint64_t diff = x ^ y; diff != 0) {
      n += static_cast<unsigned>(std::countr_zero(diff)) / 8;
      break;
    }
    n += 8;
  }
  return std::min(n, limit);
}

inline MatchFinder::Match MatchFinder::Insert(const std::uint8_t* window, std::uint64_t base,
                                              std::uint64_t cur, unsigned limit) {
  const std::uint8_t* p = window + (cur - base);
  if (cur - origin_ >= kRebaseAt) Rebase(cur);
  const unsigned cur16 = static_cast<unsigned>(cur - origin_);
  const std::uint8_t* const origin_bytes = window + (origin_ - base);
  Position* const child = child_.data();
  Position& root = head_[Hash(p)];
  unsigned cand = root;
  root = static_cast<Position>(cur16);
  // Where the next string found below (above) the new one is to hang, and how many bytes the
  // new string shares with the strings already placed on that side.
  Position* below = child + Node(cur) + kSmaller;
  Position* above = child + Node(cur) + kLarger;
  unsigned below_length = 0;
  unsigned above_length = 0;
  Match best;
  for (unsigned walk = 0;; ++walk) {
    // Wraps to a large number for kNone.
    const unsigned distance = cur16 - cand;
    if (distance >= kHistory || walk == kMaxWalk) [[unlikely]] {
      // The string exactly a window back still counts; it shares its slot with the new one, and
      // all below it has left the window.
      if (distance == kHistory && walk != kMaxWalk) {
        unsigned length = CommonPrefix(p, origin_bytes + cand, std::min(below_length, above_length),
                                       limit);
        if (length > best.length) best = {length, distance};
      }
      *below = kNone;
      *above = kNone;
      break;
    }
    const std::uint8_t* q = origin_bytes + cand;
    // Both sides bound the candidate, so it shares at least the shorter of their prefixes.
    const unsigned length = CommonPrefix(p, q, std::min(below_length, above_length), limit);
    if (length > best.length) best = {length, distance};
    Position* const children = child + Node(cand);
    if (length == limit) [[unlikely]] {
      // The same string as far as it counts: the new position takes the old one's place.
      *below = children[kSmaller];
      *above = children[kLarger];
      break;
    }
    if (q[length] < p[length]) {
      *below = static_cast<Position>(cand);
      below = children + kLarger;
      cand = *below;
      below_length = length;
    } else {
      *above = static_cast<Position>(cand);
      above = children + kSmaller;
      cand = *above;
      above_length = length;
    }
  }
  if (best.length < kLzssMinMatch) best = {};
  return best;
}

// Chooses literals and match lengths block by block so that the block takes the fewest bits;
// since any length up to the longest match is available at its distance, this is the optimal
// parse of the block.
class Encoder {
 public:
  Encoder(ByteSource& source, ByteSink& sink)
      : source_(source), sink_(sink), bufSize_(kHistory + kFirstRead + kSlack),
        buf_(new std::uint8_t[bufSize_]) {
    std::memset(buf_.get(), kSpace, kHistory);
  }

  LzssEncodeResult Run();

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 18;
  // The bytes after a block that its last matches may run into.
  static constexpr std::size_t kLookahead = kLzssMaxMatch;
  // The buffer grows from this size as the input proves longer. Its bytes are left unfilled until
  // read into, so the pages a small file does not reach are never touched.
  static constexpr std::size_t kFirstRead = std::size_t{1} << 16;
  static constexpr std::size_t kSlack = 32;
  static constexpr unsigned kLiteralBits = 9;
  static constexpr unsigned kReferenceBits = 17;

  unsigned Limit(std::uint64_t pos) const {
    return static_cast<unsigned>(std::min<std::uint64_t>(kLzssMaxMatch, filled_ - pos));
  }
  // Reads until `target` positions are in the buffer or the input ends.
  bool Fill(std::uint64_t target);
  void StartMatchFinder();
  void ParseBlock(std::uint64_t start, std::uint64_t end);
  void EmitLiteral(std::uint8_t byte);
  void EmitReference(std::uint64_t pos, unsigned length, unsigned distance);
  void OpenItem(bool literal);
  bool WriteOutput(std::size_t count);
  // Drops what lies more than a window before `pos` from the buffer.
  void Slide(std::uint64_t pos);

  ByteSource& source_;
  ByteSink& sink_;
  void Grow(std::size_t size);

  std::size_t bufSize_;
  std::unique_ptr<std::uint8_t[]> buf_;
  std::uint64_t base_ = 0;           // position of buf_[0]; the data begin at position kHistory
  std::uint64_t filled_ = kHistory;  // end of the data read so far
  bool inputEnded_ = false;
  std::optional<MatchFinder> finder_;
  // Per position of a block: the longest match, then the length chosen there.
  std::vector<std::uint8_t> length_;
  std::vector<std::uint16_t> distance_;
  std::vector<std::uint8_t> out_;
  std::size_t flagPos_ = 0;
  unsigned flagBit_ = 8;
};

bool Encoder::Fill(std::uint64_t target) {
  while (!inputEnded_ && filled_ < target) {
    std::size_t used = static_cast<std::size_t>(filled_ - base_);
    if (used + kSlack == bufSize_) {
      std::size_t wanted = static_cast<std::size_t>(target - base_);
      Grow(std::min(wanted, 2 * used) + kSlack);
    }
    std::size_t room = std::min<std::size_t>(bufSize_ - kSlack - used,
                                             static_cast<std::size_t>(target - filled_));
    std::ptrdiff_t n = source_.Read(buf_.get() + used, room);
    if (n < 0) return false;
    if (n == 0) inputEnded_ = true;
    filled_ += static_cast<std::uint64_t>(n);
  }
  // A comparison may read a few bytes past the data (without using them).
  std::memset(buf_.get() + (filled_ - base_), kSpace, kSlack);
  return true;
}

void Encoder::Grow(std::size_t size) {
  std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[size]);
  std::memcpy(grown.get(), buf_.get(), static_cast<std::size_t>(filled_ - base_));
  buf_ = std::move(grown);
  bufSize_ = size;
}

void Encoder::StartMatchFinder() {
  // Strings that begin in the ring's initial spaces reach into the data only from the last 17 of
  // them; every earlier one is 18 spaces, as is the first of these, which is nearer.
  std::uint64_t first = kHistory - kLzssMaxMatch;
  finder_.emplace(inputEnded_ ? filled_ - first : std::uint64_t{2 * kHistory});
  for (std::uint64_t pos = first; pos < kHistory; ++pos) {
    if (Limit(pos) >= kLzssMinMatch) finder_->Insert(buf_.get(), base_, pos, Limit(pos));
  }
}

void Encoder::OpenItem(bool literal) {
  if (flagBit_ == 8) {
    flagPos_ = out_.size();
    out_.push_back(0);
    flagBit_ = 0;
  }
  if (literal) out_[flagPos_] = static_cast<std::uint8_t>(out_[flagPos_] | (1u << flagBit_));
  ++flagBit_;
}

void Encoder::EmitLiteral(std::uint8_t byte) {
  OpenItem(true);
  out_.push_back(byte);
}

void Encoder::EmitReference(std::uint64_t pos, unsigned length, unsigned distance) {
  OpenItem(false);
  std::uint64_t offset = pos - kHistory;
  unsigned index = static_cast<unsigned>((kLzssFirstWriteIndex + offset - distance) & kRingMask);
  out_.push_back(static_cast<std::uint8_t>(index & 0xFF));
  out_.push_back(static_cast<std::uint8_t>(((index >> 4) & 0xF0) | (length - kLzssMinMatch)));
}

void Encoder::ParseBlock(std::uint64_t start, std::uint64_t end) {
  const std::size_t n = static_cast<std::size_t>(end - start);
  length_.resize(n);
  distance_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t cur = start + i;
    unsigned limit = Limit(cur);
    MatchFinder::Match m;
    if (limit >= kLzssMinMatch) m = finder_->Insert(buf_.get(), base_, cur, limit);
    // A match may run past the block's end; the block uses the part inside it.
    length_[i] = static_cast<std::uint8_t>(std::min<std::size_t>(m.length, n - i));
    distance_[i] = static_cast<std::uint16_t>(m.distance);
  }
  // The bits from each position to the block's end; a choice looks at most 18 positions ahead.
  constexpr std::size_t kCostRing = 32;
  static_assert(kCostRing > kLzssMaxMatch);
  std::array<std::uint32_t, kCostRing> cost{};
  auto cost_at = [&cost](std::size_t pos) -> std::uint32_t& { return cost[pos % kCostRing]; };
  cost_at(n) = 0;
  for (std::size_t i = n; i-- > 0;) {
    std::uint32_t best = cost_at(i + 1) + kLiteralBits;
    std::uint8_t choice = 0;
    const unsigned longest = length_[i];
    for (unsigned len = kLzssMinMatch; len <= longest; ++len) {
      std::uint32_t c = cost_at(i + len) + kReferenceBits;
      if (c <= best) {
        best = c;
        choice = static_cast<std::uint8_t>(len);
      }
    }
    cost_at(i) = best;
    length_[i] = choice;
  }
  out_.reserve(out_.size() + n + n / 8 + 16);
  for (std::size_t i = 0; i < n;) {
    if (length_[i] == 0) {
      EmitLiteral(buf_[static_cast<std::size_t>(start + i - base_)]);
      ++i;
    } else {
      EmitReference(start + i, length_[i], distance_[i]);
      i += length_[i];
    }
  }
}

bool Encoder::WriteOutput(std::size_t count) {
  if (count == 0) return true;
  if (!sink_.Write(out_.data(), count)) return false;
  out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(count));
  flagPos_ -= std::min(flagPos_, count);
  return true;
}

void Encoder::Slide(std::uint64_t pos) {
  std::uint64_t keep_from = pos - kHistory;
  std::size_t drop = static_cast<std::size_t>(keep_from - base_);
  std::memmove(buf_.get(), buf_.get() + drop, static_cast<std::size_t>(filled_ - keep_from));
  base_ = keep_from;
}

LzssEncodeResult Encoder::Run() {
  LzssEncodeResult result;
  for (std::uint64_t start = kHistory;;) {
    if (!Fill(start + kBlock + kLookahead)) {
      result.status = StreamStatus::kReadFailed;
      return result;
    }
    std::uint64_t end = std::min<std::uint64_t>(start + kBlock, filled_);
    if (end == start) break;
    if (!finder_) StartMatchFinder();
    ParseBlock(start, end);
    result.inputSize += end - start;
    // Everything before the open group is final.
    if (!WriteOutput(flagBit_ == 8 ? out_.size() : flagPos_)) {
      result.status = StreamStatus::kWriteFailed;
      return result;
    }
    Slide(end);
    start = end;
  }
  if (!WriteOutput(out_.size())) result.status = StreamStatus::kWriteFailed;
  return result;
}

}  // namespace

StreamStatus LzssDecode(ByteSource& source, ByteSink& sink) {
  Decoder decoder(source, sink);
  return decoder.Run();
}

LzssEncodeResult LzssEncode(ByteSource& source, ByteSink& sink) {
  auto encoder = std::make_unique<Encoder>(source, sink);
  return encoder->Run();
}

}  // namespace installer::formats
