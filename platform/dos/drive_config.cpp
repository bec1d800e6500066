/*
 * Turns the text of drives.ini into drive records and a search path, and supplies the text a new
 * prefix starts with. ParseDrivesIni and ConfiguredSearchPath each walk the whole text on their
 * own; they share the rules for trimming and comments but no state. Section names, keys and drive
 * kinds match in either case. Neither parser reports an error: a number or kind that cannot be
 * read leaves its field as it was.
 */
#include "platform/dos/drive_config.h"

#include <algorithm>
#include <charconv>

#include "platform/dos/dos_names.h"

namespace platform::dos {

namespace {

// Trimming the carriage return lets text with CRLF line ends parse like text with plain newlines.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The next line of `text`, trimmed, and `text` moved past it.
std::string_view TakeLine(std::string_view& text) {
  std::size_t eol = text.find('\n');
  std::string_view line = Trim(text.substr(0, eol));
  // A last line without a newline leaves the text empty, which is what ends the callers' loops.
  text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
  return line;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is defined only for unsigned char values and EOF, so a negative char must be cast
  // first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A ";" after a blank starts a comment; one within the value (a path list) does not.
std::string_view ValueWithoutComment(std::string_view value) {
  for (std::size_t semi = value.find(';'); semi != std::string_view::npos; semi = value.find(';', semi + 1)) {
    // "C:\DOS;D:\BIN ; tools" gives "C:\DOS;D:\BIN": the first semicolon follows a letter, the
    // second a blank. One at index 0 has nothing before it and stays part of the value.
    if (semi > 0 && (value[semi - 1] == ' ' || value[semi - 1] == '\t')) return Trim(value.substr(0, semi));
  }
  return Trim(value);
}

// True for "/" but not for "/home". The test goes by the text of the path, so it counts on the
// normalized form that the parser stores.
bool IsWholeHost(const std::filesystem::path& hostRoot) {
  return hostRoot.has_root_directory() && hostRoot.relative_path().empty();
}

}  // namespace

std::optional<DriveKind> DriveKindFromName(std::string_view name) {
  static const std::pair<std::string_view, DriveKind> kNames[] = {
      {"fixed", DriveKind::Fixed},          {"removable", DriveKind::Removable},
      {"floppy360", DriveKind::Floppy360},  {"floppy720", DriveKind::Floppy720},
      {"floppy1200", DriveKind::Floppy1200}, {"floppy1440", DriveKind::Floppy1440},
      {"cdrom", DriveKind::CdRom},          {"network", DriveKind::Network},
      {"ram", DriveKind::Ram},              {"mapped", DriveKind::Mapped},
      {"other", DriveKind::Other},
  };
  std::string lower = Lower(Trim(name));
  for (const auto& [n, kind] : kNames) {
    if (lower == n) return kind;
  }
  return std::nullopt;
}

// Fills one drive at a time through `current`, which is null outside a valid drive section, so
// keys there are passed over. The result holds one entry per letter, sorted by letter.
std::vector<DriveConfig> ParseDrivesIni(std::string_view text, const std::filesystem::path& prefix) {
  std::vector<DriveConfig> drives;
  DriveConfig* current = nullptr;
  bool hasPath = false;
  bool saysReadOnly = false;
  // Settles the open section once all its keys are known, as both tests here depend on keys that
  // did not appear. It must run at each header and once more after the last line.
  auto finish = [&] {
    if (current != nullptr && !hasPath && current->kind != DriveKind::Mapped) {
      // The open section is the last element, so pop_back removes just that one. A mapped drive
      // needs no directory of its own and stays.
      drives.pop_back();
    } else if (current != nullptr && !saysReadOnly && IsWholeHost(current->hostRoot)) {
      // Prefixes made before the default said so: the whole host is read-only unless asked.
      current->readOnly = true;
    }
    current = nullptr;
  };
  while (!text.empty()) {
    std::string_view line = TakeLine(text);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // Even a header that names no drive closes the section above it; otherwise the PATH under
      // [Environment] would overwrite that drive's directory.
      finish();
      std::size_t close = line.find(']');
      // In "[C:]" the bracket is at 3, so two characters from index 1 give "C:", and the colon
      // goes next. A header without its closing bracket gives an empty name and opens nothing.
      std::string_view name = close == std::string_view::npos ? std::string_view{} : Trim(line.substr(1, close - 1));
      if (!name.empty() && name.back() == ':') name.remove_suffix(1);
      if (name.size() == 1 && IsLetter(name[0])) {
        char letter = AnsiUpperChar(name[0]);
        // A repeated letter replaces the earlier section whole; no keys are merged. `current` is
        // taken only after the push, since erasing and adding can both invalidate pointers into
        // the vector.
        drives.erase(std::remove_if(drives.begin(), drives.end(),
                                    [&](const DriveConfig& d) { return d.letter == letter; }),
                     drives.end());
        drives.push_back(DriveConfig{});
        current = &drives.back();
        current->letter = letter;
        hasPath = false;
        saysReadOnly = false;
      }
      continue;
    }
    if (current == nullptr) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = Lower(Trim(line.substr(0, eq)));
    std::string_view value = ValueWithoutComment(line.substr(eq + 1));
    if (key == "path") {
      std::filesystem::path p{std::string(value)};
      current->hostRoot = p.is_absolute() ? p : prefix / p;
      // Works on the text alone: "/home/.." becomes "/", links are not followed, and the directory
      // need not exist.
      current->hostRoot = current->hostRoot.lexically_normal();
      // An empty value counts as no path at all, so finish() drops the drive unless it is mapped.
      hasPath = !value.empty();
    } else if (key == "type") {
      if (auto kind = DriveKindFromName(value)) current->kind = *kind;
    } else if (key == "label") {
      current->label = AnsiUpper(value.substr(0, 11));
    } else if (key == "free") {
      std::uint64_t n = 0;
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The number must fill the whole value: "100 KB", a negative number or one beyond 64 bits is
      // ignored.
      if (ec == std::errc{} && ptr == value.data() + value.size()) current->freeBytes = n;
    } else if (key == "maps") {
      if (!value.empty() && IsLetter(value[0])) current->mapsTo = AnsiUpperChar(value[0]);
    } else if (key == "readfault") {
      std::uint64_t n = 0;
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec == std::errc{} && ptr == value.data() + value.size()) current->readFaultAt = n;
    } else if (key == "readonly") {
      std::string v = Lower(value);
      current->readOnly = v == "1" || v == "yes" || v == "true";
      // Set for a "no" as well, since this is what keeps finish() from write-protecting a drive on
      // the host root that asks to be writable.
      saysReadOnly = true;
    }
  }
  finish();
  std::sort(drives.begin(), drives.end(), [](const DriveConfig& a, const DriveConfig& b) { return a.letter < b.letter; });
  return drives;
}

