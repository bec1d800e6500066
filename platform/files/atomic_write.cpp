#include "platform/files/atomic_write.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/unique_fd.h"

namespace platform::files {
namespace {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

int WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode,
                        SyncToDisk sync) {
  const std::filesystem::path directory = target.parent_path();
  std::string temporary =
      (directory.empty() ? std::filesystem::path("." + target.filename().string())
                         : directory / ("." + target.filename().string()))
          .string() +
      ".XXXXXX";
  // mkstemp opens with O_CREAT | O_EXCL: it never opens through a link at the name it picks.
  UniqueFd file(::mkstemp(temporary.data()));
  if (!file) return ErrnoOr(EIO);
  int status = 0;
  if (::fchmod(file.get(), mode) != 0) status = errno;
  if (status == 0) status = WriteAll(file.get(), bytes);
  if (status == 0 && sync == SyncToDisk::Yes && ::fsync(file.get()) != 0) status = errno;
  if (::close(file.release()) != 0 && status == 0) status = errno;
  if (status == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) status = errno;
  if (status != 0) ::unlink(temporary.c_str());
  return status;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace platform::files
