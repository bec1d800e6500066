#pragma once

#include <sys/inotify.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/unique_fd.h"

// The inotify instance behind a cache of what host directories hold: opened on first use, its
// watches set and removed through it, and its queue read whole before the cache answers again.
namespace platform::dos {

class ChangeNotifier {
 public:
  ChangeNotifier() = default;
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  // Opens the instance on first use; false when none can be had (and from then on).
  bool Ready();
  bool IsOpen() const { return fd_.valid(); }
  // A watch on what the path leads to now; -1 when none can be set.
  int AddWatch(const std::string& path, std::uint32_t events);
  void RemoveWatch(int watch);
  // Hands over every event queued now, in order, with the entry name it carries (empty for an
  // event of the watched directory itself), until the queue is empty.
  void Drain(const std::function<void(const inotify_event& event, std::string_view entry)>& onEvent);

 private:
  platform::files::UniqueFd fd_;
  bool failed_ = false;
};

}  // namespace platform::dos
