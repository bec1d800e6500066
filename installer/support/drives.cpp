#include "installer/support/drives.h"

#include "installer/support/dos_file.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"

namespace installer {

std::uint8_t DriveType(char letter) {
  dos::Machine& m = dos::CurrentMachine();
  const dos::DriveConfig* d = m.Drive(letter);
  if (d != nullptr && d->kind == dos::DriveKind::CdRom) return 7;
  if (d != nullptr && d->kind == dos::DriveKind::Network) return 11;
  if (d == nullptr || !m.DriveReady(letter)) return 13;
  if (m.PhysicalDrive(letter) != d->letter) return 8;
  switch (d->kind) {
    case dos::DriveKind::Ram: return 6;
    case dos::DriveKind::Fixed: return 5;
    case dos::DriveKind::Floppy360: return 0;
    case dos::DriveKind::Floppy720: return 1;
    case dos::DriveKind::Floppy1200: return 2;
    case dos::DriveKind::Removable: return 4;
    case dos::DriveKind::Floppy1440: return 3;
    default: return 12;
  }
}

bool DriveIsCdRom(char letter) {
  const dos::DriveConfig* d = dos::CurrentMachine().Drive(letter);
  return d != nullptr && d->kind == dos::DriveKind::CdRom;
}

bool DriveIsRemote(char letter) {
  const dos::DriveConfig* d = dos::CurrentMachine().Drive(letter);
  return d != nullptr && d->kind == dos::DriveKind::Network;
}

bool DriveExists(char letter) { return dos::CurrentMachine().DriveExists(letter); }

char MappedDriveLetter(char letter) {
  dos::Machine& m = dos::CurrentMachine();
  if (!m.DriveExists(letter) || !m.DriveReady(letter)) return dos::AnsiUpperChar(letter);
  return m.PhysicalDrive(letter);
}

int GetDriveType(char letter) {
  dos::Machine& m = dos::CurrentMachine();
  const dos::DriveConfig* d = m.Drive(m.PhysicalDrive(letter));
  if (d == nullptr) return kDriveNone;
  switch (d->kind) {
    case dos::DriveKind::Network:
    case dos::DriveKind::CdRom: return kDriveRemote;
    case dos::DriveKind::Fixed:
    case dos::DriveKind::Ram:
    case dos::DriveKind::Other: return kDriveFixed;
    case dos::DriveKind::Mapped: return kDriveNone;
    default: return kDriveRemovable;
  }
}

std::string VolumeLabel(char letter) {
  std::string pattern = "?:\\*.*";
  pattern[0] = letter;
  FindState state;
  FileInfo info;
  if (!DosFindFirst(pattern, dos::kAttrVolume, state, info)) return {};
  std::size_t dot = info.name.find('.');
  std::string label = info.name.substr(0, dot);
  label.resize(8, ' ');
  if (dot != std::string::npos) label += info.name.substr(dot + 1);
  return label;
}

}  // namespace installer
