#include "installer/support/formats/lzss.h"

#include <cstring>
#include <memory>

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

}  // namespace

StreamStatus LzssDecode(ByteSource& source, ByteSink& sink) {
  Decoder decoder(source, sink);
  return decoder.Run();
}

}  // namespace installer::formats
