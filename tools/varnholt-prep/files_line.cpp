/*
 * Turns an installed file name into its name on the disks by one shared ending rule, and writes a
 * [FILES] value back with three fields replaced.
 */
#include "tools/varnholt-prep/files_line.h"

namespace installer::prep {
namespace {

std::string ReplaceExtensionEnd(const std::string& name, char last) {
  std::size_t dot = name.find('.');
  if (dot == std::string::npos) return name + "." + last;
  // TABULON.EXE has 11 - 7 - 1 = 3 letters after the dot, so the last is replaced.
  if (name.size() - dot - 1 == 3) return name.substr(0, name.size() - 1) + last;
  return name + last;
}

}  // namespace

std::string CompressedDiskName(const std::string& name) { return ReplaceExtensionEnd(name, '_'); }

std::string FirstPieceName(const std::string& name) { return ReplaceExtensionEnd(name, '0'); }

std::optional<std::string> RewrittenFilesValue(installer::FilesLine line, const std::string& diskName,
                                               std::uint64_t installedSize, std::uint64_t stagedSize) {
  line.file = diskName;
  line.bytes = std::to_string(installedSize);
  line.stagedBytes = std::to_string(stagedSize);
  return installer::FormatFilesLine(line);
}

}  // namespace installer::prep
