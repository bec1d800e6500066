/*
 * Classifies drive letters from the machine's drive table, its readiness check and its letter
 * mapping. DriveType and GetDriveType answer the same question in two numberings and treat mapped
 * letters differently: the first reports the mapping itself, the second looks through it to the
 * physical drive. VolumeLabel is the one query here that searches the disk. The overloads without
 * a machine forward to the ones above them.
 */
#include "installer/support/drives.h"

#include "installer/support/dos_file.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"

namespace installer {

using platform::dos::Machine;

// The order of the tests decides the answer. CD-ROM and network drives are recognised before
// readiness is asked, so a CD-ROM drive without a disc is still 7, while a diskette drive that is
// not ready is 13. From the mapping test on, d is not null.
std::uint8_t DriveType(const Machine& m, char letter) {
  const platform::dos::DriveConfig* d = m.Drive(letter);
  if (d != nullptr && d->kind == platform::dos::DriveKind::CdRom) return 7;
  if (d != nullptr && d->kind == platform::dos::DriveKind::Network) return 11;
  if (d == nullptr || !m.DriveReady(letter)) return 13;
  if (m.PhysicalDrive(letter) != d->letter) return 8;
  switch (d->kind) {
    case platform::dos::DriveKind::Ram: return 6;
    case platform::dos::DriveKind::Fixed: return 5;
    case platform::dos::DriveKind::Floppy360: return 0;
    case platform::dos::DriveKind::Floppy720: return 1;
    case platform::dos::DriveKind::Floppy1200: return 2;
    case platform::dos::DriveKind::Removable: return 4;
    case platform::dos::DriveKind::Floppy1440: return 3;
    // Takes the kinds without a case of their own, such as Other.
    default: return 12;
  }
}

bool DriveIsCdRom(const Machine& machine, char letter) {
  const platform::dos::DriveConfig* d = machine.Drive(letter);
  return d != nullptr && d->kind == platform::dos::DriveKind::CdRom;
}

bool DriveIsRemote(const Machine& machine, char letter) {
  const platform::dos::DriveConfig* d = machine.Drive(letter);
  return d != nullptr && d->kind == platform::dos::DriveKind::Network;
}

bool DriveExists(const Machine& machine, char letter) { return machine.DriveExists(letter); }

// A letter that does not exist or is not ready comes back as itself in upper case, without asking
// for its mapping.
char MappedDriveLetter(const Machine& m, char letter) {
  if (!m.DriveExists(letter) || !m.DriveReady(letter)) return platform::dos::AnsiUpperChar(letter);
  return m.PhysicalDrive(letter);
}

int GetDriveType(const Machine& m, char letter) {
  // The lookup goes through the physical drive, so a letter standing for a diskette drive is
  // reported as removable.
  const platform::dos::DriveConfig* d = m.Drive(m.PhysicalDrive(letter));
  if (d == nullptr) return kDriveNone;
  switch (d->kind) {
    case platform::dos::DriveKind::Network:
    case platform::dos::DriveKind::CdRom: return kDriveRemote;
    case platform::dos::DriveKind::Fixed:
    case platform::dos::DriveKind::Ram:
    case platform::dos::DriveKind::Other: return kDriveFixed;
    case platform::dos::DriveKind::Mapped: return kDriveNone;
    // The diskette kinds and Removable end up here.
    default: return kDriveRemovable;
  }
}

std::string VolumeLabel(Machine& machine, char letter) {
  std::string pattern = "?:\\*.*";
  // Puts the drive letter in place of the question mark, so 'C' searches "C:\*.*" for an entry
  // with the volume attribute.
  pattern[0] = letter;
  FindState state;
  auto found = FindFirstDosFile(machine, pattern, platform::dos::kAttrVolume, state);
  if (!found.ok()) return {};
  const FileInfo& info = found.value;
  // The directory entry holds the label as an 8.3 name, and the dot is not part of it.
  // "MYDISK.ONE" becomes "MYDISK", two spaces and "ONE"; a name without a dot is still padded to
  // 8.
  std::size_t dot = info.name.find('.');
  std::string label = info.name.substr(0, dot);
  label.resize(8, ' ');
  if (dot != std::string::npos) label += info.name.substr(dot + 1);
  return label;
}

std::uint8_t DriveType(char letter) { return DriveType(PublishedMachine(), letter); }
bool DriveIsCdRom(char letter) { return DriveIsCdRom(PublishedMachine(), letter); }
bool DriveIsRemote(char letter) { return DriveIsRemote(PublishedMachine(), letter); }
bool DriveExists(char letter) { return DriveExists(PublishedMachine(), letter); }
char MappedDriveLetter(char letter) { return MappedDriveLetter(PublishedMachine(), letter); }
int GetDriveType(char letter) { return GetDriveType(PublishedMachine(), letter); }
std::string VolumeLabel(char letter) { return VolumeLabel(PublishedMachine(), letter); }

}  // namespace installer
