/*
 * Passes the same bytes to both readers of the configuration and ignores their results; only a
 * crash counts.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos/drive_config.h"

// The input is a prefix's drives.ini.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::dos::ParseDrivesIni(text, "/prefix");
  platform::dos::ConfiguredSearchPath(text);
  return 0;
}
