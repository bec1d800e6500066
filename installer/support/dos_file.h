#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_machine.h"

// The installer's DOS file wrappers over the current machine: like the DOS services they stand
// for, they are called by the support functions, the script store and the install sequence,
// which have no machine at hand. Each returns its DOS error code as a value: a dos::Result when
// the call yields something (a handle, a count, a position, a directory record), the bare code
// (0 on success) when it yields nothing. No wrapper keeps state between calls.
namespace installer {

// The DOS directory record of a file as find-first reports it.
struct FileInfo {
  std::uint8_t attributes = 0;
  std::uint32_t dateTime = 0;  // packed: time in the low word, date in the high word
  std::uint32_t size = 0;
  std::string name;            // 8.3, at most 12 characters
};

using FindState = dos::FindState;

// Access mode: 0 read, 1 write, 2 read-write, plus 0x10 for exclusive access. The handle.
dos::Result<int> DosFileOpen(std::string_view path, int mode);
// A new or truncated file with the given attributes, open read-write. The handle.
dos::Result<int> DosFileCreate(std::string_view path, std::uint8_t attributes);
dos::ErrorCode DosFileClose(int handle);
// Origin 0 start, 1 current, 2 end. The new position.
dos::Result<std::uint32_t> DosFileSeek(int handle, std::int32_t offset, int origin);
// Bytes read, 0 at the end of the file.
dos::Result<std::uint32_t> DosFileRead(int handle, void* buffer, std::uint32_t count);
// Bytes written. A full disk gives a count below `count`; a count of 0 sets the file's length
// to the current position.
dos::Result<std::uint32_t> DosFileWrite(int handle, const void* buffer, std::uint32_t count);
// The file's packed date and time (DOS 57h/0).
dos::Result<std::uint32_t> DosGetFileDateTime(int handle);
// Sets the file's packed date and time (DOS 57h/1).
dos::ErrorCode DosSetFileDateTime(int handle, std::uint32_t dateTime);
dos::ErrorCode RemoveFile(std::string_view path);
// Creates one directory (DOS 39h).
dos::ErrorCode DosMakeDirectory(std::string_view path);
// The first match of a find-first; 18 (no more files) when nothing matches. `state` keeps the
// matches for the machine's FindNext.
dos::Result<FileInfo> DosFindFirst(std::string_view pattern, std::uint8_t attributes, FindState& state);

}  // namespace installer
