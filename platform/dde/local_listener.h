#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files/unique_fd.h"

// A listening local (Unix) socket that only the user's own processes get through. Plain
// POSIX; the event loop that waits on it is the caller's.
namespace platform::dde {

class LocalListener {
 public:
  // Listens at `path` (mode 0600), first removing a file left there: the caller has made
  // sure that no one answers on it. Nothing when the socket cannot be made.
  static std::optional<LocalListener> Listen(const std::filesystem::path& path, std::string* error = nullptr);

  LocalListener(LocalListener&& other) noexcept;
  LocalListener& operator=(LocalListener&& other) noexcept;
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;
  // Stops listening and removes the socket file.
  ~LocalListener();

  // The listening descriptor (non-blocking), for the caller's event loop.
  int Descriptor() const { return fd_.get(); }

  struct Accepted {
    platform::files::UniqueFd fd;  // a connection of a process of this user (close-on-exec)
    int error = 0;                 // when there is none: EAGAIN when no connection waits, else why accept failed
  };
  // The next waiting connection. Connections of other users are closed and passed over.
  Accepted Accept();

 private:
  LocalListener(platform::files::UniqueFd fd, std::filesystem::path path)
      : fd_(std::move(fd)), path_(std::move(path)) {}
  void Close();

  platform::files::UniqueFd fd_;
  std::filesystem::path path_;
};

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> PeerUid(int fd);

// True when accept failed for want of descriptors or memory: a passing state, to be waited
// out rather than a reason to stop listening.
bool IsResourceShortage(int error);

}  // namespace platform::dde
