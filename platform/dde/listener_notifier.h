#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>

#include "platform/dde/local_listener.h"

namespace platform::dde {

// Serves a LocalListener from the Qt event loop: every connection of the user goes to
// `onConnection`, which then owns its descriptor. When the process runs short of
// descriptors, accepting pauses for a moment and resumes; the listener never stops for good.
class ListenerNotifier : public QObject {
 public:
  ListenerNotifier(LocalListener listener, std::function<void(platform::files::UniqueFd connection)> onConnection, QObject* parent = nullptr);

 private:
  void AcceptWaiting();

  LocalListener listener_;
  std::function<void(platform::files::UniqueFd connection)> onConnection_;
  QSocketNotifier notifier_;
  QTimer resume_;
};

}  // namespace platform::dde
