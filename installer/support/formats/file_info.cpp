#include "installer/support/formats/file_info.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/host_file.h"
#include "installer/support/formats/split_file.h"

namespace varnholt::formats {
namespace {

constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSystem = 0x04;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

void ReplaceFirst(std::string& text, const std::string& token, const std::string& value) {
  std::size_t at = text.find(token);
  if (at != std::string::npos) text.replace(at, token.size(), value);
}

std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void ApplyStoredNameAndSize(FilePort& files, const std::string& path, FileInfo& info) {
  ResultCode error = kOk;
  std::unique_ptr<InputFile> file = files.OpenRead(path, error);
  if (!file) return;
  std::uint8_t magic[8];
  if (!ReadExactly(*file, magic, sizeof magic)) return;
  if (std::memcmp(magic, kSplitMagic, 8) == 0) {
    std::uint8_t version[2], name[kSplitNameField], size[4];
    if (!ReadExactly(*file, version, sizeof version)) return;
    if (!ReadExactly(*file, name, sizeof name)) return;
    info.name = SplitStoredName(name);
    if (!ReadExactly(*file, size, sizeof size)) return;
    info.size = Le32(size);
    if (!ReadExactly(*file, magic, sizeof magic)) return;
  }
  if (std::memcmp(magic, kCompressedMagic, 8) == 0) {
    std::uint8_t name[kStoredNameField], size[4];
    if (!ReadExactly(*file, name, sizeof name)) return;
    info.name = StoredName(name);
    if (!ReadExactly(*file, size, sizeof size)) return;
    info.size = Le32(size);
  }
}

std::string FormatDate(const IntlSettings& intl, int year, int month, int day) {
  std::string text = intl.s_short_date.substr(0, 10);
  if (text.find("dd") != std::string::npos) {
    ReplaceFirst(text, "dd", TwoDigits(day));
  } else {
    ReplaceFirst(text, "d", std::to_string(day));
  }
  if (text.find("MM") != std::string::npos) {
    ReplaceFirst(text, "MM", TwoDigits(month));
  } else {
    ReplaceFirst(text, "M", std::to_string(month));
  }
  if (text.find("yyyy") != std::string::npos) {
    ReplaceFirst(text, "yyyy", std::to_string(year));
  } else {
    ReplaceFirst(text, "yy", TwoDigits(year % 100));
  }
  return text;
}

std::string FormatTime(const IntlSettings& intl, int hour, int minute, int second, bool with_seconds) {
  const bool twelve_hour = intl.i_time == 0;
  std::string suffix;
  if (twelve_hour) {
    suffix = (hour < 12 ? intl.s1159 : intl.s2359).substr(0, 4);
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
  }
  std::string text = intl.i_tlzero == 0 ? std::to_string(hour) : TwoDigits(hour);
  // An empty separator is a zero character, which ends the formatted text.
  if (intl.s_time.empty()) return text;
  const char separator = intl.s_time[0];
  text += separator + TwoDigits(minute);
  if (with_seconds) text += separator + TwoDigits(second);
  if (twelve_hour) text += " " + suffix;
  return text;
}

std::string AttributeText(std::uint8_t attributes) {
  std::string text = "----";
  if (attributes & kHidden) text[0] = 'H';
  if (attributes & kSystem) text[1] = 'S';
  if (attributes & kReadOnly) text[2] = 'R';
  if (attributes & kArchive) text[3] = 'A';
  return text;
}

std::string ShortenPath(const std::string& path, std::size_t width) {
  std::string text = path;
  bool drive_root = text.size() == 3 && text[1] == ':' && IsSeparator(text[2]);
  if (!text.empty() && IsSeparator(text.back()) && !drive_root) text.pop_back();
  if (text.size() <= width) return text;
  std::size_t first = text.find_first_of("\\/");
  if (first == std::string::npos) return std::string();
  std::string head = text.substr(0, first) + text[first] + "...";
  for (std::size_t at = text.find_first_of("\\/", first + 1); at != std::string::npos;
       at = text.find_first_of("\\/", at + 1)) {
    if (head.size() + text.size() - at <= width) return head + text.substr(at);
  }
  return std::string();
}

std::string FileInfoText(const std::string& directory, const FileInfo& info, const IntlSettings& intl) {
  std::string line1 = directory + info.name;
  for (char& c : line1) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  line1 = ShortenPath(line1, 36);
  const unsigned date = info.date_time >> 16;
  const unsigned time = info.date_time & 0xFFFF;
  std::string line2 = std::to_string(info.size) + " Bytes, " +
                      FormatDate(intl, static_cast<int>(date >> 9) + 1980,
                                 static_cast<int>((date >> 5) & 15), static_cast<int>(date & 31)) +
                      ", " +
                      FormatTime(intl, static_cast<int>(time >> 11), static_cast<int>((time >> 5) & 63),
                                 static_cast<int>((time & 31) * 2), true) +
                      ", " + AttributeText(info.attributes);
  return line1 + '\r' + line2;
}

namespace host {

bool GetFileInfo(const std::filesystem::path& path, FileInfo& info) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  info = FileInfo();
  info.name = path.filename().string();
  if (S_ISDIR(st.st_mode)) info.attributes |= kDirectory;
  else info.attributes |= kArchive;
  if (::access(path.c_str(), W_OK) != 0) info.attributes |= kReadOnly;
  if (!info.name.empty() && info.name[0] == '.') info.attributes |= kHidden;
  info.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(st.st_size, 0xFFFFFFFFu));
  std::tm local {};
  ::localtime_r(&st.st_mtim.tv_sec, &local);
  local.tm_year = std::min(local.tm_year, 80 + 127);
  if (local.tm_year >= 80) {
    unsigned date = static_cast<unsigned>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    unsigned time = static_cast<unsigned>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    info.date_time = (date << 16) | time;
  } else {
    info.date_time = ((1u << 5) | 1u) << 16;
  }
  HostFilePort files;
  if (!S_ISDIR(st.st_mode)) ApplyStoredNameAndSize(files, path.string(), info);
  return true;
}

std::string FileInfoText(const std::filesystem::path& path, const IntlSettings& intl) {
  FileInfo info;
  if (!GetFileInfo(path, info)) return std::string();
  std::string text = path.string();
  std::size_t cut = text.find_last_of('/');
  std::string directory = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
  return varnholt::formats::FileInfoText(directory, info, intl);
}

}  // namespace host
}  // namespace varnholt::formats
