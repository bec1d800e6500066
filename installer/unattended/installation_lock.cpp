/*
 * Holds an exclusive lock on a file in the prefix's run folder for as long as the returned object
 * keeps its descriptor open. Take makes sure of the folder, opens the file, checks it and only
 * then locks it, and stops with nothing at the first step that fails.
 */
#include "installer/unattended/installation_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dde/dde_protocol.h"

namespace installer::unattended {

std::filesystem::path InstallationLock::PathFor(const std::filesystem::path& prefix) {
  return platform::dde::RunDirectory(prefix) / "install.lock";
}

std::optional<InstallationLock> InstallationLock::Take(const std::filesystem::path& prefix,
                                                       std::string& problem) {
  // An existing run folder and lock file are only opened: a refused run changes nothing.
  const std::filesystem::path run = platform::dde::RunDirectory(prefix);
  if (!platform::dde::IsPrivateDirectory(run) && !platform::dde::MakePrivateDirectory(run, &problem))
    return std::nullopt;
  const std::filesystem::path path = PathFor(prefix);
  // O_NOFOLLOW refuses a symbolic link in place of the file, and O_CLOEXEC keeps the descriptor
  // from surviving an exec.
  platform::files::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    problem = path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  // The check is made on the open descriptor, not on the path, so the file examined is the one
  // that gets locked.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    problem = path.string() + ": not a lock file of this user";
    return std::nullopt;
  }
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Saved at once, because building the message may change errno.
    const int error = errno;
    problem = error == EWOULDBLOCK ? std::string(kAnotherInstallationRunning)
                                   : path.string() + ": " + std::strerror(error);
    return std::nullopt;
  }
  return InstallationLock(std::move(fd));
}

}  // namespace installer::unattended
