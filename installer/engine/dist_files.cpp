/*
 * Reaches distribution files by DOS path and leaves the work on their contents to the formats
 * functions. Each call passes on the machine it was given, and the overloads without one take it
 * from PublishedMachine. Joining may also need the user, so JoinSplitDosFile wraps the request's
 * interface in a disk prompt for the joiner, which answers through source and the returned code.
 */
#include "installer/engine/dist_files.h"

#include "installer/support/dos_file.h"
#include "installer/support/formats/distribution_files.h"
#include "installer/support/path_ops.h"
#include "platform/dos/dos_machine.h"

namespace installer::engine {
namespace formats = installer::formats;

namespace {

class UiDiskPrompt final : public formats::DiskPromptPort {
 public:
  explicit UiDiskPrompt(InstallerUi& ui) : ui_(ui) {}
  // The dialog's button code goes back unchanged, and a newly entered directory comes back through
  // sourceDir.
  int AskForDisk(const std::string& caption, const std::string& label, std::string& sourceDir) override {
    return ui_.DiskDialog(true, caption, label, sourceDir);
  }
  void PumpMessages() override { ui_.PumpMessages(); }

 private:
  InstallerUi& ui_;
};

}  // namespace

std::uint16_t ExpandDosFile(platform::dos::Machine& machine, std::string_view source, std::string_view dest) {
  return formats::ExpandFile(machine, std::string(source), std::string(dest));
}

std::string ReadCompressedDosName(platform::dos::Machine& machine, std::string_view path) {
  std::string name;
  // The return value is not used: a name left empty is what selects the fallback, so D:\APP.EX_
  // then yields APP.EX_.
  formats::ReadCompressedName(machine, name, std::string(path));
  // A failed read leaves the file-name part; an unsafe stored name is refused by the reader.
  return name.empty() ? NamePart(path) : name;
}

std::uint16_t JoinSplitDosFile(std::string& source, std::string_view destDir, JoinRequest& request) {
  UiDiskPrompt prompt(request.ui);
  formats::DosFilePort paths(request.machine);
  formats::JoinContext context{request.sourcePath, request.subdirectory, request.diskNumber, request.diskLabel,
                           request.caption,    prompt,               paths};
  return formats::JoinSplitFile(source, std::string(destDir), context);
}

std::string DosFileInfoText(platform::dos::Machine& machine, std::string_view path) {
  return formats::FileInfoText(machine, std::string(path));
}

// The machine is fetched anew at each call, never kept from an earlier one.
std::uint16_t ExpandDosFile(std::string_view source, std::string_view dest) {
  return ExpandDosFile(PublishedMachine(), source, dest);
}
std::string ReadCompressedDosName(std::string_view path) { return ReadCompressedDosName(PublishedMachine(), path); }
std::string DosFileInfoText(std::string_view path) { return DosFileInfoText(PublishedMachine(), path); }

}  // namespace installer::engine
