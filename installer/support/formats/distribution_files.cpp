#include "installer/support/formats/distribution_files.h"

#include "installer/support/formats/compressed_file.h"
#include "platform/dos/dos_codes.h"
#include "platform/profile/profile.h"

namespace varnholt::formats {

ResultCode ReadCompressedName(std::string& name, const std::string& path) {
  DosFilePort files(dos::CurrentMachine());
  return ReadCompressedName(files, name, path);
}

ResultCode ExpandFile(const std::string& source, const std::string& dest) {
  ResultCode code;
  try {
    DosFilePort files(dos::CurrentMachine());
    code = ExpandFile(files, source, dest);
  } catch (const std::bad_alloc&) {
    code = kNotEnoughMemory;
  }
  dos::LastDosError = code;
  return code;
}

bool GetFileInfo(const std::string& path, FileInfo& info) {
  dos::FindState state;
  auto found = dos::CurrentMachine().FindFirst(path, 0x3F, state);
  if (!found.ok()) return false;
  info.attributes = found.value.attributes;
  info.date_time = found.value.stamp.Packed();
  info.size = found.value.size;
  info.name = found.value.name;
  DosFilePort files(dos::CurrentMachine());
  if (!(info.attributes & dos::kAttrDirectory)) ApplyStoredNameAndSize(files, path, info);
  return true;
}

IntlSettings ProfileIntlSettings() {
  IntlSettings intl;
  intl.i_time = profile::GetProfileInt("intl", "iTime", 0);
  intl.s1159 = profile::GetProfileString("intl", "s1159", "AM", 5);
  intl.s2359 = profile::GetProfileString("intl", "s2359", "PM", 5);
  intl.i_tlzero = profile::GetProfileInt("intl", "iTLZero", 0);
  intl.s_time = profile::GetProfileString("intl", "sTime", ":", 2);
  intl.s_short_date = profile::GetProfileString("intl", "sShortDate", "MM-dd-yy", 11);
  return intl;
}

std::string FileInfoText(const std::string& path) {
  FileInfo info;
  if (!GetFileInfo(path, info)) return std::string();
  std::size_t cut = path.find_last_of("\\:");
  std::string directory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  return FileInfoText(directory.substr(0, 67), info, ProfileIntlSettings());
}

}  // namespace varnholt::formats
