#include "platform/files/temporaries.h"

#include "platform/files/unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform::files {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOwnerAttribute = "user.varnholt.temporary";

struct Registry {
  std::mutex mutex;
  std::vector<fs::path> listed;
  std::set<std::string> swept;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: the signal thread may outlive main
  return *registry;
}

std::string ProgramName() { return program_invocation_short_name; }

// Every temporary is marked with the process id: asked of the kernel once, and again in a child
// after fork, instead of once per file.
std::atomic<pid_t> cachedProcessId{0};

pid_t OwnProcessId() {
  pid_t pid = cachedProcessId.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  static const int forgetInChild = ::pthread_atfork(nullptr, nullptr, [] { cachedProcessId.store(0); });
  (void)forgetInChild;
  pid = ::getpid();
  cachedProcessId.store(pid, std::memory_order_relaxed);
  return pid;
}

std::string OwnerMark() { return ProgramName() + " " + std::to_string(OwnProcessId()); }

// The mark names a dead run of this program.
bool MarkOfDeadRun(std::string_view mark) {
  std::size_t space = mark.rfind(' ');
  if (space == std::string_view::npos || mark.substr(0, space) != ProgramName()) return false;
  pid_t pid = 0;
  std::string_view digits = mark.substr(space + 1);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return false;
  if (pid == OwnProcessId()) return false;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The entry `name` of the held folder is a file or folder (never a link, device or pipe, which
// are not opened) that a dead run of this program marked.
bool IsLeftOverByDeadRun(int folder, const char* name) {
  struct stat st {};
  if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const bool isFolder = S_ISDIR(st.st_mode);
  if (!isFolder && !S_ISREG(st.st_mode)) return false;
  UniqueFd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0)));
  if (!fd) return false;
  char value[256];
  ssize_t n = ::fgetxattr(fd.get(), kOwnerAttribute, value, sizeof value);
  return n > 0 && MarkOfDeadRun(std::string_view(value, static_cast<std::size_t>(n)));
}

// The names in a held folder, read through a descriptor of its own so that `folder` keeps its
// position and stays open.
std::vector<std::string> EntryNames(int folder) {
  std::vector<std::string> names;
  UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return names;
  DIR* dir = ::fdopendir(listing.get());
  if (dir == nullptr) return names;
  listing.release();  // closedir closes it
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// Removes the entry and, for a folder, what it holds, each step relative to the folder above:
// a link met on the way is removed as a link.
void RemoveEntryAt(int folder, const std::string& name, int depthLeft) {
  if (::unlinkat(folder, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM) || depthLeft == 0) return;
  UniqueFd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!inner) return;
  for (const std::string& held : EntryNames(inner.get())) RemoveEntryAt(inner.get(), held, depthLeft - 1);
  ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

constexpr int kLeftoverDepth = 16;

void RemoveListed(Registry& registry) {
  for (const fs::path& path : registry.listed) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  registry.listed.clear();
}

// The signal thread's pipe; the thread starts with the first temporary, so that a run that
// never makes one does not pay for a thread.
int wakeUp[2] = {-1, -1};
std::atomic<bool> signalThreadRunning{false};

void StartSignalThread() {
  std::thread([] {
    unsigned char received = 0;
    while (::read(wakeUp[0], &received, 1) != 1) {
    }
    Registry& registry = TheRegistry();
    // Held until the end: no new temporary appears while the listed ones go.
    registry.mutex.lock();
    RemoveListed(registry);
    ::signal(received, SIG_DFL);
    ::kill(::getpid(), received);
    std::_Exit(128 + received);
  }).detach();
  signalThreadRunning.store(true);
}

}  // namespace

void CleanUpTemporariesOnSignals() {
  if (wakeUp[0] >= 0 || ::pipe2(wakeUp, O_CLOEXEC) != 0) return;
  // The handler only passes the signal on; the thread does the work that a handler may not.
  // A handler (not a blocked signal) so that programs started from here get the signals as usual.
  // Before the thread runs nothing is listed, and the signal ends the program at once.
  struct sigaction action {};
  action.sa_handler = [](int received) {
    if (!signalThreadRunning.load()) {
      ::signal(received, SIG_DFL);
      ::raise(received);  // delivered as the handler returns
      return;
    }
    const auto byte = static_cast<unsigned char>(received);
    [[maybe_unused]] ssize_t n = ::write(wakeUp[1], &byte, 1);
  };
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
}

void AddTemporary(const fs::path& path) {
  const std::string mark = OwnerMark();
  ::lsetxattr(path.c_str(), kOwnerAttribute, mark.data(), mark.size(), 0);
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (wakeUp[0] >= 0 && !signalThreadRunning.load()) StartSignalThread();
  registry.listed.push_back(path);
}

void AddTemporary(const fs::path& path, int fd) {
  const std::string mark = OwnerMark();
  ::fsetxattr(fd, kOwnerAttribute, mark.data(), mark.size(), 0);
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (wakeUp[0] >= 0 && !signalThreadRunning.load()) StartSignalThread();
  registry.listed.push_back(path);
}

namespace {

bool TakeOffList(const fs::path& path) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto& listed = registry.listed;
  auto kept = std::remove(listed.begin(), listed.end(), path);
  const bool wasListed = kept != listed.end();
  listed.erase(kept, listed.end());
  return wasListed;
}

}  // namespace

void DropTemporary(const fs::path& path) {
  ::lremovexattr(path.c_str(), kOwnerAttribute);
  TakeOffList(path);
}

void DropTemporary(const fs::path& path, const fs::path& entry) {
  if (TakeOffList(path)) ::lremovexattr(entry.c_str(), kOwnerAttribute);
}

void ForgetTemporary(const fs::path& path) { TakeOffList(path); }

void RemoveLeftovers(const fs::path& folder, std::string_view namePrefix) {
  UniqueFd held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (held) RemoveLeftovers(held.get(), folder, namePrefix);
}

void RemoveLeftovers(int folder, const fs::path& folderName, std::string_view namePrefix) {
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (!registry.swept.insert(folderName.string() + "\n" + std::string(namePrefix)).second) return;
  }
  for (const std::string& name : EntryNames(folder)) {
    if (name.compare(0, namePrefix.size(), namePrefix) != 0) continue;
    if (IsLeftOverByDeadRun(folder, name.c_str())) RemoveEntryAt(folder, name, kLeftoverDepth);
  }
}

}  // namespace platform::files
