/*
 * Stateless helpers that split and compare paths, find where an open descriptor lies through
 * /proc, and clamp sizes to 32 bits.
 */
#include "platform/dos/machine_internal.h"

#include <unistd.h>

#include <climits>

namespace platform::dos::internal {

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // The last part is added even when empty: "A\" gives "A" and "", and an empty path gives one
  // empty part.
  parts.push_back(std::move(current));
  return parts;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsWithin(const std::string& root, const std::string& candidate) {
  if (root.empty() || candidate.empty()) return false;
  if (root == "/") return true;
  // The slash test keeps /srv/games from counting as inside /srv/game.
  return candidate == root || (candidate.size() > root.size() && candidate.compare(0, root.size(), root) == 0 &&
                               candidate[root.size()] == '/');
}

std::string SelfPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string WhereHeld(int fd) {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink(SelfPath(fd).c_str(), buffer, sizeof buffer);
  // readlink neither terminates the text nor reports truncation, so a full buffer counts as
  // unknown. Pipes and sockets give names without a leading slash and are refused too.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer || buffer[0] != '/') return {};
  std::string where(buffer, static_cast<std::size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";
  if (where.size() > kDeleted.size() && where.compare(where.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    return {};
  }
  return where;
}

std::uint32_t Clamp32(std::uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v); }

}  // namespace platform::dos::internal
