#pragma once

#include "installer/support/formats/disk_join.h"
#include "platform/dos/dos_machine.h"

namespace installer::formats {

// The installer's files: DOS paths on the emulated machine, whose drives enforce their free
// space, write protection and attributes.
class DosFilePort final : public InstallerPaths {
 public:
  explicit DosFilePort(platform::dos::Machine& machine) : machine_(machine) {}

  bool SameFile(const std::string& a, const std::string& b) override;
  std::unique_ptr<InputFile> OpenRead(const std::string& path, ResultCode& error) override;
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& path, ResultCode& error) override;
  bool IsExistingFile(const std::string& path) override;
  std::string ExpandPath(const std::string& path) override;
  std::string Join(const std::string& dir, const std::string& name) override;

 private:
  platform::dos::Machine& machine_;
};

}  // namespace installer::formats
