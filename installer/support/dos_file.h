#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_machine.h"

// The installer's DOS file wrappers. Each sets LastDosError: 0 when it starts or succeeds,
// the DOS error code when the call fails.
namespace installer {

using platform::dos::LastDosError;

// The DOS directory record of a file as find-first reports it.
struct FileInfo {
  std::uint8_t attributes = 0;
  std::uint32_t dateTime = 0;  // packed: time in the low word, date in the high word
  std::uint32_t size = 0;
  std::string name;            // 8.3, at most 12 characters
};

using FindState = platform::dos::FindState;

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
// The file's packed date and time (DOS 57h/0); 0 or the DOS error code.
std::uint16_t DosGetFileDateTime(int handle, std::uint32_t& dateTime);
// Sets the file's packed date and time (DOS 57h/1); 0 or the DOS error code.
std::uint16_t DosSetFileDateTime(int handle, std::uint32_t dateTime);
// 0 or the DOS error code; leaves LastDosError alone.
std::uint16_t RemoveFile(std::string_view path);
// Creates one directory (DOS 39h); 0 or the DOS error code.
std::uint16_t DosMakeDirectory(std::string_view path);
// Find-first and find-next; false when nothing (more) is found, the code in LastDosError
// (18 when no more files match).
bool DosFindFirst(std::string_view pattern, std::uint8_t attributes, FindState& state, FileInfo& info);
bool DosFindNext(FindState& state, FileInfo& info);

}  // namespace installer
