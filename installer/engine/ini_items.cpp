#include "installer/engine/installer.h"
#include "installer/support/dos_file.h"
#include "installer/support/drives.h"
#include "installer/support/path_ops.h"
#include "platform/dos/dos_machine.h"
#include "platform/profile/profile.h"

namespace installer::engine {
namespace {

constexpr std::size_t kMaxText = 255;

std::string FirstCdRomRoot(const platform::dos::Machine& machine) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (DriveIsCdRom(machine, letter)) return std::string{letter, ':', '\\'};
  }
  return {};
}

}  // namespace

std::string Installer::MacroText(char letter) const {
  switch (letter) {
    case 'd': return destDir_;
    case 's': return sourcePath_;
    case 'w': return machine_.WindowsDirectory();
    case 'y': return machine_.SystemDirectory();
    case 'r': return FirstCdRomRoot(machine_);
    case '%': return std::string(1, '%');
    default: return {};
  }
}

std::string Installer::ExpandMacros(std::string_view text) const {
  std::string out = ExpandMacrosWhole(text);
  if (out.size() > kMaxText) out.resize(kMaxText);
  return out;
}

std::string Installer::ExpandMacrosWhole(std::string_view text) const {
  std::string out;
  bool macro = false;
  for (char c : text) {
    if (macro) {
      macro = false;
      out += AnsiLower(MacroText(c));
    } else if (c == '%') {
      macro = true;
    } else {
      out += c;
    }
  }
  return out;
}

bool Installer::ApplyIniItems() {
  constexpr std::string_view kSection = "INI ITEMS";
  int count = script_.EntryCount(kSection);
  for (int i = 0; i < count; ++i) {
    std::string key = script_.GetIndexedKey(kSection, i);
    const std::string raw = script_.GetIndexedValue(kSection, i, "");
    // Fields first, then their macros: a directory with a space stays inside its field.
    auto fields = SplitFields(raw);
    if (!fields || !SplitFields(ExpandMacros(raw))) continue;
    for (std::string& field : *fields) field = ExpandMacros(field);
    const FieldList& f = *fields;
    if (!ComponentSelected(LimitComponent(TextToLong(f[0])))) continue;
    // A line cut to the value buffer, or a file name cut to the path buffer, would change
    // another file than the one meant: refused instead.
    if (ExpandMacrosWhole(raw).size() > kMaxText || (f.size() >= 2 && !FitsPathBuffer(machine_, platform::profile::ProfilePath(machine_, f[1])))) {
      SyntaxError(kSection, key);
      return false;
    }
    std::string text;
    platform::files::WriteStatus written;
    std::vector<uninstall::RecordKeeper::IniBefore> before;
    if (f.size() == 3) before = record_.BeforeSectionRemoval(f[1], f[2]);
    if (f.size() == 4 || f.size() == 5) before.push_back(record_.BeforeIniChange(f[1], f[2], f[3]));
    switch (f.size()) {
      case 2:
        // A file that is not there, or cannot go, is passed over: the line asks only that it not stay.
        (void)machine_.DeleteFile(f[1]);
        text = MessageText(64, {AnsiLower(f[1])});
        break;
      case 3:
        written = platform::profile::WritePrivateProfile(machine_, f[2], std::nullopt, std::nullopt, f[1]);
        text = MessageText(65, {f[2], AnsiLower(f[1])});
        break;
      case 4:
        written = platform::profile::WritePrivateProfile(machine_, f[2], f[3], std::nullopt, f[1]);
        text = MessageText(66, {f[3], f[2], AnsiLower(f[1])});
        break;
      case 5:
        written = platform::profile::WritePrivateProfile(machine_, f[2], f[3], f[4], f[1]);
        text = MessageText(67, {f[3], f[4], f[2], AnsiLower(f[1])});
        break;
      default:
        SyntaxError(kSection, key);
        return false;
    }
    // The later lines are still made; the installation ends as failed.
    if (!written.ok()) TellStepFailure("INI items", written);
    log_.AddEntry(".INI FILES", key, text);
    for (const auto& change : before) record_.AfterIniChange(change);
    if (!before.empty()) SaveRecord();
  }
  return true;
}

void Installer::SyntaxError(std::string_view section, std::string_view key) { ShowMessage(8, {section, key}); }

}  // namespace installer::engine
