#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "installer/support/formats/file_port.h"

namespace varnholt::formats {

// The directory record of a file: DOS attribute bits, packed DOS date (high word) and time (low
// word), size and 8.3 name.
struct FileInfo {
  std::uint8_t attributes = 0;
  std::uint32_t date_time = 0;
  std::uint32_t size = 0;
  std::string name;
};

// For a file that begins with a "ZANSPLIT" or "ZANLZSS2" header, puts the stored name and size
// into `info` (a split file holding a compressed file reports the compressed file's). Takes what
// the reads give, as a short file does not make the record wrong for display.
void ApplyStoredNameAndSize(FilePort& files, const std::string& path, FileInfo& info);

// The [intl] settings that dates and times are written with.
struct IntlSettings {
  int i_time = 0;
  std::string s1159 = "AM";
  std::string s2359 = "PM";
  int i_tlzero = 0;
  std::string s_time = ":";
  std::string s_short_date = "MM-dd-yy";
};

std::string FormatDate(const IntlSettings& intl, int year, int month, int day);
std::string FormatTime(const IntlSettings& intl, int hour, int minute, int second, bool with_seconds);
// "HSRA" with "-" for each attribute not set.
std::string AttributeText(std::uint8_t attributes);
// The path cut to at most `width` characters for display: the part before the first separator,
// "\...", then the longest tail of whole components that fits.
std::string ShortenPath(const std::string& path, std::size_t width);

// The two lines, separated by a carriage return, that describe a file: its directory and stored
// name in lower case, then size, date, time and attributes.
std::string FileInfoText(const std::string& directory, const FileInfo& info, const IntlSettings& intl);

namespace host {

// The record of an existing host file (false when there is none), with stored names and sizes.
bool GetFileInfo(const std::filesystem::path& path, FileInfo& info);

// FileInfoText of a host file; empty when the file does not exist.
std::string FileInfoText(const std::filesystem::path& path, const IntlSettings& intl = {});

}  // namespace host
}  // namespace varnholt::formats
