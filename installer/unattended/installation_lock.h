#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/unique_fd.h"

// One installation per prefix at a time: windowed, unattended and uninstall runs hold one lock,
// <prefix>/run/install.lock in the run folder that only the user may enter. A second run does
// not wait: it says that another installation is running and writes nothing. The lock ends with
// the process, also when it crashes.
namespace installer::unattended {

inline constexpr std::string_view kAnotherInstallationRunning =
    "another installation is running in that prefix";

class InstallationLock {
 public:
  // The lock, or nothing with `problem` saying why (kAnotherInstallationRunning when another
  // run holds it).
  static std::optional<InstallationLock> Take(const std::filesystem::path& prefix,
                                              std::string& problem);

  InstallationLock(InstallationLock&& other) noexcept = default;
  InstallationLock& operator=(InstallationLock&& other) noexcept = default;
  InstallationLock(const InstallationLock&) = delete;
  InstallationLock& operator=(const InstallationLock&) = delete;

  static std::filesystem::path PathFor(const std::filesystem::path& prefix);

 private:
  explicit InstallationLock(platform::files::UniqueFd fd) : fd_(std::move(fd)) {}
  platform::files::UniqueFd fd_;
};

}  // namespace installer::unattended
