#include "platform/profile/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/dos/dos_machine.h"

namespace platform::profile {

namespace {

bool DriveWritable(const platform::dos::Machine& machine, char letter) {
  const platform::dos::DriveConfig* drive = machine.Drive(machine.PhysicalDrive(letter));
  return drive != nullptr && drive->kind != platform::dos::DriveKind::CdRom && !drive->readOnly;
}

bool SameInode(int fd, int directory, const std::string& name) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

std::optional<FileTarget> TargetOf(const platform::dos::Machine& machine, std::string_view dosPath) {
  auto target = machine.LinkTarget(dosPath);
  if (!target.ok()) return std::nullopt;
  return FileTarget{target.value};
}

FileLock::FileLock(const platform::dos::Machine& machine, std::string_view dosPath,
                   std::chrono::milliseconds longestWait) {
  const auto deadline = std::chrono::steady_clock::now() + longestWait;
  auto target = TargetOf(machine, dosPath);
  if (!target) return;
  auto held = machine.HoldName(target->dosPath);
  if (!held.ok() || !DriveWritable(machine, held.value.drive)) return;
  directory_ = held.value.directory.release();
  lockName_ = "." + held.value.name + ".lock";
  // The lock file is removed by whoever held it last; a lock taken on a file that has been
  // removed meanwhile protects nothing, so it is taken again on the new one.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int fd = ::openat(directory_, lockName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0 && errno == EACCES) fd = ::openat(directory_, lockName_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return;
    int locked;
    // Polled, so that a process that never lets go cannot hold this one for ever.
    for (;;) {
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
      if (locked == 0 || (errno != EWOULDBLOCK && errno != EINTR)) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        timedOut_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (locked == 0 && SameInode(fd, directory_, lockName_)) {
      fd_ = fd;
      return;
    }
    ::close(fd);
    if (locked != 0) return;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::unlinkat(directory_, lockName_.c_str(), 0);
    ::close(fd_);
  }
  if (directory_ >= 0) ::close(directory_);
}

}  // namespace platform::profile
