/*
 * Opens a path once, judges the opened descriptor and reads through that same descriptor, so a
 * name that changes meanwhile cannot swap the file. The constructor settles the status, Read fills
 * the caller's buffer, and ReadRegularFile joins the pieces while holding to the limit.
 */
#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

namespace platform::files {

RegularFile::RegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO without a writer would wait forever.
  fd_.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd_) {
    status_ = errno == ENOENT || errno == ENOTDIR ? OpenStatus::Missing : OpenStatus::Failed;
    return;
  }
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) {
    status_ = OpenStatus::Failed;
  } else if (!S_ISREG(st.st_mode)) {
    status_ = OpenStatus::NotRegular;
  } else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    status_ = OpenStatus::TooLarge;
  } else {
    // F_SETFL replaces the whole set of status flags, so the present ones are fetched and only
    // O_NONBLOCK is taken out.
    int flags = ::fcntl(fd_.get(), F_GETFL);
    status_ = flags >= 0 && ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK) == 0 ? OpenStatus::Ok : OpenStatus::Failed;
  }
  // After a refusal Read returns 0 while good() stays true, so callers test ok() first.
  if (status_ != OpenStatus::Ok) fd_.reset();
}

std::size_t RegularFile::Read(char* to, std::size_t count) {
  if (!fd_ || !good_) return 0;
  std::size_t total = 0;
  while (total < count) {
    ssize_t n = ::read(fd_.get(), to + total, count - total);
    if (n < 0) {
      // A signal arrived before any byte was read; the same read is tried again.
      if (errno == EINTR) continue;
      good_ = false;
      break;
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total;
}

bool CanReadRegularFile(const std::filesystem::path& path) {
  return RegularFile(path, std::numeric_limits<std::size_t>::max()).ok();
}

ReadResult ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  ReadResult result;
  RegularFile file(path, maxBytes);
  result.status = file.status();
  if (!file.ok()) return result;
  char piece[16384];
  while (true) {
    std::size_t n = file.Read(piece, sizeof piece);
    if (n == 0) break;
    // The size checked at opening may be outdated: with a limit of 100, a 101st byte arriving now
    // discards everything.
    if (result.content.size() + n > maxBytes) {
      result.status = OpenStatus::TooLarge;
      result.content.clear();
      return result;
    }
    result.content.append(piece, n);
  }
  // Read returns 0 both at the end and after a failure; only good() tells them apart.
  if (!file.good()) {
    result.status = OpenStatus::Failed;
    result.content.clear();
  }
  return result;
}

}  // namespace platform::files
