#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_machine.h"

namespace platform::dos {

// One open DOS handle: the host descriptor and where it was opened.
struct Machine::OpenFileEntry {
  UniqueFd fd;
  char drive = 0;
  std::filesystem::path host;
  std::optional<std::uint64_t> sizeAtOpen;  // for files opened by OpenFile
};

}  // namespace platform::dos

// Small helpers that the parts of the DOS machine share.
namespace platform::dos::internal {

inline constexpr int kFirstHandle = 5;
inline constexpr int kLastHandle = 254;

// The components of a path split at "\" and "/", empty ones kept.
std::vector<std::string> SplitComponents(std::string_view path);

bool IsLetter(char c);

// The candidate lies at or below root (both canonical host paths).
bool IsWithin(const std::string& root, const std::string& candidate);

// "/proc/self/fd/N": the host path of what a descriptor holds.
std::string SelfPath(int fd);

// Where a descriptor lies now, as a host path; empty when unknown or deleted.
std::string WhereHeld(int fd);

std::uint32_t Clamp32(std::uint64_t v);

}  // namespace platform::dos::internal
