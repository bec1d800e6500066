#include "installer/support/formats/lzss.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace varnholt::formats {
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
      : source_(source), sink_(sink), in_(kInBlock + kMaxGroupInput), out_(kOutSize, kSpace) {}

  StreamStatus Run();

 private:
  static constexpr std::size_t kInBlock = std::size_t{1} << 16;
  static constexpr std::size_t kOutChunk = std::size_t{1} << 17;
  static constexpr std::size_t kOutSize = kHistory + kOutChunk + kMaxGroupOutput + kLzssMaxMatch;

  // Makes at least kMaxGroupInput bytes available unless the input ends first.
  void Refill();
  std::uint8_t* DecodeFullGroup(std::uint8_t* op);
  // Decodes what is left once fewer bytes than a full group remain at the end of the input.
  void DecodeLastGroups(std::uint8_t*& op);

  ByteSource& source_;
  ByteSink& sink_;
  std::vector<std::uint8_t> in_;
  std::vector<std::uint8_t> out_;
  std::size_t in_pos_ = 0;
  std::size_t in_end_ = 0;
  bool at_end_ = false;
  bool read_failed_ = false;
  unsigned write_index_ = kLzssFirstWriteIndex;
};

void Decoder::Refill() {
  if (at_end_ || in_end_ - in_pos_ >= kMaxGroupInput) return;
  std::memmove(in_.data(), in_.data() + in_pos_, in_end_ - in_pos_);
  in_end_ -= in_pos_;
  in_pos_ = 0;
  while (in_end_ < kMaxGroupInput) {
    std::ptrdiff_t n = source_.Read(in_.data() + in_end_, in_.size() - in_end_);
    if (n <= 0) {
      read_failed_ = n < 0;
      at_end_ = true;
      return;
    }
    in_end_ += static_cast<std::size_t>(n);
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
  const std::uint8_t* ip = in_.data() + in_pos_;
  unsigned flags = *ip++;
  if (flags == 0xFF) {
    std::memcpy(op, ip, 8);
    ip += 8;
    op += 8;
    write_index_ += 8;
  } else {
    for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
      if (flags & 1u) {
        *op++ = *ip++;
        ++write_index_;
      } else {
        op = CopyReference(op, ip[0], ip[1], write_index_);
        ip += 2;
      }
    }
  }
  in_pos_ = static_cast<std::size_t>(ip - in_.data());
  return op;
}

void Decoder::DecodeLastGroups(std::uint8_t*& op) {
  while (in_pos_ < in_end_) {
    unsigned flags = in_[in_pos_++];
    for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
      if (flags & 1u) {
        if (in_pos_ >= in_end_) return;
        *op++ = in_[in_pos_++];
        ++write_index_;
      } else {
        if (in_end_ - in_pos_ < 2) return;
        op = CopyReference(op, in_[in_pos_], in_[in_pos_ + 1], write_index_);
        in_pos_ += 2;
      }
    }
  }
}

StreamStatus Decoder::Run() {
  std::uint8_t* const base = out_.data() + kHistory;
  std::uint8_t* op = base;
  for (;;) {
    if (static_cast<std::size_t>(op - base) >= kOutChunk) {
      if (!sink_.Write(base, static_cast<std::size_t>(op - base))) return StreamStatus::kWriteFailed;
      std::memmove(out_.data(), op - kHistory, kHistory);
      op = base;
    }
    Refill();
    if (in_end_ - in_pos_ >= kMaxGroupInput) {
      op = DecodeFullGroup(op);
      continue;
    }
    DecodeLastGroups(op);
    break;
  }
  if (op != base && !sink_.Write(base, static_cast<std::size_t>(op - base))) {
    return StreamStatus::kWriteFailed;
  }
  return read_failed_ ? StreamStatus::kReadFailed : StreamStatus::kOk;
}


