#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace platform::dde {
class ListenerNotifier;
}

namespace installer::ui {

// One running installer per user and prefix: the first start listens on a socket in the
// prefix's run/ folder (private to the user), later ones ask it to come forward. Only
// processes of the same user are heard, and only such a process is taken for a running
// installer.
class SingleInstance {
 public:
  explicit SingleInstance(std::filesystem::path runDirectory);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when another installer of this user answered (it has been asked to raise itself).
  bool OtherRunning();
  // Starts listening; `raise` runs when a later start knocks. False when the run folder
  // cannot be made private or the socket cannot be made; the installer then runs alone.
  bool Listen(std::function<void()> raise);

  std::filesystem::path SocketPath() const { return runDirectory_ / "install.sock"; }

 private:
  std::filesystem::path runDirectory_;
  std::unique_ptr<platform::dde::ListenerNotifier> notifier_;
};

}  // namespace installer::ui
