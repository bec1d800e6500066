#pragma once

#include <filesystem>
#include <string>

#include "installer/support/dos_file.h"
#include "installer/support/formats/file_port.h"

namespace installer::formats {

// The directory record of a file (attributes, packed DOS date and time, size, 8.3 name).
using FileInfo = installer::FileInfo;

// For a file that begins with a "ZANSPLIT" or "ZANLZSS2" header, puts the stored name and size
// into `info` (a split file holding a compressed file reports the compressed file's). Fields
// whose read comes up short keep their directory values.
void ApplyStoredNameAndSize(FilePort& files, const std::string& path, FileInfo& info);

// The two lines of a file description: the directory and name in lower case cut to 36
// characters, a carriage return, then "<size> Bytes, <date>, <time>, <attributes>".
std::string FileInfoText(const std::string& directory, const FileInfo& info, const std::string& date,
                         const std::string& time);

namespace host {

// The record of an existing host file (false when there is none), with stored names and sizes.
bool GetFileInfo(const std::filesystem::path& path, FileInfo& info);

// FileInfoText of a host file with the default [intl] forms (MM-dd-yy, 12-hour clock); empty
// when the file does not exist.
std::string FileInfoText(const std::filesystem::path& path);

}  // namespace host
}  // namespace installer::formats
