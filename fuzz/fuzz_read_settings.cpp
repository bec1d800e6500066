#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "calculator/session/settings.h"
#include "fuzz/scratch_folder.h"

// The input is the calculator's settings file, read from a program directory of its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const installer::fuzz::ScratchFolder folder("settings");
  const std::string directory = folder.WithSlash();
  {
    std::ofstream out(calculator::session::SettingsFilePath(directory), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  calculator::session::Settings settings;
  calculator::session::ReadSettings(settings, directory, [](std::string_view) {});
  calculator::session::FormatSettings(settings);
  return 0;
}
