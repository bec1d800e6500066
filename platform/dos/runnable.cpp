#include "platform/dos/runnable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos/dos_machine.h"

namespace platform::dos {
namespace {

mode_t CurrentUmask() {
  // The mask can only be read by setting it; the machine is single-threaded.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool OpenedStartsLikeProgram(int fd) {
  char head[4] = {};
  ssize_t got = ::pread(fd, head, sizeof head, 0);
  return got > 0 && StartsLikeProgram(std::string_view(head, static_cast<std::size_t>(got)));
}

// Takes the descriptor and closes it.
bool MakeRunnableIfOpenedProgram(int fd) {
  if (fd < 0) return false;
  struct stat st {};
  bool runnable = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && OpenedStartsLikeProgram(fd)) {
    mode_t mode = (st.st_mode & 07777) | (0111 & ~CurrentUmask());
    runnable = mode == (st.st_mode & 07777) || ::fchmod(fd, mode) == 0;
  }
  ::close(fd);
  return runnable;
}

}  // namespace

bool StartsLikeProgram(std::string_view head) {
  return head.starts_with("\x7f" "ELF") || head.starts_with("#!");
}

bool MakeRunnableIfProgram(const std::filesystem::path& host) {
  return MakeRunnableIfOpenedProgram(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
}

bool MakeRunnableIfProgram(Machine& machine, std::string_view dosPath) {
  auto held = machine.HoldName(dosPath);
  if (!held.ok() || !held.value.exists) return false;
  return MakeRunnableIfOpenedProgram(::openat(held.value.directory.get(), held.value.name.c_str(),
                                              O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
}

}  // namespace platform::dos
