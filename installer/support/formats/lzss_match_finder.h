#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "installer/support/formats/lzss.h"

namespace installer::formats::lzss_detail {

// The match finder of the LZSS encoder. The encoder sees the data as if 4096 spaces stood before
// it (the ring's initial content), and positions count from the first of those spaces.
//
// Every position is put into a binary search tree of the strings (their first 18 bytes) that
// start at the last 4096 positions, one tree per hash of the first three bytes. The new position
// becomes the root, and the walk down from the old root splits the tree into the strings below
// and above it. Ordered by string and with every node newer than its children, a tree is the only
// one its strings allow, and the walk for a new string passes the newest string of every range
// that shares a prefix with it: each position learns its longest match exactly, and of equally
// long ones the nearest. A walk longer than kMaxWalk steps (sorted tables in binaries come there)
// is cut short and loses the tree below, strings older than the newest kMaxWalk on its path.
//
// The trees of the strings of the window are the same whatever came before the window: a finder
// fed only the last 4096 positions holds the newest strings of one that saw the whole input, and
// its walks pass the same newest nodes in the same order, so it cuts where the other cuts or loses
// only strings it does not hold. From then on both report the same matches, which lets blocks of
// one input be searched apart.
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
  static constexpr std::size_t kSlots = kLzssRingSize;
  static constexpr std::size_t kSmaller = 0;
  static constexpr std::size_t kLarger = 1;
  // A walk longer than this is cut short.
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

inline void MatchFinder::Rebase(std::uint64_t cur) {
  // A whole number of windows, so that a position keeps its slot.
  const std::uint64_t shift = (cur - kLzssRingSize - origin_) & ~std::uint64_t{kSlots - 1};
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
    if (distance >= kLzssRingSize || walk == kMaxWalk) [[unlikely]] {
      // The string exactly a window back still counts; it shares its slot with the new one, and
      // all below it has left the window.
      if (distance == kLzssRingSize && walk != kMaxWalk) {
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

}  // namespace installer::formats::lzss_detail
