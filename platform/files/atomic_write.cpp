/*
 * Writes new content to a temporary file and renames it over the target. Both ways of opening end
 * in OpenInHeld, which takes over a descriptor of the folder; creating, renaming and removing then
 * go through that descriptor. A non-empty temporary name marks a file still to be removed, which
 * Discard relies on.
 */
#include "platform/files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <utility>

namespace platform::files {
namespace {

std::string RandomTemporaryName(const std::string& targetName) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string name = "." + targetName + ".";
  // The size less one leaves out the terminating NUL, so the index runs from 0 to 61.
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

}  // namespace

int AtomicFile::Open(const std::filesystem::path& target, const AtomicFileOptions& options) {
  Discard();
  std::filesystem::path folder = target.parent_path();
  // A bare name such as "a.txt" has an empty parent, which open would reject.
  if (folder.empty()) folder = ".";
  // O_PATH: the folder needs no read permission, as with a path-based open inside it.
  UniqueFd directory(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return errno;
  return OpenInHeld(std::move(directory), target.filename().string(), options);
}

int AtomicFile::OpenIn(int directory, const std::string& targetName, const AtomicFileOptions& options) {
  Discard();
  // Duplicated so that closing it here leaves the caller's descriptor open.
  UniqueFd held(::fcntl(directory, F_DUPFD_CLOEXEC, 0));
  if (!held) return errno;
  return OpenInHeld(std::move(held), targetName, options);
}

int AtomicFile::OpenInHeld(UniqueFd directory, const std::string& targetName, const AtomicFileOptions& options) {
  for (int attempt = 0; attempt < options.attempts; ++attempt) {
    std::string name = options.temporaryName ? options.temporaryName(targetName)
                                             : RandomTemporaryName(targetName);
    int fd;
    do {
      // With a mode asked for, the file starts as 0600 and gets its exact bits from fchmod, which
      // the umask does not touch; without one, 0666 lets the umask decide.
      fd = ::openat(directory.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    options.mode ? 0600 : 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    // The members are set before fchmod so that Discard can close and remove the file if that
    // fails.
    directory_ = std::move(directory);
    file_.reset(fd);
    targetName_ = targetName;
    temporaryName_ = std::move(name);
    sync_ = options.sync;
    if (options.mode && ::fchmod(fd, *options.mode) != 0) {
      // Saved first, as the calls inside Discard may overwrite errno.
      const int error = errno;
      Discard();
      return error;
    }
    return 0;
  }
  return EEXIST;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    // A write may take just part: after 4 of 10 bytes, the loop goes on with the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int AtomicFile::Write(std::string_view bytes) { return WriteAll(file_.get(), bytes); }

CommitStatus AtomicFile::Commit() {
  CommitStatus status;
  if (!file_) {
    status.error = EBADF;
    return status;
  }
  if (sync_ == SyncToDisk::Yes && ::fsync(file_.get()) != 0) status.error = errno;
  // Released before closing, so the descriptor is not closed a second time; an earlier sync error
  // is kept over a close error.
  if (::close(file_.release()) != 0 && status.error == 0) status.error = errno;
  if (status.error == 0 &&
      ::renameat(directory_.get(), temporaryName_.c_str(), directory_.get(), targetName_.c_str()) != 0) {
    status = {errno, true};
  }
  if (status.error != 0) {
    Discard();
    return status;
  }
  // Once renamed, the temporary name is no longer ours; clearing it keeps the destructor from
  // unlinking whatever may have taken it.
  temporaryName_.clear();
  directory_.reset();
  return status;
}

void AtomicFile::Discard() {
  file_.reset();
  if (!temporaryName_.empty()) {
    ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
    temporaryName_.clear();
  }
  directory_.reset();
}

int WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode,
                        SyncToDisk sync) {
  AtomicFile file;
  AtomicFileOptions options;
  options.mode = mode;
  options.sync = sync;
  // The early returns leave the clean-up to the destructor of file.
  if (const int error = file.Open(target, options); error != 0) return error;
  if (const int error = file.Write(bytes); error != 0) return error;
  return file.Commit().error;
}

mode_t NewFileMode() {
  // The kernel tells the mask without changing it, which keeps other threads' new files safe;
  // only where it does not is the mask set and put back.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) != 0) continue;
    // Skips the six characters of "Umask:"; strtoul passes over the blank and reads octal, so 0022
    // gives 0644.
    const mode_t mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 0666 & ~mask;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace platform::files
