#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The drives of the emulated machine as drives.ini lists them.
namespace platform::dos {

enum class DriveKind {
  Fixed,
  Removable,   // a diskette of unknown format
  Floppy360,
  Floppy720,
  Floppy1200,
  Floppy1440,
  CdRom,
  Network,
  Ram,
  Mapped,      // another letter for the drive named by `mapsTo`
  Other,
};

struct DriveConfig {
  char letter = 'C';               // upper case
  std::filesystem::path hostRoot;  // absolute
  DriveKind kind = DriveKind::Fixed;
  std::string label;               // at most 11 characters, upper case
  std::optional<std::uint64_t> freeBytes;  // reported (and enforced) instead of the file system's figure
  char mapsTo = 0;                 // for DriveKind::Mapped
  bool readOnly = false;           // write-protected disk
  std::optional<std::uint64_t> readFaultAt;  // damaged disk: reads of a file past this offset fail
};

std::optional<DriveKind> DriveKindFromName(std::string_view name);

// Parses drives.ini text. Relative host directories are taken from the prefix.
// Sections name drive letters ("[C]" or "[C:]"); unknown keys and bad sections are skipped.
std::vector<DriveConfig> ParseDrivesIni(std::string_view text, const std::filesystem::path& prefix);

// The drives.ini written into a new prefix: C: in <prefix>/drive_c, Z: the host root, read-only.
// A drive on the host root without a readonly= key is read-only.
std::string DefaultDrivesIni();

// The PATH key of the [Environment] section of drives.ini text: DOS directories, separated by
// ";", that the emulated PATH holds after the Windows and System directories.
std::string ConfiguredSearchPath(std::string_view drivesIniText);

}  // namespace platform::dos
