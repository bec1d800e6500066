#include "installer/support/dos_file.h"

#include <span>

namespace installer {

namespace {

template <typename T>
T Settle(const platform::dos::Result<T>& r, T failure) {
  LastDosError = r.error;
  return r.ok() ? r.value : failure;
}

std::uint16_t Settle(platform::dos::ErrorCode code) {
  LastDosError = code;
  return code;
}

FileInfo ToFileInfo(const platform::dos::FindData& d) {
  return FileInfo{d.attributes, d.stamp.Packed(), d.size, d.name};
}

}  // namespace

int DosFileOpen(std::string_view path, int mode) {
  LastDosError = 0;
  return Settle(platform::dos::CurrentMachine().OpenFile(path, mode), -1);
}

int DosFileCreate(std::string_view path, std::uint8_t attributes) {
  LastDosError = 0;
  return Settle(platform::dos::CurrentMachine().CreateFile(path, attributes), -1);
}

int DosFileClose(int handle) {
  LastDosError = 0;
  return Settle(platform::dos::CurrentMachine().CloseFile(handle)) == 0 ? 0 : -1;
}

std::int32_t DosFileSeek(int handle, std::int32_t offset, int origin) {
  LastDosError = 0;
  auto r = platform::dos::CurrentMachine().SeekFile(handle, offset, origin);
  LastDosError = r.error;
  return r.ok() ? static_cast<std::int32_t>(r.value) : -1;
}

std::int32_t DosFileRead(int handle, void* buffer, std::uint32_t count) {
  LastDosError = 0;
  auto r = platform::dos::CurrentMachine().ReadFile(handle, std::span(static_cast<std::byte*>(buffer), count));
  LastDosError = r.error;
  return r.ok() ? static_cast<std::int32_t>(r.value) : -1;
}

std::int32_t DosFileWrite(int handle, const void* buffer, std::uint32_t count) {
  LastDosError = 0;
  auto r = platform::dos::CurrentMachine().WriteFile(handle, std::span(static_cast<const std::byte*>(buffer), count));
  LastDosError = r.error;
  return r.ok() ? static_cast<std::int32_t>(r.value) : -1;
}

std::uint16_t DosGetFileDateTime(int handle, std::uint32_t& dateTime) {
  LastDosError = 0;
  auto r = platform::dos::CurrentMachine().GetFileTime(handle);
  if (r.ok()) dateTime = r.value.Packed();
  return Settle(r.error);
}

std::uint16_t DosSetFileDateTime(int handle, std::uint32_t dateTime) {
  LastDosError = 0;
  return Settle(platform::dos::CurrentMachine().SetFileTime(handle, platform::dos::DateTime::FromPacked(dateTime)));
}

std::uint16_t RemoveFile(std::string_view path) { return platform::dos::CurrentMachine().DeleteFile(path); }

std::uint16_t DosMakeDirectory(std::string_view path) {
  LastDosError = 0;
  return Settle(platform::dos::CurrentMachine().MakeDirectory(path));
}

bool DosFindFirst(std::string_view pattern, std::uint8_t attributes, FindState& state, FileInfo& info) {
  LastDosError = 0;
  auto r = platform::dos::CurrentMachine().FindFirst(pattern, attributes, state);
  LastDosError = r.error;
  if (r.ok()) info = ToFileInfo(r.value);
  return r.ok();
}

bool DosFindNext(FindState& state, FileInfo& info) {
  LastDosError = 0;
  auto r = platform::dos::CurrentMachine().FindNext(state);
  LastDosError = r.error;
  if (r.ok()) info = ToFileInfo(r.value);
  return r.ok();
}

}  // namespace installer
