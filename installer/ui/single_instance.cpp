/*
 * Keeps to one installer per user through a local socket in the run folder. A start calls
 * OtherRunning first, which knocks at an earlier start, and calls Listen only when nobody
 * answered, because Listen takes over the socket path. Both check the folder before they touch the
 * socket.
 */
#include "installer/ui/single_instance.h"

#include <unistd.h>

#include <QLocalSocket>

#include "platform/files/unique_fd.h"

#include "platform/dde/dde_protocol.h"
#include "platform/dde/listener_notifier.h"
#include "platform/dde/local_listener.h"

namespace installer::ui {

namespace dde = platform::dde;

namespace {
constexpr int kAnswerTimeoutMs = 500;
}  // namespace

SingleInstance::SingleInstance(std::filesystem::path runDirectory) : runDirectory_(std::move(runDirectory)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::OtherRunning() {
  if (!dde::IsPrivateDirectory(runDirectory_)) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(SocketPath().string()));
  if (!socket.waitForConnected(kAnswerTimeoutMs)) return false;
  // Compared before anything is written, so a process of another user gets no message.
  if (dde::PeerUid(static_cast<int>(socket.socketDescriptor())) != ::geteuid()) return false;
  socket.write("raise\n");
  socket.waitForBytesWritten(kAnswerTimeoutMs);
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::Listen(std::function<void()> raise) {
  if (!dde::MakePrivateDirectory(runDirectory_)) return false;
  // Nobody answered on the socket, so a file left there by a crashed run can go.
  std::optional<dde::LocalListener> listener = dde::LocalListener::Listen(SocketPath());
  if (!listener) return false;
  // The connection itself is the signal; the text sent over it is not read here.
  notifier_ = std::make_unique<dde::ListenerNotifier>(std::move(*listener), [raise](platform::files::UniqueFd) {
    if (raise) raise();
  });
  return true;
}

}  // namespace installer::ui
