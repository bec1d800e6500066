#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "calculator/session/settings.h"

// The input is the calculator's settings file, read from a program directory of its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string directory = [] {
    std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::filesystem::path dir = base / ("varnholt-fuzz-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    static const std::filesystem::path removed = dir;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removed, ec);
    });
    return dir.string() + "/";
  }();
  {
    std::ofstream out(calculator::shell::SettingsFilePath(directory), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  calculator::shell::Settings settings;
  calculator::shell::ReadSettings(settings, directory, [](std::string_view) {});
  calculator::shell::FormatSettings(settings);
  return 0;
}
