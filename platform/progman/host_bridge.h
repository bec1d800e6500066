#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/progman/write_status.h"

namespace platform::dos {
class Machine;
}

// What `progman` needs from the emulated machine it is given: the Windows directory, DOS paths
// turned into host paths, the profile file PROGMAN.INI, and the rewrite of the files it makes
// again from the group files.
namespace platform::progman {

inline constexpr std::string_view kWindowsDirectoryDos = "C:\\WINDOWS";
inline constexpr std::string_view kProgmanIni = "PROGMAN.INI";

// The host directory of C:\WINDOWS, created when missing.
std::optional<std::filesystem::path> WindowsDirectoryHost(platform::dos::Machine& machine);

// The host path of an absolute DOS path ("C:\DIR\FILE.EXT"); nothing for a relative path,
// an unknown drive or a missing directory on the way.
std::optional<std::filesystem::path> HostPathOfDos(const platform::dos::Machine& machine,
                                                   std::string_view dosPath);

// A path relative to the Windows directory made absolute ("X.GRP" is "C:\WINDOWS\X.GRP").
std::string DosPathInWindowsDirectory(std::string_view dosPath);

// Profile strings of PROGMAN.INI in the machine's Windows directory (section and key names compare
// without regard to case). A write names PROGMAN.INI and the reason when it fails.
std::string ReadProgmanIni(const platform::dos::Machine& machine, std::string_view section, std::string_view key);
WriteStatus WriteProgmanIni(platform::dos::Machine& machine, std::string_view section, std::string_view key,
                            std::string_view value);

// The whole of a regular file of at most `limit` bytes; nothing for anything else.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::size_t limit);

// Replaces `file` with `text` (mode 0644) unless it holds that already. For the desktop files and
// icons made from the group files: they can be made again at any time, so they are replaced
// atomically but not synced one by one. The file and the reason when it could not be written.
WriteStatus WriteIfChanged(const std::filesystem::path& file, std::string_view text);

}  // namespace platform::progman
