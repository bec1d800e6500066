/*
 * Adapts the DOS calls of a Machine to the installer's packed records and to the C-style results
 * of the published wrappers. A wrapper fetches the machine through PublishedMachine, makes the
 * call, and in most cases passes the result through SettleLastDosError or SettleInto, which store
 * the code in the shared LastDosError. The functions that take a Machine return their result and
 * leave LastDosError as it was, so code that must not disturb it uses those.
 */
#include "installer/support/dos_file.h"

#include <memory>

namespace installer {

namespace {

using platform::dos::ErrorCode;
using platform::dos::Machine;

FileInfo ToFileInfo(const platform::dos::FindData& d) {
  return FileInfo{d.attributes, d.stamp.Packed(), d.size, d.name};
}

// Converts the record on success and carries the error code over unchanged on failure.
DosResult<FileInfo> ToFileInfo(const DosResult<platform::dos::FindData>& r) {
  return r.ok() ? DosResult<FileInfo>::Of(ToFileInfo(r.value)) : DosResult<FileInfo>::Fail(r.error);
}

// The code goes to LastDosError and is returned; `out` receives the value only on success.
template <typename T>
ErrorCode SettleInto(const DosResult<T>& r, T& out) {
  if (r.ok()) out = r.value;
  return SettleLastDosError(r.error);
}

}  // namespace

// The current machine is looked up again on each call, so a handle or FindState has to be used
// while the machine that issued it is still current. The driveless fallback is built on first need
// and then kept, which keeps the returned reference valid.
Machine& PublishedMachine() {
  if (Machine* current = platform::dos::CurrentMachine()) return *current;
  static const std::unique_ptr<Machine> none = Machine::WithDrives({}, {});
  return *none;
}

DosResult<std::uint32_t> DosHandleDateTime(Machine& machine, int handle) {
  auto r = machine.GetFileTime(handle);
  return r.ok() ? DosResult<std::uint32_t>::Of(r.value.Packed()) : DosResult<std::uint32_t>::Fail(r.error);
}

ErrorCode SetDosHandleDateTime(Machine& machine, int handle, std::uint32_t dateTime) {
  return machine.SetFileTime(handle, platform::dos::DateTime::FromPacked(dateTime));
}

DosResult<FileInfo> FindFirstDosFile(Machine& machine, std::string_view pattern, std::uint8_t attributes,
                                     FindState& state) {
  return ToFileInfo(machine.FindFirst(pattern, attributes, state));
}

DosResult<FileInfo> FindNextDosFile(Machine& machine, FindState& state) { return ToFileInfo(machine.FindNext(state)); }

int DosFileOpen(std::string_view path, int mode) {
  return SettleLastDosError(PublishedMachine().OpenFile(path, mode), -1);
}

int DosFileCreate(std::string_view path, std::uint8_t attributes) {
  return SettleLastDosError(PublishedMachine().CreateFile(path, attributes), -1);
}

// Any nonzero code becomes -1; the code itself stays in LastDosError.
int DosFileClose(int handle) { return SettleLastDosError(PublishedMachine().CloseFile(handle)) == 0 ? 0 : -1; }

std::int32_t DosFileSeek(int handle, std::int32_t offset, int origin) {
  return SettleLastDosError(PublishedMachine().SeekFile(handle, offset, origin), std::int32_t{-1});
}

// The buffer must have room for count bytes; the span takes the caller's word for its length.
std::int32_t DosFileRead(int handle, void* buffer, std::uint32_t count) {
  const std::span bytes(static_cast<std::byte*>(buffer), count);
  return SettleLastDosError(PublishedMachine().ReadFile(handle, bytes), std::int32_t{-1});
}

std::int32_t DosFileWrite(int handle, const void* buffer, std::uint32_t count) {
  const std::span bytes(static_cast<const std::byte*>(buffer), count);
  return SettleLastDosError(PublishedMachine().WriteFile(handle, bytes), std::int32_t{-1});
}

std::uint16_t DosGetFileDateTime(int handle, std::uint32_t& dateTime) {
  return SettleInto(DosHandleDateTime(PublishedMachine(), handle), dateTime);
}

std::uint16_t DosSetFileDateTime(int handle, std::uint32_t dateTime) {
  return SettleLastDosError(SetDosHandleDateTime(PublishedMachine(), handle, dateTime));
}

std::uint16_t RemoveFile(std::string_view path) { return PublishedMachine().DeleteFile(path); }

std::uint16_t DosMakeDirectory(std::string_view path) {
  return SettleLastDosError(PublishedMachine().MakeDirectory(path));
}

// SettleInto returns the DOS code, so 0 means a record was stored in info. The same state then
// goes to DosFindNext, which continues the search from it.
bool DosFindFirst(std::string_view pattern, std::uint8_t attributes, FindState& state, FileInfo& info) {
  return SettleInto(FindFirstDosFile(PublishedMachine(), pattern, attributes, state), info) == 0;
}

bool DosFindNext(FindState& state, FileInfo& info) {
  return SettleInto(FindNextDosFile(PublishedMachine(), state), info) == 0;
}

}  // namespace installer
