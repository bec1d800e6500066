/*
 * Talks to a running progman over a Unix socket, one request line and one reply line at a time,
 * and starts the program on demand. ProgmanShell obtains its ProgmanLink through Link(), which
 * reuses an open connection or makes a new one, and each operation of the link ends in Ask, which
 * encodes, sends and waits for the reply. A failed exchange closes the link, so the shell's next
 * step connects afresh. Starting forks twice and learns the outcome through two pipes.
 */
#include "platform/dde/dde_client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

extern char** environ;

namespace platform::dde {

namespace {

using platform::files::UniqueFd;

UniqueFd ConnectUnixSocket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // sun_path must also hold the terminating zero, so a path exactly as long as the array is
  // refused too.
  if (text.size() >= sizeof(address.sun_path)) return {};
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return {};
  return fd;
}

// Both ends of a close-on-exec pipe, each owned.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

std::optional<Pipe> OpenPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// The limit holds for each single send or recv, not for a whole exchange. 2500 ms becomes 2 s and
// 500000 µs; 0 would mean waiting without limit.
void SetTimeouts(int fd, int timeoutMs) {
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a connection closed by the other side into an error return; otherwise
    // SIGPIPE would by default end the process. A send may take only part of the data, hence the
    // loop.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Maps an errno to the starter codes listed at StartResult. Whatever has no code of its own, such
// as EAGAIN from a failed fork, becomes 0.
int StartErrorCode(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EACCES: case EPERM: return 5;
    case ENOEXEC: case EISDIR: return 11;
    default: return 0;
  }
}

// The program's path, found in PATH when the name has no slash; empty when not found.
std::string ResolveProgram(const std::filesystem::path& program, int& error) {
  const std::string name = program.string();
  error = ENOENT;
  if (name.empty()) return {};
  // A name with a slash is returned unchecked; if it cannot be run, execve reports that later
  // through the pipe.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    // An empty entry, as in "/bin::/usr/bin", stands for the current directory.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    // The search goes on after a file that may not be executed, but the refusal is remembered, so
    // the caller gets code 5 instead of 2 when no later directory has the program.
    if (errno == EACCES) error = EACCES;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

std::vector<std::string> EnvironmentWithPrefix(const std::filesystem::path& prefix) {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    // 16 is the length of "VARNHOLT_PREFIX=". An inherited entry is left out so that the child
    // finds only the one added below.
    if (std::strncmp(*entry, "VARNHOLT_PREFIX=", 16) != 0) env.emplace_back(*entry);
  }
  env.push_back("VARNHOLT_PREFIX=" + prefix.string());
  return env;
}

// The pointers refer into texts, which must outlive them and stay unchanged. The closing null is
// how execve finds the end of the list.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child after fork: only async-signal-safe calls from here on. The intermediate
// child reports the grandchild's pid on one pipe; the grandchild reports a failed execve on
// the other, whose end closes on a successful one.
[[noreturn]] void RunDetached(const char* program, char** argv, char** envp, int pidFd, int execFd) {
  ::setsid();
  // The caller waits only for the first child, which exits at once, so the grandchild is never the
  // caller's to reap. Not being the session leader, it also cannot pick up a controlling terminal.
  const pid_t grandchild = ::fork();
  if (grandchild != 0) {
    const int report[2] = {grandchild > 0 ? 0 : EAGAIN, grandchild > 0 ? static_cast<int>(grandchild) : -1};
    if (::write(pidFd, report, sizeof(report)) < 0) _exit(1);
    _exit(0);
  }
  // If the caller runs with a standard stream closed, the pipe may have received descriptor 0, 1
  // or 2, and the dup2 calls below would overwrite it. The copy is 3 or above and still closes on
  // a successful execve.
  if (execFd <= 2) execFd = ::fcntl(execFd, F_DUPFD_CLOEXEC, 3);
  const int devNull = ::open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    // A descriptor of 2 or below is itself one of the standard streams now and must stay open.
    if (devNull > 2) ::close(devNull);
  }
  ::execve(program, argv, envp);
  // Reached only when execve failed, so errno holds its reason.
  const int report[2] = {errno, -1};
  if (::write(execFd, report, sizeof(report)) < 0) _exit(127);
  _exit(127);
}

