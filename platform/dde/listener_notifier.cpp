/*
 * Connects a non-blocking listener to the Qt event loop: the read notifier calls AcceptWaiting,
 * which hands over connections until the queue is empty, and a failure other than EAGAIN switches
 * the notifier off until a one-shot 100 ms timer turns it on and tries again.
 */
#include "platform/dde/listener_notifier.h"

#include <cerrno>

namespace platform::dde {

namespace {
constexpr int kResumeAfterShortageMs = 100;
}  // namespace

ListenerNotifier::ListenerNotifier(LocalListener listener, std::function<void(platform::files::UniqueFd connection)> onConnection, QObject* parent)
    : QObject(parent),
      listener_(std::move(listener)),
      onConnection_(std::move(onConnection)),
      notifier_(listener_.Descriptor(), QSocketNotifier::Read) {
  resume_.setSingleShot(true);
  resume_.setInterval(kResumeAfterShortageMs);
  QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { AcceptWaiting(); });
  QObject::connect(&resume_, &QTimer::timeout, this, [this] {
    // Enabled before the retry, so that another failure inside AcceptWaiting can switch it off
    // again.
    notifier_.setEnabled(true);
    AcceptWaiting();
  });
}

void ListenerNotifier::AcceptWaiting() {
  while (true) {
    LocalListener::Accepted accepted = listener_.Accept();
    if (accepted.fd) {
      onConnection_(std::move(accepted.fd));
      continue;
    }
    if (accepted.error != EAGAIN) {
      // The connection stays queued; looking again at once would only spin.
      notifier_.setEnabled(false);
      resume_.start();
    }
    return;
  }
}

}  // namespace platform::dde
