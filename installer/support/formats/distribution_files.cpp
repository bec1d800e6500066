/*
 * Binds the operations on distribution files to the DOS files of an emulated machine. The forms
 * that take a machine wrap it in a DosFilePort and pass it to the port-based code; the forms
 * without one call them with PublishedMachine(). File information starts from a directory search
 * and is then corrected from the file's own header.
 */
#include "installer/support/formats/distribution_files.h"

#include "installer/support/formats/compressed_file.h"
#include "platform/dos/dos_codes.h"
#include "installer/support/date_format.h"
#include "installer/support/dos_file.h"
#include "installer/support/intl_settings.h"
#include "installer/support/path_ops.h"
#include "platform/dos/dos_time.h"

namespace installer::formats {

ResultCode ReadCompressedName(platform::dos::Machine& machine, std::string& name, const std::string& path) {
  DosFilePort files(machine);
  // The DosFilePort argument selects the FilePort overload, so this does not call itself.
  return ReadCompressedName(files, name, path);
}

ResultCode ExpandFile(platform::dos::Machine& machine, const std::string& source, const std::string& dest) {
  ResultCode code;
  // DecodeInto handles running out of memory while decoding; this catches allocations that fail
  // outside it, such as those for opening the files.
  try {
    DosFilePort files(machine);
    code = ExpandFile(files, source, dest);
  } catch (const std::bad_alloc&) {
    code = kNotEnoughMemory;
  }
  // Success is recorded too, so an earlier error does not linger.
  platform::dos::LastDosError = code;
  return code;
}

bool GetFileInfo(platform::dos::Machine& machine, const std::string& path, FileInfo& info) {
  platform::dos::FindState state;
  auto found = machine.FindFirst(path, 0x3F, state);
  if (!found.ok()) return false;
  info.attributes = found.value.attributes;
  info.dateTime = found.value.stamp.Packed();
  info.size = found.value.size;
  info.name = found.value.name;
  DosFilePort files(machine);
  // A directory has no header to read and keeps its directory record.
  if (!(info.attributes & platform::dos::kAttrDirectory)) ApplyStoredNameAndSize(files, path, info);
  return true;
}

std::string FileInfoText(platform::dos::Machine& machine, const std::string& path) {
  FileInfo info;
  // `info` is filled only when the search succeeds, so nothing below may run without this test.
  if (!GetFileInfo(machine, path, info)) return std::string();
  const platform::dos::CivilTime t = platform::dos::Unpack(platform::dos::DateTime::FromPacked(info.dateTime));
  const installer::IntlFormats intl = installer::ReadIntlFormats(machine);
  return FileInfoText(installer::DirPart(path), info, installer::FormatDate(intl, t.year, t.month, t.day),
                      installer::FormatTime(intl, t.hour, t.minute, t.second, true));
}

ResultCode ReadCompressedName(std::string& name, const std::string& path) {
  return ReadCompressedName(PublishedMachine(), name, path);
}

ResultCode ExpandFile(const std::string& source, const std::string& dest) {
  return ExpandFile(PublishedMachine(), source, dest);
}

bool GetFileInfo(const std::string& path, FileInfo& info) { return GetFileInfo(PublishedMachine(), path, info); }

std::string FileInfoText(const std::string& path) { return FileInfoText(PublishedMachine(), path); }

}  // namespace installer::formats
