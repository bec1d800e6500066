#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_machine.h"

// What an installed file or INI value looks like now, on the machine handed in: the installation
// records it, the uninstaller compares against it.
namespace installer::uninstall {

struct FileDigest {
  std::uint32_t size = 0;
  std::string sha256;  // lower-case hex
  std::string head;    // the first bytes (up to 4)
};

// Size and SHA-256 of a file; nothing when it does not exist or cannot be read whole.
std::optional<FileDigest> DigestOfDosFile(platform::dos::Machine& machine, std::string_view path);
// The same of a file already open for reading, read from its start.
std::optional<FileDigest> DigestOfOpenFile(int fd);
// SHA-256 of bytes in lower-case hex.
std::string Sha256Hex(std::string_view bytes);

// The bytes of a file up to `limit`; nothing when it is missing, larger or unreadable.
std::optional<std::string> ReadDosFile(platform::dos::Machine& machine, std::string_view path, std::size_t limit);

struct IniValueState {
  bool fileExists = false;
  bool sectionExists = false;
  std::optional<std::string> value;
  std::vector<std::string> keys;  // of the section, in file order
};
// A key of a profile file (a bare file name lives in the Windows directory of the current
// machine, as the profile functions place it).
IniValueState ReadIniValue(platform::dos::Machine& machine, std::string_view file, std::string_view section, std::string_view key);

enum class VerifiedCopy { kCopied, kNotAsRecorded, kFailed };
// Copies `from` over `to` (a temporary file beside it, then a rename) only when the bytes read
// are those of `expected`; otherwise `to` stays as it is.
VerifiedCopy CopyVerified(platform::dos::Machine& machine, std::string_view from, std::string_view to, const FileDigest& expected);

// The names of what a directory holds (files and directories, hidden ones too), sorted.
std::vector<std::string> DirectoryEntries(platform::dos::Machine& machine, std::string_view directory);

// The directories on the way to `path`, `path` included, that do not exist yet, outermost first.
std::vector<std::string> MissingDirectories(platform::dos::Machine& machine, std::string_view path);

// True when the DOS path names an existing directory.
bool IsDosDirectory(platform::dos::Machine& machine, std::string_view path);

}  // namespace installer::uninstall
