#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/dos_machine.h"
#include "tests/support/scratch_dir.h"

namespace platform::dos::testing {

// A temporary prefix with one drive of each kind, installed as the current machine unless told
// to keep its machine to itself (tests that hand the machine over and check that nothing reaches
// the current one).
//   A: 1.44 MB diskette, label "INSTALL 1"      B: mapped to A:
//   C: fixed disk                               D: CD-ROM, label "DISTRIBUTION" (cut to 11)
//   E: RAM disk, 4096 bytes free                F: network drive
//   G: removable drive without a disk           R: write-protected diskette
//   Z: the host root
class TempPrefix {
 public:
  // extraDrives: more drives.ini sections, for tests that need a drive of their own.
  enum class Made { Current, Private };
  explicit TempPrefix(const std::string& extraDrives = "", Made made = Made::Current) : root_(scratch_.path()) {
    for (const char* d : {"floppy_a", "cdrom", "net", "protected"}) std::filesystem::create_directories(root_ / d);
    std::ofstream(root_ / "drives.ini") << "[A]\npath=floppy_a\ntype=floppy1440\nlabel=install 1\n"
                                           "[B:]\ntype=mapped\nmaps=A\n"
                                           "[C]\npath=drive_c\ntype=fixed\nlabel=SYSTEM\n"
                                           "[D]\npath=cdrom\ntype=cdrom\nlabel=DISTRIBUTION\n"
                                           "[E]\npath=ramdisk\ntype=ram\nfree=4096\n"
                                           "[F]\npath=net\ntype=network\n"
                                           "[G]\npath=no_disk\ntype=removable\n"
                                           "[R]\npath=protected\ntype=floppy720\nreadonly=yes\n"
                                           "[Z]\npath=/\ntype=fixed\n"
                                        << extraDrives;
    auto machine = Machine::Open(root_);
    machine->SetCurrentDrive('C');
    machine->ChangeDirectory("C:\\");
    if (made == Made::Private) {
      private_ = std::move(machine);
    } else {
      InstallMachine(std::move(machine));
    }
  }
  ~TempPrefix() {
    if (!private_) InstallMachine(nullptr);
  }
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path c() const { return root_ / "drive_c"; }
  Machine& machine() const { return private_ ? *private_ : *CurrentMachine(); }

  // Writes a host file under the prefix.
  void Write(const std::filesystem::path& relative, const std::string& content) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }

 private:
  test_support::ScratchDir scratch_{"varnholt-test-"};
  std::filesystem::path root_;
  std::unique_ptr<Machine> private_;
};

}  // namespace platform::dos::testing
