#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/write_status.h"

// Private profile (INI) files with the old rules: section and key names compare without regard
// to case, values are trimmed, a file name without a directory lives in the Windows directory.
// File names are DOS paths of the machine each function is handed. The forms without a machine
// are the published ones for callers that hold none: they act on platform::dos::CurrentMachine()
// and, when no machine is current, read nothing (the default) and write nothing (a failure).
namespace platform::dos {
class Machine;
}

namespace platform::profile {

using platform::dos::Machine;

// The value of key in section, or the default; at most size - 1 characters. Without a key,
// the key names of the section, each followed by a zero character, with one more at the end.
std::string GetPrivateProfileString(const Machine& machine, std::string_view section,
                                    std::optional<std::string_view> key, std::string_view defaultValue,
                                    std::string_view file, std::size_t size = 256);
std::string GetPrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                                    std::string_view defaultValue, std::string_view file, std::size_t size = 256);
// The key names of a section in file order (empty when the section or file is missing).
std::vector<std::string> GetPrivateProfileKeys(const Machine& machine, std::string_view section, std::string_view file);
std::vector<std::string> GetPrivateProfileKeys(std::string_view section, std::string_view file);
// The leading decimal number of the value (0 when it has none), or the default when the key is missing.
int GetPrivateProfileInt(const Machine& machine, std::string_view section, std::string_view key, int defaultValue,
                         std::string_view file);
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue, std::string_view file);

// Writes key=value into section, creating the file and the section as needed. A missing key
// deletes the whole section; a missing value deletes the key. The file is replaced in one step;
// when that fails it is as it was, and the status names the file (its DOS path) and the reason. Fails,
// writing nothing, when another process keeps the file locked for FileLock::kLongestWait.
[[nodiscard]] platform::files::WriteStatus WritePrivateProfile(Machine& machine, std::string_view section,
                                                               std::optional<std::string_view> key,
                                                               std::optional<std::string_view> value,
                                                               std::string_view file);
[[nodiscard]] platform::files::WriteStatus WritePrivateProfile(std::string_view section,
                                                               std::optional<std::string_view> key,
                                                               std::optional<std::string_view> value,
                                                               std::string_view file);
// The same, true when the file was written.
[[nodiscard]] bool WritePrivateProfileString(Machine& machine, std::string_view section,
                                             std::optional<std::string_view> key,
                                             std::optional<std::string_view> value, std::string_view file);
[[nodiscard]] bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                                             std::optional<std::string_view> value, std::string_view file);
// Why the last write on this thread failed when the file could not be had ("C:\WINDOWS\APP.INI
// is locked by another process; gave up after 10 seconds"); empty when it did not fail so.
std::string LastWriteProblem();

// The same over WIN.INI in the Windows directory of the current machine.
std::string GetProfileString(std::string_view section, std::optional<std::string_view> key,
                             std::string_view defaultValue, std::size_t size = 256);
int GetProfileInt(std::string_view section, std::string_view key, int defaultValue);
[[nodiscard]] bool WriteProfileString(std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value);

// The DOS path a profile file name stands for: a bare name is placed in the Windows directory.
std::string ProfilePath(const Machine& machine, std::string_view file);

}  // namespace platform::profile
