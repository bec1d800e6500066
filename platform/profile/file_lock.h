#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// An exclusive lock that processes take around a read-modify-write of one file. A file that is
// replaced by renaming cannot carry the lock itself, so the lock is held on a hidden lock file
// beside it (".NAME.lock", beside the target when the name is a symbolic link), removed again
// when the lock ends. Readers need no lock: the file they read is always whole.
namespace platform::dos {
class Machine;
}

namespace platform::profile {

// Where the bytes of a DOS path live: the path itself, or the target of a symbolic link that
// stays on its drive. Nothing when the path does not resolve or the link leads elsewhere.
struct FileTarget {
  std::string dosPath;
};
std::optional<FileTarget> TargetOf(const platform::dos::Machine& machine, std::string_view dosPath);

// The lock file is opened, checked and removed relative to the directory it was resolved to,
// which the lock holds open.
class FileLock {
 public:
  // How long a writer waits for another process to let go of the lock before it gives up.
  static constexpr std::chrono::milliseconds kLongestWait{10'000};

  // Waits for the lock of the file at that DOS path of the machine, at most `longestWait`. A path that does not
  // resolve, or a drive that cannot be written, gives no lock: whatever write follows fails on
  // its own.
  FileLock(const platform::dos::Machine& machine, std::string_view dosPath,
           std::chrono::milliseconds longestWait = kLongestWait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // Another process held the lock for the whole wait.
  bool timedOut() const { return timedOut_; }

 private:
  int directory_ = -1;
  std::string lockName_;
  int fd_ = -1;
  bool timedOut_ = false;
};

}  // namespace platform::profile
