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
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/dde/dde_protocol.h"
#include "platform/dos/dos_machine.h"
#include "platform/progman/progman_service.h"
#include "platform/progman/progman_window.h"

namespace dde = platform::dde;
namespace pm = platform::progman;

namespace {

// Held for the life of the process: a second `progman` of the same prefix leaves at once.
class InstanceLock {
 public:
  explicit InstanceLock(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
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

void ServeConnection(QLocalSocket* socket, pm::ProgmanService& service) {
  auto buffer = std::make_shared<QByteArray>();
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, &service] {
    buffer->append(socket->readAll());
    qsizetype newline;
    while ((newline = buffer->indexOf('\n')) >= 0) {
      const QByteArray line = buffer->left(newline);
      buffer->remove(0, newline + 1);
      const std::string reply = service.HandleRequestLine(std::string_view(line.constData(), line.size())) + "\n";
      socket->write(reply.data(), static_cast<qint64>(reply.size()));
    }
    if (static_cast<std::size_t>(buffer->size()) > dde::kMaxLineLength) socket->abort();
  });
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("progman");
  const bool minimized = QApplication::arguments().contains("--minimized");

  const std::filesystem::path prefix = std::filesystem::absolute(dde::DefaultPrefix());
  std::string error;
  if (!dde::MakePrivateDirectory(dde::RunDirectory(prefix), &error)) {
    std::fprintf(stderr, "progman: %s\n", error.c_str());
    return 1;
  }
  InstanceLock lock(dde::ProgmanLockPath(prefix));
  if (!lock.Held()) return 0;

  dos::InstallMachine(dos::Machine::Open(prefix));
  pm::ProgmanService service(pm::XdgDirectoriesFromEnvironment());
  pm::ProgmanWindow window(service);
  service.onGroupsChanged = [&window] { window.Reload(); };
  service.onWindowVisibility = [&window](bool visible) { window.SetVisibleQuietly(visible); };

  const std::filesystem::path socketPath = dde::ProgmanSocketPath(prefix);
  QLocalServer server;
  server.setSocketOptions(QLocalServer::UserAccessOption);
  ::unlink(socketPath.c_str());  // left behind by a `progman` that ended without cleaning up
  if (!server.listen(QString::fromStdString(socketPath.string()))) {
    std::fprintf(stderr, "progman: cannot listen on %s: %s\n", socketPath.c_str(),
                 server.errorString().toLocal8Bit().constData());
    return 1;
  }
  ::chmod(socketPath.c_str(), 0600);
  QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, &service] {
    while (QLocalSocket* socket = server.nextPendingConnection()) ServeConnection(socket, service);
  });

  QuitOnTerminationSignals(app);
  if (minimized) {
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.showMinimized();
  } else {
    window.show();
  }
  const int result = app.exec();
  server.close();
  return result;
}
