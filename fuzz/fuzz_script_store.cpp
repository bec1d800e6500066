#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/scratch_folder.h"
#include "installer/core/script_fields.h"
#include "installer/core/script_store.h"
#include "platform/dos/dos_machine.h"

namespace {

// A prefix of one drive C: in a scratch folder, kept for the whole run.
std::filesystem::path OpenPrefix() {
  static const installer::fuzz::ScratchFolder folder("script-store");
  const std::filesystem::path& root = folder.path();
  std::filesystem::create_directories(root / "drive_c");
  std::ofstream(root / "drives.ini") << "[C]\npath=drive_c\ntype=fixed\n";
  auto machine = platform::dos::Machine::Open(root);
  machine->SetCurrentDrive('C');
  machine->ChangeDirectory("C:\\");
  platform::dos::InstallMachine(std::move(machine));
  return root;
}

}  // namespace

// The first byte chooses the plain or the scrambled form; the rest is the script file. Every
// value of the loaded script then goes through the value parsers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = OpenPrefix();
  if (size == 0) return 0;
  const bool scrambled = data[0] & 1;
  {
    std::ofstream out(root / "drive_c" / "SETUP.INF", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  installer::ScriptStore store;
  if (store.Load("C:\\SETUP.INF", scrambled) != 0) return 0;
  for (const std::string& line : store.Lines()) {
    std::string_view value = line;
    if (auto eq = value.find('='); eq != std::string_view::npos) value.remove_prefix(eq + 1);
    installer::CountFields(value);
    if (auto fields = installer::SplitFields(value)) {
      for (const std::string& field : *fields) {
        installer::ParseBool(field, false);
        installer::TextToLong(field);
      }
    }
    installer::TextToLong(value);
  }
  store.GetValue("Setup", "Title", "");
  store.GetIndexedValue("Files", 0, "");
  store.GetIndexedKey("Files", 1);
  store.EntryCount("Files");
  return 0;
}
