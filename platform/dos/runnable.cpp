/*
 * Gives a host file execute permission when its first bytes mark it as a program. Both
 * MakeRunnableIfProgram forms open the file and hand the descriptor to
 * MakeRunnableIfOpenedProgram, so the file examined is the one changed.
 */
#include "platform/dos/runnable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos/dos_machine.h"
#include "platform/files/unique_fd.h"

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
  // A file shorter than four bytes is compared by what it has; an empty one is no program.
  return got > 0 && StartsLikeProgram(std::string_view(head, static_cast<std::size_t>(got)));
}

bool MakeRunnableIfOpenedProgram(const platform::files::UniqueFd& fd) {
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !OpenedStartsLikeProgram(fd.get())) return false;
  // Adds the execute bits the umask allows: 0644 becomes 0755 under umask 022, and 0744 under 077.
  mode_t mode = (st.st_mode & 07777) | (0111 & ~CurrentUmask());
  return mode == (st.st_mode & 07777) || ::fchmod(fd.get(), mode) == 0;
}

}  // namespace

bool StartsLikeProgram(std::string_view head) {
  // The literal is split because the E would otherwise be read as part of the hex escape.
  return head.starts_with("\x7f" "ELF") || head.starts_with("#!");
}

bool MakeRunnableIfProgram(const std::filesystem::path& host) {
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open; the regular-file check then
  // rejects it.
  return MakeRunnableIfOpenedProgram(
      platform::files::UniqueFd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK)));
}

bool MakeRunnableIfProgram(Machine& machine, std::string_view dosPath) {
  auto held = machine.HoldName(dosPath);
  if (!held.ok() || !held.value.exists) return false;
  return MakeRunnableIfOpenedProgram(platform::files::UniqueFd(::openat(
      held.value.directory.get(), held.value.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK)));
}

}  // namespace platform::dos
