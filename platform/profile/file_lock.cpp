#include "platform/profile/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_machine.h"

namespace profile {

namespace fs = std::filesystem;

namespace {

bool DriveWritable(const dos::Machine& machine, char letter) {
  const dos::DriveConfig* drive = machine.Drive(machine.PhysicalDrive(letter));
  return drive != nullptr && drive->kind != dos::DriveKind::CdRom && !drive->readOnly;
}

bool SameInode(int fd, const fs::path& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

std::optional<FileTarget> TargetOf(std::string_view dosPath) {
  dos::Machine& machine = dos::CurrentMachine();
  auto where = machine.Resolve(dosPath);
  if (!where.ok()) return std::nullopt;
  FileTarget target{machine.FullPath(dosPath), where.value.host};
  struct stat st {};
  if (!where.value.exists || ::lstat(where.value.host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  std::error_code ec;
  target.host = fs::canonical(where.value.host, ec);
  if (ec) return std::nullopt;
  target.dosPath = machine.HostToDos(target.host);
  if (target.dosPath.empty()) return std::nullopt;
  return target;
}

FileLock::FileLock(std::string_view dosPath) {
  dos::Machine& machine = dos::CurrentMachine();
  auto target = TargetOf(dosPath);
  if (!target || !target->host.has_parent_path()) return;
  auto where = machine.Resolve(target->dosPath);
  if (!where.ok() || !DriveWritable(machine, where.value.drive)) return;
  lockPath_ = target->host.parent_path() / ("." + target->host.filename().string() + ".lock");
  // The lock file is removed by whoever held it last; a lock taken on a file that has been
  // removed meanwhile protects nothing, so it is taken again on the new one.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0 && errno == EACCES) fd = ::open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return;
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0 && SameInode(fd, lockPath_)) {
      fd_ = fd;
      return;
    }
    ::close(fd);
    if (locked != 0) return;
  }
}

FileLock::~FileLock() {
  if (fd_ < 0) return;
  ::unlink(lockPath_.c_str());
  ::close(fd_);
}

}  // namespace profile
