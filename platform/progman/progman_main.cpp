// progman: keeps the program groups of a prefix and accepts the group commands of the
// installer on a private local socket.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dde/dde_protocol.h"
#include "platform/dde/listener_notifier.h"
#include "platform/dde/local_listener.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/prefix_check.h"
#include "platform/files/unique_fd.h"
#include "platform/progman/progman_arguments.h"
#include "platform/progman/progman_service.h"
#include "platform/progman/progman_window.h"
#include "platform/progman/png_icon_theme_writer.h"

namespace dde = platform::dde;
namespace pm = platform::progman;

namespace {

// Held for the life of the process: a second `progman` of the same prefix leaves at once.
class InstanceLock {
 public:
  explicit InstanceLock(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (!fd_) {
      error_ = errno;
    } else if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
    } else if (errno != EWOULDBLOCK) {
      error_ = errno;
    }
  }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  bool Held() const { return held_; }
  // Why the lock could not be taken at all; 0 when it is held here or by another `progman`.
  int Error() const { return error_; }

 private:
  platform::files::UniqueFd fd_;
  bool held_ = false;
  int error_ = 0;
};

int quitPipe[2] = {-1, -1};

void RequestQuit(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so that the socket file is removed on the way out.
void QuitOnTerminationSignals(QApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitPipe) != 0) return;
  auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, &QApplication::quit);
  struct sigaction action {};
  action.sa_handler = RequestQuit;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

// Changes reach the group files and the menu at the latest this long after they were made.
constexpr int kFlushDelayMs = 250;

// Without a window, `progman` ends this long after its last client left (or after it started,
// when none comes): the installer's conversation is over by then, and its files are written.
constexpr int kWindowlessIdleMs = 2000;

// Counts the open connections and runs `whenIdle` once none has been open for the idle time.
class IdleWatch {
 public:
  IdleWatch(QObject* context, std::function<void()> whenIdle) {
    timer_.setSingleShot(true);
    timer_.setInterval(kWindowlessIdleMs);
    QObject::connect(&timer_, &QTimer::timeout, context, std::move(whenIdle));
  }
  void Start() { timer_.start(); }
  void Opened() {
    ++open_;
    timer_.stop();
  }
  void Closed() {
    if (open_ > 0 && --open_ == 0) timer_.start();
  }

 private:
  QTimer timer_;
  int open_ = 0;
};

void ServeConnection(platform::files::UniqueFd fd, pm::ProgmanService& service, QTimer& flushTimer, QObject* parent,
                     IdleWatch* idle) {
  auto* socket = new QLocalSocket(parent);
  if (!socket->setSocketDescriptor(fd.get())) {
    delete socket;
    return;
  }
  fd.release();  // the socket owns it now
  if (idle != nullptr) idle->Opened();
  auto buffer = std::make_shared<QByteArray>();
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, &service, &flushTimer] {
    buffer->append(socket->readAll());
    qsizetype newline;
    while ((newline = buffer->indexOf('\n')) >= 0) {
      const QByteArray line = buffer->left(newline);
      buffer->remove(0, newline + 1);
      const std::string reply = service.HandleRequestLine(std::string_view(line.constData(), line.size())) + "\n";
      socket->write(reply.data(), static_cast<qint64>(reply.size()));
    }
    if (service.HasPendingChanges() && !flushTimer.isActive()) flushTimer.start();
    if (static_cast<std::size_t>(buffer->size()) > dde::kMaxLineLength) socket->abort();
  });
  // A client that leaves has finished its changes.
  QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, &service, idle] {
    service.FlushAndTell();
    if (idle != nullptr) idle->Closed();
    socket->deleteLater();
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Decided before a display is opened, so that these work anywhere.
  const pm::ProgmanArguments arguments = pm::ParseProgmanArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (arguments.mode) {
    case pm::ProgmanArguments::Mode::Help:
      std::fputs(pm::ProgmanUsageText().c_str(), stdout);
      return 0;
    case pm::ProgmanArguments::Mode::Version:
      std::fputs(pm::ProgmanVersionText().c_str(), stdout);
      return 0;
    case pm::ProgmanArguments::Mode::Bad:
      std::fprintf(stderr, "progman: %s\n%s", arguments.error.c_str(), pm::ProgmanUsageText().c_str());
      return 2;
    case pm::ProgmanArguments::Mode::Run:
      break;
  }
  const platform::dos::PrefixChoice prefixChoice = platform::dos::ChooseDefaultPrefix();
  if (!prefixChoice.ok()) {
    std::fprintf(stderr, "progman: %s\n", prefixChoice.problem.c_str());
    return 2;
  }
  const std::filesystem::path& prefix = prefixChoice.path;

  QApplication app(argc, argv);
  QApplication::setApplicationName("progman");

  std::string error;
  if (!dde::MakePrivateDirectory(dde::RunDirectory(prefix), &error)) {
    std::fprintf(stderr, "progman: %s\n", error.c_str());
    return 1;
  }
  InstanceLock lock(dde::ProgmanLockPath(prefix));
  if (!lock.Held()) {
    if (lock.Error() == 0) return 0;  // another `progman` serves the prefix
    std::fprintf(stderr, "progman: cannot lock %s: %s\n", dde::ProgmanLockPath(prefix).c_str(),
                 std::strerror(lock.Error()));
    return 1;
  }

  // The prefix's machine, opened here and handed to the service; nothing else reaches it.
  const std::unique_ptr<platform::dos::Machine> machine = platform::dos::Machine::Open(prefix);
  pm::PngIconThemeWriter icons;
  pm::ProgmanService service(*machine, pm::XdgDirectoriesFromEnvironment(), &icons);
  pm::ProgmanWindow window(service);
  service.onGroupsChanged = [&window] { window.Reload(); };
  service.onWriteFailed = [](const pm::WriteStatus& failure) {
    std::fprintf(stderr, "progman: %s\n", failure.Describe().c_str());
  };
  if (!arguments.windowless) {
    service.onWindowVisibility = [&window](bool visible) { window.SetVisibleQuietly(visible); };
  }
  std::unique_ptr<IdleWatch> idle;
  if (arguments.windowless) {
    // The last flush follows the event loop.
    idle = std::make_unique<IdleWatch>(&app, [] { QApplication::quit(); });
  }

  QTimer flushTimer;
  flushTimer.setSingleShot(true);
  flushTimer.setInterval(kFlushDelayMs);
  QObject::connect(&flushTimer, &QTimer::timeout, &app, [&service] { service.FlushAndTell(); });

  // The lock is held, so a socket file there was left by a `progman` that ended without
  // cleaning up.
  std::optional<dde::LocalListener> listener = dde::LocalListener::Listen(dde::ProgmanSocketPath(prefix), &error);
  if (!listener) {
    std::fprintf(stderr, "progman: cannot listen: %s\n", error.c_str());
    return 1;
  }
  // The connections belong to `serving`, which ends before the service does.
  dde::ListenerNotifier serving(std::move(*listener),
                                [&](platform::files::UniqueFd fd) { ServeConnection(std::move(fd), service, flushTimer, &serving, idle.get()); });

  QuitOnTerminationSignals(app);
  if (arguments.windowless) {
    idle->Start();
  } else if (arguments.minimized) {
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.showMinimized();
  } else {
    window.show();
  }
  const int result = app.exec();
  // Changes that cannot be written now are lost: that ends `progman` with a failure.
  const bool written = service.FlushAndTell();
  service.onGroupsChanged = nullptr;
  return written ? result : 1;
}
