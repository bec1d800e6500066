#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "installer/engine/installer_ui.h"
#include "platform/dos/dos_machine.h"

// Compressed and split distribution files, reached by DOS paths of the machine each function is
// handed. The forms without a machine act on the current one (PublishedMachine).
namespace installer::engine {

// 0, or the error code of the failed expansion.
std::uint16_t ExpandDosFile(platform::dos::Machine& machine, std::string_view source, std::string_view dest);
std::uint16_t ExpandDosFile(std::string_view source, std::string_view dest);

// The name stored in a compressed file's header; the file-name part of the path when the
// header cannot be read.
std::string ReadCompressedDosName(platform::dos::Machine& machine, std::string_view path);
std::string ReadCompressedDosName(std::string_view path);

// What joining a split file needs of the file installation while it looks for pieces.
struct JoinRequest {
  std::string& sourcePath;  // the disk prompt may change it
  std::string subdirectory;
  long diskNumber = 0;
  std::function<std::string(const std::string& key)> diskLabel;
  std::string caption;
  InstallerUi& ui;
  platform::dos::Machine& machine;  // where the pieces are looked for
};

// Joins a split file into destDir. 0 with `source` changed to the joined file's DOS path, or
// the error code (2 with `source` changed to the path of a missing piece).
std::uint16_t JoinSplitDosFile(std::string& source, std::string_view destDir, JoinRequest& request);

// The two-line description of a file for the replace prompt; empty when it does not exist.
std::string DosFileInfoText(platform::dos::Machine& machine, std::string_view path);
std::string DosFileInfoText(std::string_view path);

}  // namespace installer::engine
