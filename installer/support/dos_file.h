#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_machine.h"

// The installer's DOS file calls, in two layers.
//
// The installer's own code calls the machine it is given (OpenFile, ReadFile, CloseFile ...), whose
// results are values: a DosResult, the value or the DOS error code that prevented it, or the bare
// code (0 for success) where there is no value. The operations below add the installer's packed
// forms (the date and time as one number, the find-first record) in the same way; none of them
// touches anything global.
//
// The wrappers (DosFileOpen ... DosFindNext) are the support library's published interface and
// keep its conventions: a handle, a count or -1, with the code in LastDosError (0 when the call
// succeeds); RemoveFile returns the code and leaves LastDosError alone. Each adapts the current
// machine's call of the same job.
namespace installer {

// The machine the published wrappers of the support library act on: the current one
// (platform::dos::CurrentMachine()), or, when no machine is current, one without any drive, on
// which every call fails with "invalid drive" (15) and nothing is opened or created.
platform::dos::Machine& PublishedMachine();

using platform::dos::LastDosError;

template <typename T>
using DosResult = platform::dos::Result<T>;

// The DOS directory record of a file as find-first reports it.
struct FileInfo {
  std::uint8_t attributes = 0;
  std::uint32_t dateTime = 0;  // packed: time in the low word, date in the high word
  std::uint32_t size = 0;
  std::string name;            // 8.3, at most 12 characters
};

using FindState = platform::dos::FindState;

// The file's packed date and time (DOS 57h/0).
DosResult<std::uint32_t> DosHandleDateTime(platform::dos::Machine& machine, int handle);
// DOS 57h/1.
platform::dos::ErrorCode SetDosHandleDateTime(platform::dos::Machine& machine, int handle, std::uint32_t dateTime);
// Find-first and find-next: the next matching record, or 18 when no more files match.
DosResult<FileInfo> FindFirstDosFile(platform::dos::Machine& machine, std::string_view pattern, std::uint8_t attributes,
                                     FindState& state);
DosResult<FileInfo> FindNextDosFile(platform::dos::Machine& machine, FindState& state);

// For the published functions: the code goes to LastDosError; the value, or `failure`.
template <typename Out, typename T>
Out SettleLastDosError(const DosResult<T>& result, Out failure) {
  LastDosError = result.error;
  return result.ok() ? static_cast<Out>(result.value) : failure;
}
inline platform::dos::ErrorCode SettleLastDosError(platform::dos::ErrorCode code) {
  LastDosError = code;
  return code;
}

// Access mode: 0 read, 1 write, 2 read-write, plus 0x10 for exclusive access. Handle or -1.
int DosFileOpen(std::string_view path, int mode);
// A new or truncated file with the given attributes, open read-write. Handle or -1.
int DosFileCreate(std::string_view path, std::uint8_t attributes);
// 0, or -1.
int DosFileClose(int handle);
// Origin 0 start, 1 current, 2 end. New position, or -1.
std::int32_t DosFileSeek(int handle, std::int32_t offset, int origin);
// Bytes read (0 at the end of the file), or -1.
std::int32_t DosFileRead(int handle, void* buffer, std::uint32_t count);
// Bytes written, or -1. A full disk gives a count below `count`; a count of 0 sets the
// file's length to the current position.
std::int32_t DosFileWrite(int handle, const void* buffer, std::uint32_t count);
// 0 or the DOS error code; `dateTime` receives the packed date and time on success.
std::uint16_t DosGetFileDateTime(int handle, std::uint32_t& dateTime);
// 0 or the DOS error code.
std::uint16_t DosSetFileDateTime(int handle, std::uint32_t dateTime);
// 0 or the DOS error code; leaves LastDosError alone.
std::uint16_t RemoveFile(std::string_view path);
// Creates one directory (DOS 39h); 0 or the DOS error code.
std::uint16_t DosMakeDirectory(std::string_view path);
// False when nothing (more) is found, the code in LastDosError; `info` is set only on success.
bool DosFindFirst(std::string_view pattern, std::uint8_t attributes, FindState& state, FileInfo& info);
bool DosFindNext(FindState& state, FileInfo& info);

}  // namespace installer
