#pragma once

#include <cstdint>
#include <string>

namespace platform::dos {
class Machine;
}

// Drive classification of the installer. A drive is given as its letter, either case. Each query
// comes in two forms: on the machine it is handed, and the published form on the current machine
// (see PublishedMachine in dos_file.h).
namespace installer {

// 0-4 diskettes (360 KB, 720 KB/1.2 MB-style, 1.2 MB, 1.44 MB, other), 5 fixed, 6 RAM,
// 7 CD-ROM, 8 a letter for another drive, 11 network, 12 other local, 13 no drive or no disk.
std::uint8_t DriveType(const platform::dos::Machine& machine, char letter);
std::uint8_t DriveType(char letter);
bool DriveIsCdRom(const platform::dos::Machine& machine, char letter);
bool DriveIsCdRom(char letter);
bool DriveIsRemote(const platform::dos::Machine& machine, char letter);
bool DriveIsRemote(char letter);
bool DriveExists(const platform::dos::Machine& machine, char letter);
bool DriveExists(char letter);
// The upper-case letter of the drive that this letter stands for; the letter itself otherwise.
char MappedDriveLetter(const platform::dos::Machine& machine, char letter);
char MappedDriveLetter(char letter);
inline constexpr int kDriveNone = 0;
inline constexpr int kDriveRemovable = 2;
inline constexpr int kDriveFixed = 3;
inline constexpr int kDriveRemote = 4;
// The Windows view of a drive: 0 no drive, 2 removable (diskettes and letters for them),
// 3 fixed (fixed and RAM disks), 4 remote (network drives and CD-ROM drives).
int GetDriveType(const platform::dos::Machine& machine, char letter);
int GetDriveType(char letter);
// Up to 11 characters: the label's name part padded to 8, then its extension; empty without one.
std::string VolumeLabel(platform::dos::Machine& machine, char letter);
std::string VolumeLabel(char letter);

}  // namespace installer