// The encoder sees the data as if 4096 spaces stood before it (the ring's initial content), so a
// match found d bytes back is the ring index (4078 + offset - d) mod 4096. For every position it
// finds the longest match (hash chains over the last 4096 positions), then chooses literals and
// match lengths block by block so that the block takes the fewest bits.
class Encoder {
 public:
  Encoder(ByteSource& source, ByteSink& sink)
      : source_(source),
        sink_(sink),
        buf_(kHistory + kFirstRead + kSlack, kSpace),
        head_(std::size_t{1} << kHashBits, kNone),
        prev_(kHistory, kNone) {}

  LzssEncodeResult Run();

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  // The buffer grows from this size as the input proves longer, so a small file costs little.
  static constexpr std::size_t kFirstRead = std::size_t{1} << 14;
  static constexpr std::size_t kSlack = 32;
  static constexpr unsigned kHashBits = 16;
  static constexpr int kMaxChain = 16;
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  static constexpr unsigned kLiteralBits = 9;
  static constexpr unsigned kReferenceBits = 17;

  const std::uint8_t* At(std::uint64_t pos) const { return buf_.data() + (pos - base_); }
  unsigned Hash(std::uint64_t pos) const {
    const std::uint8_t* p = At(pos);
    std::uint32_t v = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  void InsertUpTo(std::uint64_t pos);
  void FindMatch(std::uint64_t cur, unsigned max_length, std::size_t i);
  void ParseBlock(std::uint64_t start, std::uint64_t end);
  void EmitLiteral(std::uint8_t byte);
  void EmitReference(std::uint64_t pos, unsigned length, unsigned distance);
  void OpenItem(bool literal);
  bool WriteOutput(std::size_t count);
  std::size_t FillBlock(bool& read_failed);

  ByteSource& source_;
  ByteSink& sink_;
  std::vector<std::uint8_t> buf_;
  std::uint64_t base_ = 0;  // position of buf_[0]; the data begins at position kHistory
  std::uint64_t end_ = 0;
  std::uint64_t next_insert_ = 0;
  std::vector<std::uint64_t> head_;
  std::vector<std::uint64_t> prev_;
  std::vector<std::uint8_t> length_;
  std::vector<std::uint16_t> distance_;
  std::vector<std::uint32_t> cost_;
  std::vector<std::uint8_t> choice_;
  std::vector<std::uint8_t> out_;
  std::size_t flag_pos_ = 0;
  unsigned flag_bit_ = 8;
};

inline unsigned MatchLength(const std::uint8_t* a, const std::uint8_t* b, unsigned max_length) {
  unsigned n = 0;
  while (n < max_length) {
    std::uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    std::uint64_t diff = x ^ y;
    if (diff != 0) {
      n += static_cast<unsigned>(__builtin_ctzll(diff)) / 8;
      break;
    }
    n += 8;
  }
  return std::min(n, max_length);
}

void Encoder::InsertUpTo(std::uint64_t pos) {
  for (; next_insert_ < pos && next_insert_ + kLzssMinMatch <= end_; ++next_insert_) {
    unsigned h = Hash(next_insert_);
    prev_[next_insert_ & kRingMask] = head_[h];
    head_[h] = next_insert_;
  }
}

void Encoder::FindMatch(std::uint64_t cur, unsigned max_length, std::size_t i) {
  length_[i] = 0;
  if (max_length < kLzssMinMatch) return;
  const std::uint8_t* p = At(cur);
  // A longest match just before continues here at the same distance in most cases.
  if (i > 0 && length_[i - 1] == kLzssMaxMatch && max_length == kLzssMaxMatch) {
    unsigned d = distance_[i - 1];
    const std::uint8_t* q = p - d;
    if (p[kLzssMaxMatch - 1] == q[kLzssMaxMatch - 1]) {
      length_[i] = kLzssMaxMatch;
      distance_[i] = static_cast<std::uint16_t>(d);
      return;
    }
  }
  const std::uint64_t limit = cur - kHistory;
  std::uint64_t last = cur;
  std::uint64_t cand = head_[Hash(cur)];
  unsigned best = kLzssMinMatch - 1;
  unsigned best_distance = 0;
  for (int chain = kMaxChain; chain > 0 && cand < last && cand >= limit; --chain) {
    const std::uint8_t* q = At(cand);
    if (q[best] == p[best] && q[0] == p[0]) {
      unsigned len = MatchLength(p, q, max_length);
      if (len > best) {
        best = len;
        best_distance = static_cast<unsigned>(cur - cand);
        if (len >= max_length) break;
      }
    }
    last = cand;
    cand = prev_[cand & kRingMask];
  }
  if (best >= kLzssMinMatch) {
    length_[i] = static_cast<std::uint8_t>(best);
    distance_[i] = static_cast<std::uint16_t>(best_distance);
  }
}

void Encoder::OpenItem(bool literal) {
  if (flag_bit_ == 8) {
    flag_pos_ = out_.size();
    out_.push_back(0);
    flag_bit_ = 0;
  }
  if (literal) out_[flag_pos_] = static_cast<std::uint8_t>(out_[flag_pos_] | (1u << flag_bit_));
  ++flag_bit_;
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
  cost_.resize(n + 1);
  choice_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t cur = start + i;
    InsertUpTo(cur);
    FindMatch(cur, static_cast<unsigned>(std::min<std::uint64_t>(kLzssMaxMatch, end - cur)), i);
  }
  InsertUpTo(end);
  cost_[n] = 0;
  for (std::size_t i = n; i-- > 0;) {
    std::uint32_t best = cost_[i + 1] + kLiteralBits;
    std::uint8_t choice = 0;
    for (unsigned len = kLzssMinMatch; len <= length_[i]; ++len) {
      std::uint32_t c = cost_[i + len] + kReferenceBits;
      if (c <= best) {
        best = c;
        choice = static_cast<std::uint8_t>(len);
      }
    }
    cost_[i] = best;
    choice_[i] = choice;
  }
  out_.reserve(out_.size() + n + n / 8 + 16);
  for (std::size_t i = 0; i < n;) {
    if (choice_[i] == 0) {
      EmitLiteral(*At(start + i));
      ++i;
    } else {
      EmitReference(start + i, choice_[i], distance_[i]);
      i += choice_[i];
    }
  }
}

