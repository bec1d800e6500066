#include "platform/dos/change_notifier.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::dos {

ChangeNotifier::~ChangeNotifier() {
  if (fd_ >= 0) ::close(fd_);
}

bool ChangeNotifier::Ready() {
  if (fd_ >= 0) return true;
  if (failed_) return false;
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  failed_ = fd_ < 0;
  return !failed_;
}

int ChangeNotifier::AddWatch(const std::string& path, std::uint32_t events) {
  return fd_ < 0 ? -1 : ::inotify_add_watch(fd_, path.c_str(), events);
}

void ChangeNotifier::RemoveWatch(int watch) {
  if (fd_ >= 0) ::inotify_rm_watch(fd_, watch);
}

void ChangeNotifier::Drain(const std::function<void(const inotify_event& event, std::string_view entry)>& onEvent) {
  if (fd_ < 0) return;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      onEvent(event, std::string_view(name, ::strnlen(name, event.len)));
    }
  }
}

}  // namespace platform::dos
