#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "installer/support/dos_file.h"

// File queries and changes of the installer. FileState, the attribute and directory-record
// queries and BuildDirPath set LastDosError as the DOS wrappers do; the others leave it alone.
// Each comes in two forms: on the machine it is handed (the installer's own code), and the
// published form on the current machine (see PublishedMachine in dos_file.h).
namespace installer {

using platform::dos::Machine;

// 1 for an existing directory or a drive root, 0 for an existing file (or a wildcard pattern
// that matches something), -1 otherwise with LastDosError 15 (no such drive), 2 (last
// component missing), 3 (path ending in a backslash missing, or its directory missing) or
// another DOS code.
std::int16_t FileState(Machine& machine, std::string_view path);
std::int16_t FileState(std::string_view path);
bool IsReadOnly(Machine& machine, std::string_view path);
bool IsReadOnly(std::string_view path);
// The attribute byte; 0 when not found.
std::uint8_t AttributesOf(Machine& machine, std::string_view path);
std::uint8_t AttributesOf(std::string_view path);
// 0 or the DOS error code.
std::uint16_t ChangeAttributes(Machine& machine, std::string_view path, std::uint8_t attributes);
std::uint16_t ChangeAttributes(std::string_view path, std::uint8_t attributes);
// Packed date (high word) and time (low word); 0 when not found.
std::uint32_t FileDateTime(Machine& machine, std::string_view path);
std::uint32_t FileDateTime(std::string_view path);
// The size of a file (directories excluded); 0 when not found.
std::uint32_t DiskFileSize(Machine& machine, std::string_view path);
std::uint32_t DiskFileSize(std::string_view path);
// True when both paths name one existing file.
bool SameFile(Machine& machine, std::string_view pathA, std::string_view pathB);
bool SameFile(std::string_view pathA, std::string_view pathB);
// True when the path is an existing file that another open holds (exclusive access is refused)
// or that this process has loaded as a module.
bool FileInUse(Machine& machine, std::string_view path);
bool FileInUse(std::string_view path);

inline constexpr unsigned kLocateCurrentDir = 1;
inline constexpr unsigned kLocateWindowsDir = 2;
inline constexpr unsigned kLocateSystemDir = 4;
inline constexpr unsigned kLocatePath = 8;
// Looks for the path's name part in the places (bits above, tried in that order); the first
// hit goes to result (the bare name for the current directory). Result unchanged when nothing
// is found.
bool LocateFile(Machine& machine, std::string& result, std::string_view path, unsigned places);
bool LocateFile(std::string& result, std::string_view path, unsigned places);
// Drive 0 the current one, 1 A, 2 B, ...; free bytes, or -1 for a drive that does not exist.
std::int32_t BytesFreeOnDrive(Machine& machine, int drive);
std::int32_t BytesFreeOnDrive(int drive);

// Creates every missing directory along the path; 0 when it is or becomes a directory, 3 for a
// path too short to be one, else the DOS error of the first directory that could not be made.
std::uint16_t BuildDirPath(Machine& machine, std::string_view path);
std::uint16_t BuildDirPath(std::string_view path);
// Copies a file with its date and time. 6000 when both name one file, 8 without memory, the DOS
// code when the source cannot be opened or the destination created, the DOS code or 30 (short
// write, full disk) when the copy fails. The copy is written beside the destination and put in
// its place only when complete, so a failed copy leaves no partial file and an existing
// destination untouched.
std::uint16_t CopyDiskFile(Machine& machine, std::string_view source, std::string_view dest);
std::uint16_t CopyDiskFile(std::string_view source, std::string_view dest);

}  // namespace installer