bool Encoder::WriteOutput(std::size_t count) {
  if (count == 0) return true;
  if (!sink_.Write(out_.data(), count)) return false;
  out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(count));
  flag_pos_ -= std::min(flag_pos_, count);
  return true;
}

std::size_t Encoder::FillBlock(bool& read_failed) {
  const std::size_t from = static_cast<std::size_t>(end_ - base_);
  std::size_t got = 0;
  while (got < kBlock) {
    if (from + got + kSlack == buf_.size()) {
      buf_.resize(std::min(from + kBlock, 2 * (from + got)) + kSlack, kSpace);
    }
    std::ptrdiff_t n = source_.Read(buf_.data() + from + got, buf_.size() - kSlack - from - got);
    if (n <= 0) {
      read_failed = n < 0;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

LzssEncodeResult Encoder::Run() {
  LzssEncodeResult result;
  base_ = 0;
  end_ = kHistory;
  next_insert_ = kHistory - 2 * kLzssMaxMatch;
  for (;;) {
    bool read_failed = false;
    std::size_t got = FillBlock(read_failed);
    if (read_failed) {
      result.status = StreamStatus::kReadFailed;
      return result;
    }
    if (got == 0) break;
    std::uint64_t start = end_;
    end_ += got;
    result.input_size += got;
    ParseBlock(start, end_);
    // Everything before the open group is final.
    if (!WriteOutput(flag_bit_ == 8 ? out_.size() : flag_pos_)) {
      result.status = StreamStatus::kWriteFailed;
      return result;
    }
    std::memmove(buf_.data(), buf_.data() + (end_ - kHistory - base_), kHistory);
    base_ = end_ - kHistory;
    if (got < kBlock) break;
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

}  // namespace varnholt::formats
