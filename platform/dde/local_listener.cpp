/*
 * Makes a Unix stream socket at a path and filters who gets through it. Listen binds the file and
 * returns an owner for both descriptor and path; Accept then asks the kernel for each peer's user
 * id through PeerUid and returns the first connection that matches the process's effective user.
 * Closing or destroying the owner removes the socket file again.
 */
#include "platform/dde/local_listener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::dde {

std::optional<LocalListener> LocalListener::Listen(const std::filesystem::path& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path.string() + ": " + why;
    return std::nullopt;
  };
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The terminating NUL must fit too: with the 108 bytes Linux gives sun_path, 107 characters pass
  // and 108 are refused.
  if (text.size() >= sizeof(address.sun_path)) return fail("path too long for a socket");
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  platform::files::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return fail(std::strerror(errno));
  struct stat st {};
  if (::lstat(text.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(text.c_str());
  // The mask keeps the socket closed to others from the moment it exists.
  const mode_t oldMask = ::umask(077);
  const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  // Saved at once, before a later call can overwrite errno.
  const int bindError = errno;
  ::umask(oldMask);
  if (bound != 0) return fail(std::strerror(bindError));
  if (::listen(fd.get(), SOMAXCONN) != 0) {
    const int listenError = errno;
    fd.reset();
    ::unlink(text.c_str());
    return fail(std::strerror(listenError));
  }
  return LocalListener(std::move(fd), path);
}

LocalListener::LocalListener(LocalListener&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::move(other.path_)) {}

LocalListener& LocalListener::operator=(LocalListener&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::move(other.fd_);
    path_ = std::move(other.path_);
  }
  return *this;
}

LocalListener::~LocalListener() { Close(); }

void LocalListener::Close() {
  // A moved-from listener has no descriptor left and stops here, so it does not unlink the file
  // its successor serves.
  if (!fd_) return;
  fd_.reset();
  ::unlink(path_.c_str());
}

LocalListener::Accepted LocalListener::Accept() {
  while (true) {
    platform::files::UniqueFd fd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!fd) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return {{}, errno == EWOULDBLOCK ? EAGAIN : errno};
    }
    // A peer whose id cannot be read gives nullopt, which equals no uid, so it is dropped like a
    // foreign one.
    if (PeerUid(fd.get()) == ::geteuid()) return {std::move(fd), 0};
  }
}

std::optional<uid_t> PeerUid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials)) {
    return std::nullopt;
  }
  return credentials.uid;
}

bool IsResourceShortage(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace platform::dde
