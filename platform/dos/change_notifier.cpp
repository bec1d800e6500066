/*
 * Wraps one lazily opened, non-blocking inotify descriptor; until Ready has succeeded, AddWatch
 * returns -1 and the other calls do nothing.
 */
#include "platform/dos/change_notifier.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::dos {

bool ChangeNotifier::Ready() {
  if (fd_) return true;
  if (failed_) return false;
  fd_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  // Remembered so that later calls do not try again.
  failed_ = !fd_;
  return !failed_;
}

int ChangeNotifier::AddWatch(const std::string& path, std::uint32_t events) {
  return fd_ ? ::inotify_add_watch(fd_.get(), path.c_str(), events) : -1;
}

void ChangeNotifier::RemoveWatch(int watch) {
  if (fd_) ::inotify_rm_watch(fd_.get(), watch);
}

void ChangeNotifier::Drain(const std::function<void(const inotify_event& event, std::string_view entry)>& onEvent) {
  if (!fd_) return;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // An empty queue ends here with EAGAIN.
    if (got <= 0) return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      // The kernel pads names with NULs and counts them in len: \"a.txt\" may come with len 16 and
      // is cut to 5. The view points into the buffer, so it is valid only during the callback.
      onEvent(event, std::string_view(name, ::strnlen(name, event.len)));
    }
  }
}

}  // namespace platform::dos