// This text goes back through both parsers, so its explanations must stay comment lines. The
// relative drive_c is resolved against the prefix when the text is parsed, so the text itself does
// not depend on where the prefix lies.
std::string DefaultDrivesIni() {
  return "; Drives of the emulated machine, one section per drive letter.\n"
         ";   path     host directory; a relative path is taken from this prefix\n"
         ";   type     fixed, removable, floppy360, floppy720, floppy1200, floppy1440,\n"
         ";            cdrom, network, ram, mapped or other\n"
         ";   label    volume label, up to 11 characters\n"
         ";   free     bytes reported as free, in place of the file system's figure\n"
         ";   maps     for type=mapped: the letter of the drive it stands for\n"
         ";   readonly yes for a write-protected disk; the drive on / is read-only unless it says no\n"
         ";   readfault byte offset from which reading any file of the disk fails (a damaged disk)\n"
         "\n"
         "[C]\n"
         "path=drive_c\n"
         "type=fixed\n"
         "\n"
         "\n"
         "; The whole host, for reading distributions from anywhere. readonly=no lets scripts\n"
         "; write there too (into your home folder, for example).\n"
         "[Z]\n"
         "path=/\n"
         "type=fixed\n"
         "readonly=yes\n"
         "\n"
         "; Directories of the emulated drives searched for programs and shared files after\n"
         "; C:\\WINDOWS and C:\\WINDOWS\\SYSTEM, for example PATH=C:\\DOS;D:\\BIN\n"
         "[Environment]\n"
         "PATH=\n";
}

std::string ConfiguredSearchPath(std::string_view text) {
  bool inEnvironment = false;
  std::string path;
  while (!text.empty()) {
    std::string_view line = TakeLine(text);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      // Each header decides anew, and one without a closing bracket clears the flag, so the path=
      // keys of drive sections are not mistaken for the search path.
      inEnvironment = close != std::string_view::npos && Lower(Trim(line.substr(1, close - 1))) == "environment";
      continue;
    }
    std::size_t eq = line.find('=');
    if (inEnvironment && eq != std::string_view::npos && Lower(Trim(line.substr(0, eq))) == "path") {
      // The last PATH key wins, also across repeated [Environment] sections.
      path = std::string(ValueWithoutComment(line.substr(eq + 1)));
    }
  }
  return path;
}

}  // namespace platform::dos
