#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/dos_machine.h"
#include "platform/progman/desktop_export.h"
#include "tests/support/scratch_dir.h"

namespace platform::progman::testing {

// A temporary prefix with its own XDG data and config directories; removed at the end. Its
// machine is handed to what the tests build and never made current, so that a call which still
// reached the current machine would find none.
class TemporaryPrefix {
 public:
  TemporaryPrefix() {
    prefix_ = root_ / "prefix";
    std::filesystem::create_directories(prefix_ / "drive_c" / "WINDOWS");
    xdg_ = {root_ / "data", root_ / "config"};
    machine_ = platform::dos::Machine::Open(prefix_);
  }
  TemporaryPrefix(const TemporaryPrefix&) = delete;
  TemporaryPrefix& operator=(const TemporaryPrefix&) = delete;

  platform::dos::Machine& DosMachine() const { return *machine_; }
  const std::filesystem::path& Root() const { return root_; }
  const std::filesystem::path& Prefix() const { return prefix_; }
  const XdgDirectories& Xdg() const { return xdg_; }
  std::filesystem::path Windows() const { return prefix_ / "drive_c" / "WINDOWS"; }
  std::filesystem::path DriveC() const { return prefix_ / "drive_c"; }

  void WriteFile(const std::filesystem::path& file, std::string_view bytes) const {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  test_support::ScratchDir scratch_{"progman-test-"};
  const std::filesystem::path& root_ = scratch_.path();
  std::filesystem::path prefix_;
  XdgDirectories xdg_;
  std::unique_ptr<platform::dos::Machine> machine_;
};

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs desktop-file-validate on a file; its output when it reports an error, else empty.
inline std::string DesktopFileErrors(const std::filesystem::path& file) {
  const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) output += buffer;
    const int status = ::pclose(pipe);
    if (status == 0) return {};
    return output.empty() ? "exit status " + std::to_string(status) : output;
  }
  return "cannot run desktop-file-validate";
}

}  // namespace platform::progman::testing