// True only when both ints arrived in full; end of file before that gives false, which
// StartProgman reads as news of its own on the exec pipe.
bool ReadReport(int fd, int (&report)[2]) {
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(report);
  while (got < sizeof(report)) {
    const ssize_t n = ::read(fd, bytes + got, sizeof(report) - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<ProgmanLink> ProgmanLink::Connect(const std::filesystem::path& prefix, int replyTimeoutMs) {
  if (!IsPrivateDirectory(RunDirectory(prefix))) return std::nullopt;
  UniqueFd fd = ConnectUnixSocket(ProgmanSocketPath(prefix));
  if (!fd) return std::nullopt;
  SetTimeouts(fd.get(), replyTimeoutMs);
  ProgmanLink link(std::move(fd));
  // A connect can succeed as soon as the listening socket queues it, before the other side serves
  // it; only the ping's reply shows that progman answers.
  if (!link.Ping()) return std::nullopt;
  return link;
}

void ProgmanLink::Close() {
  fd_.reset();
  received_.clear();
}

bool ProgmanLink::Execute(std::string_view commands) { return RoundTrip(RequestKind::Execute, commands); }
bool ProgmanLink::Hide() { return RoundTrip(RequestKind::Hide, {}); }
bool ProgmanLink::Show() { return RoundTrip(RequestKind::Show, {}); }
bool ProgmanLink::Ping() { return RoundTrip(RequestKind::Ping, {}); }

bool ProgmanLink::RoundTrip(RequestKind kind, std::string_view payload) {
  const std::optional<std::string> reply = Ask(kind, payload);
  return reply && *reply == kReplyOk;
}

std::optional<std::string> ProgmanLink::Ask(RequestKind kind, std::string_view payload) {
  if (!fd_) return std::nullopt;
  const std::optional<std::string> line = EncodeRequest(kind, payload);
  // Nothing has been sent at this point, so a request that cannot be encoded leaves the link open.
  if (!line) return std::nullopt;
  std::string reply;
  // A lost or late reply would leave the stream out of step: the link is given up then.
  if (!SendAll(fd_.get(), *line) || !ReadReplyLine(reply)) {
    Close();
    return std::nullopt;
  }
  return reply;
}

std::optional<std::vector<ListedItem>> ProgmanLink::ListGroup(std::string_view name, bool* known) {
  if (known) *known = false;
  const std::optional<std::string> reply = Ask(RequestKind::List, name);
  if (!reply) return std::nullopt;
  if (*reply == kReplyFail) {
    if (known) *known = true;
    return std::nullopt;
  }
  // A reply that is no valid listing leaves known false, as if progman had not been asked, though
  // the link stays open.
  std::optional<std::vector<ListedItem>> items = DecodeListing(*reply);
  if (known) *known = items.has_value();
  return items;
}

// Bytes after the newline stay in received_ for the next call.
bool ProgmanLink::ReadReplyLine(std::string& line) {
  while (true) {
    const std::size_t newline = received_.find('\n');
    if (newline != std::string::npos) {
      line = received_.substr(0, newline);
      received_.erase(0, newline + 1);
      return true;
    }
    // Tested only while no newline has come, so an endless line is given up at most 512 bytes past
    // the limit.
    if (received_.size() > kMaxLineLength) return false;
    char buffer[512];
    const ssize_t n = ::recv(fd_.get(), buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    // Covers a closed connection (0) as well as an expired timeout (-1).
    if (n <= 0) return false;
    received_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool FindProgman(const std::filesystem::path& prefix) { return ProgmanLink::Connect(prefix, 2000).has_value(); }

StartResult StartProgman(const std::filesystem::path& program, const std::filesystem::path& prefix) {
  int error = 0;
  std::string resolved = ResolveProgram(program, error);
  if (resolved.empty()) return {StartErrorCode(error), -1, error};
  // All strings and pointer arrays are built before the fork, because the child must not allocate
  // memory.
  std::vector<std::string> args = {resolved, "--windowless"};
  std::vector<std::string> env = EnvironmentWithPrefix(std::filesystem::absolute(prefix));
  std::vector<char*> argv = PointersTo(args);
  std::vector<char*> envp = PointersTo(env);

  std::optional<Pipe> pidPipe = OpenPipe();
  if (!pidPipe) return {0, -1, errno};
  std::optional<Pipe> execPipe = OpenPipe();
  if (!execPipe) return {0, -1, errno};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pidPipe->read.get());
    ::close(execPipe->read.get());
    RunDetached(resolved.c_str(), argv.data(), envp.data(), pidPipe->write.get(), execPipe->write.get());
  }
  // Saved now, since closing the pipe ends may change errno.
  const int forkError = errno;
  // The parent has to give up its write ends before reading: while it held one, the read of the
  // exec pipe would never see end of file after a successful start.
  pidPipe->write.reset();
  execPipe->write.reset();
  StartResult result{0, -1, 0};
  int report[2] = {0, -1};
  if (child < 0) {
    result.error = forkError;
  } else {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure[2] = {0, -1};
    if (!ReadReport(pidPipe->read.get(), report) || report[0] != 0) {
      result.error = report[0];
    } else if (ReadReport(execPipe->read.get(), failure)) {
      result.code = StartErrorCode(failure[0]);
      result.error = failure[0];
    } else {
      result.code = kStartSucceeded;
      result.pid = report[1];
    }
  }
  return result;
}

std::filesystem::path DefaultProgmanProgram() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = self.parent_path() / "progman";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "progman";
}

}  // namespace platform::dde

namespace platform::dde {

ProgmanShell::ProgmanShell(std::filesystem::path prefix, std::filesystem::path program)
    : prefix_(std::move(prefix)), program_(std::move(program)) {}

// IsOpen only says that this side has not closed the link. If progman has quit, the next request
// fails and closes it, and the call after that reconnects. The pointer is good until link_ is
// replaced or reset.
ProgmanLink* ProgmanShell::Link() {
  if (link_ && link_->IsOpen()) return &*link_;
  link_ = ProgmanLink::Connect(prefix_);
  return link_ ? &*link_ : nullptr;
}

bool ProgmanShell::FindWindow() { return Link() != nullptr; }

// Returns once the program is executing, which may be before it listens on its socket, so a
// FindWindow right afterwards can still fail. A failed start sets the stored pid back to -1.
int ProgmanShell::StartMinimized() {
  const StartResult result = StartProgman(program_, prefix_);
  startedPid_ = result.pid;
  return result.code;
}

bool ProgmanShell::HideWindow() {
  ProgmanLink* link = Link();
  return link && link->Hide();
}

bool ProgmanShell::ShowWindow() {
  ProgmanLink* link = Link();
  return link && link->Show();
}

bool ProgmanShell::Initiate() { return Link() != nullptr; }

bool ProgmanShell::Execute(std::string_view command) {
  ProgmanLink* link = Link();
  return link && link->Execute(command);
}

std::optional<std::vector<ListedItem>> ProgmanShell::ListGroup(std::string_view name, bool* known) {
  ProgmanLink* link = Link();
  if (link == nullptr) {
    if (known) *known = false;
    return std::nullopt;
  }
  return link->ListGroup(name, known);
}

void ProgmanShell::Terminate() { link_.reset(); }

}  // namespace platform::dde
