#include "platform/files/temporaries.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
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

// The marked entry belongs to a dead run of this program.
bool LeftOverByDeadRun(const fs::path& path) {
  char value[256];
  ssize_t n = ::lgetxattr(path.c_str(), kOwnerAttribute, value, sizeof value);
  if (n <= 0) return false;
  std::string_view mark(value, static_cast<std::size_t>(n));
  std::size_t space = mark.rfind(' ');
  if (space == std::string_view::npos || mark.substr(0, space) != ProgramName()) return false;
  pid_t pid = 0;
  std::string_view digits = mark.substr(space + 1);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return false;
  if (pid == OwnProcessId()) return false;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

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
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (!registry.swept.insert(folder.string() + "\n" + std::string(namePrefix)).second) return;
  }
  std::error_code ec;
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, namePrefix.size(), namePrefix) == 0 && LeftOverByDeadRun(it->path())) {
      leftovers.push_back(it->path());
    }
  }
  for (const fs::path& path : leftovers) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
}

}  // namespace platform::files
