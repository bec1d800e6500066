#include "installer/support/dos_file.h"

#include <span>

namespace installer {

dos::Result<int> DosFileOpen(std::string_view path, int mode) { return dos::CurrentMachine().OpenFile(path, mode); }

dos::Result<int> DosFileCreate(std::string_view path, std::uint8_t attributes) {
  return dos::CurrentMachine().CreateFile(path, attributes);
}

dos::ErrorCode DosFileClose(int handle) { return dos::CurrentMachine().CloseFile(handle); }

dos::Result<std::uint32_t> DosFileSeek(int handle, std::int32_t offset, int origin) {
  return dos::CurrentMachine().SeekFile(handle, offset, origin);
}

dos::Result<std::uint32_t> DosFileRead(int handle, void* buffer, std::uint32_t count) {
  return dos::CurrentMachine().ReadFile(handle, std::span(static_cast<std::byte*>(buffer), count));
}

dos::Result<std::uint32_t> DosFileWrite(int handle, const void* buffer, std::uint32_t count) {
  return dos::CurrentMachine().WriteFile(handle, std::span(static_cast<const std::byte*>(buffer), count));
}

dos::Result<std::uint32_t> DosGetFileDateTime(int handle) {
  auto r = dos::CurrentMachine().GetFileTime(handle);
  if (!r.ok()) return dos::Result<std::uint32_t>::Fail(r.error);
  return dos::Result<std::uint32_t>::Of(r.value.Packed());
}

dos::ErrorCode DosSetFileDateTime(int handle, std::uint32_t dateTime) {
  return dos::CurrentMachine().SetFileTime(handle, dos::DateTime::FromPacked(dateTime));
}

dos::ErrorCode RemoveFile(std::string_view path) { return dos::CurrentMachine().DeleteFile(path); }

dos::ErrorCode DosMakeDirectory(std::string_view path) { return dos::CurrentMachine().MakeDirectory(path); }

dos::Result<FileInfo> DosFindFirst(std::string_view pattern, std::uint8_t attributes, FindState& state) {
  auto r = dos::CurrentMachine().FindFirst(pattern, attributes, state);
  if (!r.ok()) return dos::Result<FileInfo>::Fail(r.error);
  const dos::FindData& d = r.value;
  return dos::Result<FileInfo>::Of(FileInfo{d.attributes, d.stamp.Packed(), d.size, d.name});
}

}  // namespace installer
