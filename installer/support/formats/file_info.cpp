/*
 * Gathers a file's directory record and turns it into a two-line description. The name and size
 * are replaced by those in a split or compressed header where the file begins with one, read
 * through a file port so that DOS and host files share the code. The host functions fill the
 * record from stat, then use the same header reading and the same text layout, with backslashes
 * only while the text is built.
 */
#include "installer/support/formats/file_info.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/host_file.h"
#include "installer/support/formats/split_file.h"
#include "installer/support/path_ops.h"
#include "platform/dos/dos_time.h"
#include "platform/files/little_endian.h"

namespace installer::formats {
namespace {

using platform::files::Le32;

}  // namespace

// A file that cannot be opened, is shorter than 8 bytes or has neither magic leaves `info`
// untouched. Each field is stored as soon as it is read, so a header that ends inside the size
// still supplies the name.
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
    // The first piece's data follows the split header. Reading its first 8 bytes into the same
    // buffer lets the test below recognize a compressed file inside, whose name and size then
    // replace the split header's.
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

std::string FileInfoText(const std::string& directory, const FileInfo& info, const std::string& date,
                         const std::string& time) {
  // Nothing is put between the two parts, so `directory` must end in a separator or be empty.
  std::string line1 = directory + info.name;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which characters above 127 may give.
  for (char& c : line1) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return installer::ShortenPath(line1, 36) + '\r' + std::to_string(info.size) + " Bytes, " + date +
         ", " + time + ", " + installer::AttributeText(info.attributes);
}

namespace host {

bool GetFileInfo(const std::filesystem::path& path, FileInfo& info) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // The record is reset only after stat succeeds, so a missing file leaves the caller's `info`
  // alone.
  info = FileInfo();
  info.name = path.filename().string();
  info.attributes = S_ISDIR(st.st_mode) ? platform::dos::kAttrDirectory : platform::dos::kAttrArchive;
  if (::access(path.c_str(), W_OK) != 0) info.attributes |= platform::dos::kAttrReadOnly;
  // The field has 32 bits: a 5 GiB file is entered as 4294967295 rather than wrapping to 1 GiB.
  info.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(st.st_size, 0xFFFFFFFFu));
  info.dateTime = platform::dos::FromHostTime(st.st_mtim.tv_sec).Packed();
  HostFilePort files;
  if (!S_ISDIR(st.st_mode)) ApplyStoredNameAndSize(files, path.string(), info);
  return true;
}

std::string FileInfoText(const std::filesystem::path& path) {
  FileInfo info;
  if (!GetFileInfo(path, info)) return std::string();
  // Shortening works on backslashes; a host path shows with slashes again.
  std::string directory = path.parent_path().string();
  // An empty directory stays empty, so a bare file name is not shown as if it stood in the root.
  if (!directory.empty() && directory.back() != '/') directory += '/';
  std::replace(directory.begin(), directory.end(), '/', '\\');
  const platform::dos::CivilTime t = platform::dos::Unpack(platform::dos::DateTime::FromPacked(info.dateTime));
  char date[32], time[32];
  // 5 March 2024 becomes "03-05-24".
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", t.month, t.day, t.year % 100);
  // Hours 0 and 12 both show as 12: 0:05:00 gives "12:05:00 AM" and 15:04:09 gives "3:04:09 PM".
  std::snprintf(time, sizeof time, "%d:%02d:%02d %s", t.hour % 12 == 0 ? 12 : t.hour % 12, t.minute,
                t.second, t.hour < 12 ? "AM" : "PM");
  std::string text = formats::FileInfoText(directory, info, date, time);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace host
}  // namespace installer::formats
