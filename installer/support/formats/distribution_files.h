#pragma once

#include <string>

#include "installer/support/formats/disk_join.h"
#include "installer/support/formats/dos_file_port.h"
#include "installer/support/formats/file_info.h"
#include "installer/support/formats/result_codes.h"
#include "installer/support/formats/split_file.h"

// The installer's operations on compressed and split distribution files, on DOS paths of the
// machine each is handed; the forms without a machine act on the current one (PublishedMachine).
namespace installer::formats {

// Joining a split file: JoinSplitFile of disk_join.h with a DosFilePort of the current machine
// as the context's paths.

// `name` first receives the path's file-name part, then, on success, the name stored in the
// header. 65 when the file cannot be opened, 29 for fewer than 21 bytes, 11 for a wrong magic or
// a stored name that is not a plain file name.
ResultCode ReadCompressedName(platform::dos::Machine& machine, std::string& name, const std::string& path);
ResultCode ReadCompressedName(std::string& name, const std::string& path);

// Expands a "ZANLZSS2" file into `dest` with the source's date and time. 6000 for one file,
// 8 without memory, DOS codes for opening and creating, 11 for a bad header, 29 when reading the
// data fails, 5 for a full disk. Also stored in platform::dos::LastDosError. A failure leaves nothing new
// under `dest`'s name.
ResultCode ExpandFile(platform::dos::Machine& machine, const std::string& source, const std::string& dest);
ResultCode ExpandFile(const std::string& source, const std::string& dest);

// The directory record of a path (false when find-first finds nothing), with the stored name and
// size of a split or compressed file.
bool GetFileInfo(platform::dos::Machine& machine, const std::string& path, FileInfo& info);
bool GetFileInfo(const std::string& path, FileInfo& info);

// Two lines separated by a carriage return: the directory and stored name in lower case cut to
// 36 characters, then size, date and time in the [intl] forms of WIN.INI, and attributes. Empty
// when the file does not exist.
std::string FileInfoText(platform::dos::Machine& machine, const std::string& path);
std::string FileInfoText(const std::string& path);

}  // namespace installer::formats
