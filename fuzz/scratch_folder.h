#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace installer::fuzz {

// A folder of the fuzz run's own for targets whose reader takes a file name: in memory under
// /dev/shm where there is one, named after the target and the process, made when the object is
// made and removed with everything in it when it goes. Held in a function-local static, it lives
// for the whole run and goes when the process ends.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view target) {
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    path_ = base / ("varnholt-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path with a closing slash, as the calculator's folder strings are written.
  std::string WithSlash() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

}  // namespace installer::fuzz
