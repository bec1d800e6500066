/*
 * Checks an installation script as varnholt-install would read it and gathers findings, ordered by
 * line, instead of stopping at the first. Checker groups the lines into sections and runs one pass
 * after another over shared state: the headers tell which sections were misspelt, [COMPONENTS]
 * which numbers are declared, [FILES] which files are installed, and the later passes on
 * [APPLICATION] and the item sections look these up. Much of the code keeps one mistake from being
 * reported twice, through missed_, unreadFiles_ and ReportedInSection. With a source folder given,
 * files that the script names are also looked for on disk.
 */
#include "tools/varnholt-prep/script_check.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "installer/core/files_line.h"
#include "installer/core/script_fields.h"
#include "platform/dos/dos_path_rules.h"
#include "tools/varnholt-prep/elf_symbols.h"
#include "tools/varnholt-prep/source_files.h"

namespace installer::prep {
namespace {

namespace fs = std::filesystem;
using installer::ScriptEntry;
using installer::ScriptSection;

// Highest component number. 0 is valid in item and [FILES] lines and stands for what is always
// installed, so [COMPONENTS] itself lists 1 to 31.
constexpr int kLastComponent = 31;
constexpr std::size_t kMostComponents = 32;
constexpr std::string_view kHookSymbol = "InstallHook";

constexpr std::array<std::string_view, 7> kSections = {"APPLICATION", "COMPONENTS", "DISKS", "DIRECTORIES",
                                                         "FILES",       "INI ITEMS",  "PM ITEMS"};
constexpr std::array<std::string_view, 13> kApplicationKeys = {
    "VERSION",       "TITLE",  "NAME",       "DIRECTORY",  "DEBUG MODE",  "README FILE", "README FONT",
    "RESIZE README", "PM GROUP", "RUN PM", "BACKGROUND", "BITMAP FILE", "INSTALL DLL"};
// Sections that varnholt-install reads by key: a line without "=" ends what it reads of them.
constexpr std::array<std::string_view, 3> kKeyedSections = {"APPLICATION", "DISKS", "DIRECTORIES"};

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Strips spaces at both ends but no tabs. For ` AB ` the first letter is at 1 and the last at 2,
// so the length is 2 - 1 + 1 = 2.
std::string Trimmed(std::string_view s) {
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

bool Contains(const auto& list, std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// Edit distance with transpositions of neighbours, on upper-case text.
std::size_t Distance(std::string_view a, std::string_view b) {
  // d[i][j] is the cost of turning the first i characters of x into the first j of y. For FIELS
  // and FILES the swap rule applies at i = j = 4, where L and E stand crossed: d[2][2] + 1 = 1,
  // against 2 by single replacements, and the final S adds nothing.
  const std::string x = Upper(a), y = Upper(b);
  std::vector<std::vector<std::size_t>> d(x.size() + 1, std::vector<std::size_t>(y.size() + 1));
  for (std::size_t i = 0; i <= x.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= y.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    for (std::size_t j = 1; j <= y.size(); ++j) {
      std::size_t cost = x[i - 1] == y[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[x.size()][y.size()];
}

// The known name closest to `name`, when it is close enough to be a slip of the keyboard.
std::optional<std::string_view> Nearest(std::string_view name, const auto& known) {
  // Distance takes time and memory in proportion to the product of the two lengths, so a long text
  // is not compared.
  if (name.size() > 64) return std::nullopt;
  std::optional<std::string_view> best;
  // One more than the largest distance accepted: a name of 5 letters allows 2 slips, one of 12
  // allows 4. The strict comparison below keeps the earlier candidate on a tie.
  std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 3) + 1;
  for (std::string_view candidate : known) {
    std::size_t d = Distance(name, candidate);
    if (d < bestDistance) {
      best = candidate;
      bestDistance = d;
    }
  }
  return best;
}

// A text that TextToLong reads as a number (and not as the 0 it gives for anything else).
bool IsNumber(std::string_view text) {
  // Leading spaces, one sign and a `$` for hexadecimal may come first, then at least one digit:
  // `-5` and `$1F` pass, while `$`, `1F` and a 5 with a trailing space fail.
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    bool digit = c >= '0' && c <= '9';
    bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(hex && hexLetter)) return false;
  }
  return true;
}

bool IsBoolText(std::string_view text) {
  // ParseBool gives its second argument back for a text it does not know. Asked with both
  // defaults, such a text gives two different answers and a known one the same answer twice.
  return installer::ParseBool(text, false) == installer::ParseBool(text, true);
}

// `40` counts as 31 and `-3` as 0; CheckComponentField compares the result with the plain number
// to warn of the change.
int ClampedComponent(std::string_view text) {
  return std::clamp<std::int32_t>(installer::TextToLong(text), 0, kLastComponent);
}

// The macros of item fields that stand for the directories [FILES] lines install into.
struct DirectoryMacro {
  char letter;
  installer::FileDestination destination;
};
// MacroPath goes from letter to destination and MacroOf back again, both by this one table. The
// letters are lower case, and a capital matches none of them.
constexpr std::array<DirectoryMacro, 3> kDirectoryMacros = {{{'d', installer::FileDestination::Application},
                                                             {'w', installer::FileDestination::Windows},
                                                             {'y', installer::FileDestination::System}}};

// A file that a [FILES] line installs, for the checks of items and the readme.
struct InstalledFile {
  installer::FileDestination destination;
  std::string path;          // upper case, "\" between the subdirectory's parts and the name
  int component;
  int line;
};

// The lines without the rests of cut lines: a line that is too long is one mistake, reported
// once for its length, not again for what its rest looks like.
std::vector<installer::ScriptLine> WithoutRests(const std::vector<installer::ScriptLine>& lines) {
  std::vector<installer::ScriptLine> kept;
  for (const installer::ScriptLine& line : lines) {
    if (!line.continued) kept.push_back(line);
  }
  return kept;
}

// Whether the text holds a multi-byte UTF-8 sequence and no byte that cannot be UTF-8: a text
// saved as UTF-8, which reads as two or three odd characters per letter in code page 1252.
bool LooksLikeUtf8(std::string_view text) {
  bool multiByte = false;
  // Walks from lead byte to lead byte. C3 A9 has one byte to follow and makes the text UTF-8; a
  // lone E9, the same letter in code page 1252, needs two continuation bytes and fails at a plain
  // letter after it. Pure ASCII ends with multiByte still false.
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    constexpr std::size_t kNoLead = 4;
    const std::size_t extra = b < 0x80                ? 0
                              : (b & 0xE0) == 0xC0 ? 1
                              : (b & 0xF0) == 0xE0 ? 2
                              : (b & 0xF8) == 0xF0 ? 3
                                                   : kNoLead;
    // 0xC0 and 0xC1 would start a two-byte form of a character that fits in one byte, which UTF-8
    // forbids.
    if (extra == kNoLead || (extra == 1 && b < 0xC2)) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    multiByte = multiByte || extra > 0;
    i += extra + 1;
  }
  return multiByte;
}

// Holds one run over one script: the passes fill the members, and Run moves the findings out at
// the end, so an object serves for a single Run.
class Checker {
 public:
  Checker(const std::vector<installer::ScriptLine>& lines, const fs::path* sourceDir)
      : lines_(lines), sections_(installer::ScriptSections(WithoutRests(lines))), sourceDir_(sourceDir) {}

  std::vector<Finding> Run() {
    // The order matters. CheckSectionNames fills missed_, CheckComponents fills declared_ before
    // CheckFiles tests against it, and CheckFiles fills installed_ and unreadFiles_ for the
    // readme, the items and their icons. CheckFiles must also come before the item passes because
    // these add to used_, which would hide a component without a [FILES] line.
    CheckLines();
    CheckSectionNames();
    CheckComponents();
    CheckDisks();
    CheckDirectories();
    CheckFiles();
    CheckApplication();
    CheckIniItems();
    CheckProgramItems();
    // The passes do not run in script order. The stable sort arranges the findings by line and
    // keeps those of one line in the order they were found.
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return std::move(findings_);
  }

 private:
  void Error(int line, std::string text) { findings_.push_back({line, Severity::kError, std::move(text)}); }
  void Warning(int line, std::string text) { findings_.push_back({line, Severity::kWarning, std::move(text)}); }
  void Note(int line, std::string text) { findings_.push_back({line, Severity::kNote, std::move(text)}); }

  // The first section of that name, as varnholt-install finds it.
  const ScriptSection* Section(std::string_view name) const {
    // `name` must be upper case, since Upper is applied to the script's side alone.
    for (const ScriptSection& s : sections_) {
      if (s.wellFormed && Upper(s.name) == name) return &s;
    }
    return nullptr;
  }
  const std::vector<ScriptEntry>& Entries(std::string_view name) const {
    // Gives callers a list to loop over when the section is absent; static, so the reference
    // returned stays good after the call.
    static const std::vector<ScriptEntry> none;
    const ScriptSection* s = Section(name);
    return s ? s->entries : none;
  }
  // The value that GetValue gives: the first entry with the key before a line without "=".
  const ScriptEntry* Keyed(std::string_view section, std::string_view key) const {
    for (const ScriptEntry& e : Entries(section)) {
      // A broken line ends the search even if the key follows further down, because that is where
      // varnholt-install stops reading. ReportedInSection tells this case from a key that is truly
      // absent.
      if (!e.hasEquals || e.key.empty()) return nullptr;
      if (Upper(e.key) == Upper(key)) return &e;
    }
    return nullptr;
  }
  std::string Value(std::string_view section, std::string_view key) const {
    const ScriptEntry* e = Keyed(section, key);
    return e ? e->value : std::string();
  }

  void CheckLines() {
    // The pieces of a cut line share its number, so the set lets one error through for them.
    std::set<int> tooLong;
    for (const installer::ScriptLine& line : lines_) {
      if ((line.cut || line.continued) && tooLong.insert(line.number).second) {
        Error(line.number, "line is " + std::to_string(line.fileLength) + " characters long; varnholt-install reads "
                           "only the first 255 and takes the rest as a line of its own");
      }
      if (!line.continued && LooksLikeUtf8(line.text)) {
        Warning(line.number, "the text looks like UTF-8; scripts are read in code page 1252 (Windows Western), so "
                             "each of its accented letters shows as two or three other characters: save the script "
                             "in that code page");
      }
    }
    // The first element holds what comes before the first header; CheckSectionNames therefore
    // starts at index 1.
    for (const ScriptEntry& e : sections_.front().entries) {
      Warning(e.number, "line before the first section; varnholt-install never reads it");
    }
  }

  void CheckSectionNames() {
    std::map<std::string, int> seen;
    for (std::size_t i = 1; i < sections_.size(); ++i) {
      const ScriptSection& s = sections_[i];
      if (!s.wellFormed) {
        // A header with something after the bracket still tells which section was meant: in
        // `[FILES] x` the bracket is at 6, and substr(1, 5) gives FILES.
        if (std::size_t close = s.header.find(']'); close != std::string::npos) {
          MissedSection(Upper(s.header.substr(1, close - 1)));
        }
        Error(s.number, Quote(s.header) + " is not a section header (a header is [NAME] alone on its line); "
                        "it ends the section before it");
        continue;
      }
      const std::string name = Upper(s.name);
      if (!Contains(kSections, name)) {
        if (auto meant = UnknownName(s.number, "section [" + s.name + "]", s.name, kSections, "[", "]")) {
          MissedSection(*meant);
        }
        continue;
      }
      // emplace leaves the first line number in place when the name is there already, so a third
      // copy also points to the first. The lines of a repeated section are still checked below.
      auto [first, added] = seen.emplace(name, s.number);
      if (!added) {
        Error(s.number, "section [" + s.name + "] again; varnholt-install reads only the first one (line " +
                            std::to_string(first->second) + ")");
      }
      for (const ScriptEntry& e : s.entries) {
        if (!e.hasEquals) {
          Error(e.number, "line without \"=\" in [" + name + "]; write KEY=VALUE" +
                              (Contains(kKeyedSections, name) ? "; varnholt-install reads no key after it" : ""));
        } else if (e.key.empty()) {
          Error(e.number, "line without a key before \"=\" in [" + name + "]" +
                              (Contains(kKeyedSections, name) ? "; varnholt-install reads no key after it" : ""));
        }
      }
    }
  }

  // An unknown name: an error with the known name it was probably meant to be, which it returns,
  // or a warning when none is near (varnholt-install does not read it).
  std::optional<std::string> UnknownName(int line, const std::string& what, std::string_view name, const auto& known,
                                         std::string_view open, std::string_view close) {
    // Stray spaces are tested first, as `[ FILES ]` would otherwise get the vaguer answer of
    // Nearest. For a key of [APPLICATION], `open` and `close` are empty.
    const std::string trimmed = Upper(Trimmed(name));
    if (trimmed != Upper(name) && Contains(known, trimmed)) {
      Error(line, "unknown " + what + "; the spaces are part of the name: write " + std::string(open) + trimmed +
                      std::string(close));
      return trimmed;
    }
    if (auto near = Nearest(name, known)) {
      Error(line, "unknown " + what + "; did you mean " + std::string(open) + std::string(*near) +
                      std::string(close) + "?");
      return std::string(*near);
    }
    Warning(line, "unknown " + what + "; varnholt-install does not read it");
    return std::nullopt;
  }

  // A known section that is missing because its header was misspelt or malformed: that error is
  // the one finding, and nothing is said about the section's absence or what it would have held.
  void MissedSection(const std::string& name) {
    // A misspelt repeat does not count: with a well-formed section of that name elsewhere in the
    // script, the passes have real lines to check.
    if (Contains(kSections, name) && !Section(name)) missed_.insert(name);
  }
  bool Missed(std::string_view name) const { return missed_.count(std::string(name)) > 0; }

  // Any entry with the key in the section, also one after a line that ends what varnholt-install
  // reads of it.
  const ScriptEntry* AnyEntry(std::string_view section, std::string_view key) const {
    for (const ScriptEntry& e : Entries(section)) {
      if (e.hasEquals && Upper(e.key) == Upper(key)) return &e;
    }
    return nullptr;
  }
  // Whether a lookup of the key fails for a cause reported at the section's own lines: a line
  // without "=" before it, or an empty value.
  bool ReportedInSection(std::string_view section, std::string_view key) const {
    if (Missed(section)) return true;
    // Take [DISKS] with `1=A`, a line `junk` and `2=B`. Disk 2 is found by AnyEntry but not by
    // Keyed, so the cause is already reported at `junk`; disk 3 is found by neither, and the
    // caller reports it.
    const ScriptEntry* any = AnyEntry(section, key);
    return any && (Keyed(section, key) != any || Trimmed(any->value).empty());
  }

  void CheckApplication() {
    const ScriptSection* app = Section("APPLICATION");
    if (!app) {
      if (!Missed("APPLICATION")) Error(FirstLine(), "no [APPLICATION] section; varnholt-install needs one with VERSION=2.0");
      return;
    }
    std::map<std::string, int> seen;
    bool open = true;  // GetValue still reads this far
    for (const ScriptEntry& e : app->entries) {
      // Once false, `open` stays false: later keys count as absent, so a VERSION behind a broken
      // line is reported as missing too.
      if (!e.hasEquals || e.key.empty()) open = false;
      if (!e.hasEquals || e.key.empty() || !open) continue;
      const std::string key = Upper(e.key);
      if (!Contains(kApplicationKeys, key)) {
        UnknownName(e.number, "key " + Quote(e.key) + " in [APPLICATION]", e.key, kApplicationKeys, "", "");
        continue;
      }
      auto [first, added] = seen.emplace(key, e.number);
      // The value of a repeated key goes unchecked, since it has no effect on the installation.
      if (!added) {
        Warning(e.number, key + " again; varnholt-install reads the first one (line " + std::to_string(first->second) +
                              ")");
        continue;
      }
      ApplicationValue(key, e);
    }
    if (!seen.count("VERSION")) Error(app->number, "[APPLICATION] has no VERSION=2.0");
    if (!seen.count("TITLE")) Warning(app->number, "no TITLE: every window and message of the installation has an "
                                                   "empty caption");
    const std::string group = Value("APPLICATION", "PM GROUP");
    if (!group.empty() && Entries("PM ITEMS").empty() && !Missed("PM ITEMS")) {
      Warning(Keyed("APPLICATION", "PM GROUP")->number, "PM GROUP without [PM ITEMS] lines: no group is made");
    }
    if (group.empty() && !Entries("PM ITEMS").empty() && !ReportedInSection("APPLICATION", "PM GROUP")) {
      Warning(Section("PM ITEMS")->number, "[PM ITEMS] without a PM GROUP in [APPLICATION]: no item is made");
    }
  }

  // `value` is the upper-case copy for comparing; messages and file lookups take e.value as
  // written.
  void ApplicationValue(const std::string& key, const ScriptEntry& e) {
    const std::string value = Upper(e.value);
    if (key == "VERSION" && value != "2.0") {
      Error(e.number, "VERSION is " + Quote(e.value) + "; varnholt-install reads only scripts of version 2.0");
    } else if (key == "DEBUG MODE" || key == "RESIZE README" || key == "RUN PM") {
      // The default is what counts when the text is not understood: NO for DEBUG MODE and YES for
      // the two others.
      const bool byDefault = key != "DEBUG MODE";
      if (!IsBoolText(e.value)) {
        Warning(e.number, key + " " + Quote(e.value) + " is not YES or NO (nor TRUE, FALSE, 1, 0); the default, " +
                              (byDefault ? "YES" : "NO") + ", counts");
      } else if (key == "DEBUG MODE" && installer::ParseBool(e.value, false)) {
        Warning(e.number, "DEBUG MODE is on: varnholt-install copies no file");
      }
    } else if (key == "README FONT" && !Contains(std::array<std::string_view, 4>{"OEM", "ANSI", "SYSTEM", "DEFAULT"},
                                                 value)) {
      Warning(e.number, "README FONT " + Quote(e.value) + " is not OEM, ANSI, SYSTEM or DEFAULT; the dialog's own "
                                                          "font is used");
    } else if (key == "BACKGROUND") {
      if (!Contains(std::array<std::string_view, 4>{"NONE", "BITMAP", "TILED", "DITHERED"}, value)) {
        Warning(e.number, "BACKGROUND " + Quote(e.value) + " is not NONE, BITMAP, TILED or DITHERED; DITHERED is "
                                                           "used");
      } else if ((value == "BITMAP" || value == "TILED") && Value("APPLICATION", "BITMAP FILE").empty()) {
        Warning(e.number, "BACKGROUND " + value + " without a BITMAP FILE: no background is shown");
      }
    } else if (key == "DIRECTORY" && e.value.empty()) {
      Warning(e.number, "DIRECTORY is empty: the user has to type the application directory");
    } else if (key == "DIRECTORY") {
      if (std::string problem = platform::dos::ApplicationDirectoryProblem(e.value); !problem.empty()) {
        Error(e.number, "DIRECTORY " + e.value + ": " + problem);
      }
    } else if (key == "BITMAP FILE" && !e.value.empty()) {
      DistributionFile(e.number, "BITMAP FILE", e.value);
    } else if (key == "INSTALL DLL") {
      auto fields = installer::SplitFields(e.value);
      if (!fields) return;
      // Unquoted spaces split a name into more fields: `MY HOOK.SO` gives two, and as the second
      // is not Y the warning is given.
      if (fields->size() > 2 || (fields->size() == 2 && Upper((*fields)[1]) != "Y")) {
        Warning(e.number, "INSTALL DLL is a file name and, for a compressed copy, Y; " + Quote(e.value) +
                              " has more (a file name with spaces needs quotes)");
      }
      DistributionFile(e.number, "INSTALL DLL", (*fields)[0]);
    } else if (key == "README FILE" && !e.value.empty()) {
      std::string path = Upper(e.value);
      // Brings the value to the form of InstalledFile::path, without which the comparison in
      // Installed would fail.
      std::replace(path.begin(), path.end(), '/', '\\');
      if (!InUnreadLine(path) && !Installed(installer::FileDestination::Application, path)) {
        Warning(e.number, "README FILE " + e.value + " is not installed into the application directory by any "
                                                     "[FILES] line; no readme is shown");
      }
    }
  }

  // A file that goes onto disk 1 as the script names it.
  void DistributionFile(int line, const std::string& key, const std::string& path) {
    // RelativeParts splits the path; the last part is the file name and what remains are its
    // folders. Without a source folder the check ends at the form of the path.
    std::string why;
    auto parts = RelativeParts(path, why);
    if (!parts || parts->empty()) {
      Error(line, key + ": " + (parts ? "no file name" : why));
      return;
    }
    if (!sourceDir_) return;
    const std::string name = parts->back();
    parts->pop_back();
    auto found = FindSource(*sourceDir_, *parts, name);
    if (!found) {
      Error(line, key + ": source file not found: " + (*sourceDir_ / JoinParts(*parts, name)).string());
    } else if (key == "INSTALL DLL") {
      HookLibrary(line, *found);
    }
  }

  // The library's dynamic symbols, read from the file: varnholt-install calls its InstallHook.
  void HookLibrary(int line, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The inner parentheses keep this from being read as a function declaration. The whole file is
    // loaded because FindExport works on bytes in memory.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    switch (FindExport(bytes, kHookSymbol)) {
      case ExportLookup::kExported:
        return;
      case ExportLookup::kMissing:
        Error(line, "INSTALL DLL " + file.string() + " exports no InstallHook function; varnholt-install stops with "
                    "\"Unable to locate or access custom DLL\"");
        return;
      case ExportLookup::kNotElf:
        Warning(line, "INSTALL DLL " + file.string() + " is not a shared library (ELF); varnholt-install cannot "
                                                       "load it");
        return;
    }
  }

  void CheckComponents() {
    const ScriptSection* s = Section("COMPONENTS");
    if (!s) return;
    std::map<int, int> seen;
    for (std::size_t i = 0; i < s->entries.size(); ++i) {
      const ScriptEntry& e = s->entries[i];
      // Tested by position before broken lines are skipped, so they count too; equality gives one
      // error, at the 33rd line, however many follow.
      if (i == kMostComponents) {
        Error(e.number, "more than 32 components: varnholt-install then offers no Custom Install");
      }
      if (!e.hasEquals || e.key.empty()) continue;
      const std::int32_t n = installer::TextToLong(e.key);
      if (!IsNumber(e.key) || n < 0 || n > kLastComponent) {
        Error(e.number, "component number " + Quote(e.key) + " is not a number from 1 to 31");
        continue;
      }
      if (n == 0) {
        Warning(e.number, "component 0 is always installed; listing it counts its size twice");
        continue;
      }
      auto [first, added] = seen.emplace(n, e.number);
      if (!added) Warning(e.number, "component " + std::to_string(n) + " again (line " + std::to_string(first->second) + ")");
      if (Trimmed(e.value).empty()) Warning(e.number, "component " + std::to_string(n) + " has no description");
      declared_.insert(n);
      // A repeated number moves this to its last line, which is where CheckFiles then reports a
      // component that no file uses.
      declaredLines_[n] = e.number;
    }
  }

  void CheckDisks() {
    for (const ScriptEntry& e : Entries("DISKS")) {
      // Broken lines end the loop here instead of being skipped, as this section is read by key;
      // the line itself is reported by CheckSectionNames.
      if (!e.hasEquals || e.key.empty()) break;
      if (!IsNumber(e.key) || installer::TextToLong(e.key) < 1) {
        Warning(e.number, "disk " + Quote(e.key) + " is not a disk number (1 or more)");
      } else if (Trimmed(e.value).empty()) {
        Error(e.number, "disk " + e.key + " has an empty label");
      }
    }
  }

  void CheckDirectories() {
    for (const ScriptEntry& e : Entries("DIRECTORIES")) {
      if (!e.hasEquals || e.key.empty()) break;
      if (!IsNumber(e.key) || installer::TextToLong(e.key) < 1) {
        Warning(e.number, "directory " + Quote(e.key) + " is not a directory number (1 or more)");
      }
      // This runs after a bad number as well, so one line can have both findings.
      std::string why;
      auto parts = RelativeParts(e.value, why);
      if (!parts) Error(e.number, "directory " + e.key + ": " + why);
      else if (parts->empty()) Warning(e.number, "directory " + e.key + " is empty");
    }
  }

  // The component field of a [FILES], [INI ITEMS] or [PM ITEMS] line; false when it is no number.
  bool CheckComponentField(int line, const std::string& field, int& component) {
    // On false `component` keeps the caller's value, which the callers set to 0, and nothing
    // enters used_.
    if (!IsNumber(field)) {
      Error(line, "component " + Quote(field) + " is not a number");
      return false;
    }
    // The rest goes on with the clamped number: `40` draws a warning and is then looked up, and
    // marked as used, as 31.
    component = ClampedComponent(field);
    const std::int32_t n = installer::TextToLong(field);
    if (n != component) {
      Warning(line, "component " + field + " counts as component " + std::to_string(component));
    }
    if (component != 0 && !declared_.count(component) && !Missed("COMPONENTS")) {
      Error(line, "component " + std::to_string(component) + " is not declared in [COMPONENTS]");
    }
    used_.insert(component);
    return true;
  }

  void CheckFiles() {
    const ScriptSection* s = Section("FILES");
    if (!s || s->entries.empty()) {
      if (!Missed("FILES")) Warning(s ? s->number : FirstLine(), "no [FILES] lines: the installation installs no file");
      return;
    }
    for (const ScriptEntry& e : s->entries) {
      if (!e.hasEquals || e.key.empty()) continue;
      FilesLine(e);
    }
    // used_ holds just the numbers of [FILES] lines at this point, because the item passes come
    // later.
    for (const auto& [n, line] : declaredLines_) {
      if (!used_.count(n)) Warning(line, "component " + std::to_string(n) + " has no [FILES] line");
    }
  }

  void FilesLine(const ScriptEntry& e) {
    const int count = installer::CountFields(e.value);
    if (count != 9) {
      // The name is kept even though the line is not read, so that a readme or item naming the
      // file does not cause a second finding.
      if (auto fields = installer::SplitFields(e.value); fields && !fields->empty()) {
        unreadFiles_.insert(Upper(fields->front()));
      }
      Error(e.number, "[FILES] line has " + std::to_string(count) + " fields instead of 9 (file, bytes, bytes, "
                      "destination, component, disk, directory, storage, action)");
      return;
    }
    // The dereference relies on the count of nine tested above.
    const installer::FilesLine line = *installer::ParseFilesLine(e.value);
    // Checks go on after a mistake, to report what else is wrong with the line. `usable` falls for
    // the faults that leave the installed path unknown: file name, destination and directory. A
    // bad component, disk, storage or action still lets the file into installed_.
    bool usable = true;

    std::string why;
    auto nameParts = RelativeParts(line.file, why);
    if (!nameParts) {
      Error(e.number, why);
      usable = false;
    } else if (nameParts->size() != 1) {
      Error(e.number, Quote(line.file) + " is not a plain file name; give the line a directory in field 7 and "
                                         "[DIRECTORIES]");
      usable = false;
    }

    const std::optional<installer::FileDestination> destination = line.Destination();
    if (!destination) {
      Error(e.number, "destination " + Quote(line.destination) + " is not " +
                          installer::DestinationChoices(installer::ChoiceWording::CodesAndDescriptions));
      usable = false;
    }

    int component = 0;
    CheckComponentField(e.number, line.component, component);

    // The label is looked up by the number's text, so `01` does not find one given for `1`.
    if (!IsNumber(line.disk) || installer::TextToLong(line.disk) < 1) {
      Error(e.number, "disk number " + Quote(line.disk) + " is not 1 or more");
    } else if (Value("DISKS", line.disk).empty() && !ReportedInSection("DISKS", line.disk)) {
      Error(e.number, "disk " + line.disk + " has no label in [DISKS]");
    }

    std::vector<std::string> subdir;
    if (!IsNumber(line.directory)) {
      Error(e.number, "directory number " + Quote(line.directory) + " is not a number (0 for none)");
      usable = false;
    } else if (line.HasDirectory()) {
      const ScriptEntry* dir = Keyed("DIRECTORIES", line.directory);
      if (!dir) {
        if (!ReportedInSection("DIRECTORIES", line.directory)) {
          Error(e.number, "directory " + line.directory + " is not in [DIRECTORIES]");
        }
        usable = false;
      } else if (auto parts = RelativeParts(dir->value, why)) {
        subdir = *parts;
      } else {
        usable = false;  // reported at the [DIRECTORIES] line
      }
    }

    // A warning, not an error, here and for the action, as the file is still copied.
    if (!installer::ReadStorage(line.storage)) {
      Warning(e.number, "storage " + Quote(line.storage) + " is not " +
                            installer::StorageChoices(installer::ChoiceWording::CodesAndDescriptions) +
                            "; the file is copied as it is");
    }
    if (!installer::ReadAction(line.action)) {
      Warning(e.number, "action " + Quote(line.action) + " is not " +
                            installer::ActionChoices(installer::ChoiceWording::CodesAndDescriptions) +
                            "; the file always replaces one that is there");
    }
    if (!usable) {
      unreadFiles_.insert(Upper(line.file));
      return;
    }

    std::string path;
    // With folders Bin and Tools and the file Edit.exe the path is BIN\TOOLS\EDIT.EXE. FindSource
    // gets the names as written.
    for (const std::string& p : subdir) path += Upper(p) + "\\";
    path += Upper(line.file);
    // A component that was no number is stored as 0, which keeps ProgramOfItem from a warning that
    // would follow from the same mistake.
    installed_.push_back({*destination, path, component, e.number});
    if (sourceDir_ && !FindSource(*sourceDir_, subdir, line.file)) {
      Error(e.number, "source file not found: " + (*sourceDir_ / JoinParts(subdir, line.file)).string());
    }
  }

  const InstalledFile* Installed(installer::FileDestination destination, const std::string& path) const {
    for (const InstalledFile& file : installed_) {
      if (file.destination == destination && file.path == path) return &file;
    }
    return nullptr;
  }
  // Whether a file may be installed by a [FILES] line that was already reported as unreadable:
  // then its absence is no mistake of its own.
  bool InUnreadLine(const std::string& path) const {
    // Compares the bare name, because the folder of a line that could not be read may be unknown.
    // Without a backslash find_last_of gives npos, and npos + 1 is 0, so the whole path is taken.
    return Missed("FILES") || unreadFiles_.count(path.substr(path.find_last_of('\\') + 1)) > 0;
  }

  // A field written as "" is one quote character, not the empty field it looks like.
  void CheckQuotePairs(int line, const installer::FieldList& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i] == "\"") {
        Warning(line, "field " + std::to_string(i + 1) + " is \"\", which is one quote character, not an empty "
                                                       "field");
      }
    }
  }

  // The macros of a value that ExpandMacros leaves out.
  void CheckMacros(int line, const std::string& value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] != '%') continue;
      if (i + 1 == value.size()) {
        Warning(line, "a % at the end of the value is left out (%% is a percent sign)");
      } else if (std::string_view("dswyr%").find(value[i + 1]) == std::string_view::npos) {
        Warning(line, "unknown macro %" + std::string(1, value[i + 1]) + " is left out (macros: %d %s %w %y %r %%, "
                                                                          "in lower case)");
      }
      // Steps over the character after the percent sign. In `100%%` the second one would otherwise
      // be read as the start of a macro and reported as a % at the end.
      ++i;
    }
  }

  void CheckIniItems() {
    for (const ScriptEntry& e : Entries("INI ITEMS")) {
      if (!e.hasEquals || e.key.empty()) continue;
      CheckMacros(e.number, e.value);
      const int count = installer::CountFields(e.value);
      // Leaves before f[0] is read below, which needs at least one field.
      if (count == 0) {
        Warning(e.number, "empty INI item; varnholt-install passes over it");
        continue;
      }
      const installer::FieldList f = *installer::SplitFields(e.value);
      CheckQuotePairs(e.number, f);
      int component = 0;
      CheckComponentField(e.number, f[0], component);
      if (count < 2 || count > 5) {
        Error(e.number, "INI item has " + std::to_string(count) + " fields instead of 2 to 5 (component, file, "
                        "[section, [key, [value]]])");
      }
    }
  }

  // The file a command line or icon field names through %d, %w or %y, when it does.
  std::optional<std::pair<installer::FileDestination, std::string>> MacroPath(const std::string& text) const {
    // Four characters are the shortest match, as in `%d\X`. `%d\Bin/edit.exe` becomes the
    // application directory and BIN\EDIT.EXE; `%s` and `%r` are not in the table and give nothing.
    if (text.size() < 4 || text[0] != '%' || text[2] != '\\') return std::nullopt;
    const auto macro = std::find_if(kDirectoryMacros.begin(), kDirectoryMacros.end(),
                                    [&](const DirectoryMacro& m) { return m.letter == text[1]; });
    if (macro == kDirectoryMacros.end()) return std::nullopt;
    std::string path = Upper(text.substr(3));
    std::replace(path.begin(), path.end(), '/', '\\');
    return std::pair{macro->destination, path};
  }

  static bool IsProgramName(const std::string& path) {
    // The path comes from MacroPath in upper case, which the list below relies on. A name without
    // an extension counts as a program.
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return true;
    const std::string ext = name.substr(dot + 1);
    return Contains(std::array<std::string_view, 5>{"EXE", "COM", "BAT", "PIF", "SH"}, ext);
  }

  // The installed file an item's first word names; a word without %d\, %w\ or %y\ names none.
  void ProgramOfItem(const ScriptEntry& e, int component, const std::string& program) {
    auto target = MacroPath(program);
    if (!target) {
      // Looks for an installed file of that name to offer the full spelling: EDIT, with
      // BIN\EDIT.EXE in the application directory, gives `%d\BIN\EDIT.EXE`.
      const InstalledFile* near = InstalledByName(Upper(program));
      Warning(e.number, "item " + Quote(e.key) + " runs " + program + ", which no [FILES] line installs; it gets no "
                        "menu entry" + (near ? "; write " + MacroOf(near->destination) + near->path
                                             : std::string("; name an installed program as %d\\NAME.EXE")));
      return;
    }
    const InstalledFile* file = Installed(target->first, target->second);
    if (!file && InUnreadLine(target->second)) return;
    if (!file) {
      Error(e.number, "item " + Quote(e.key) + " runs " + program + ", which no [FILES] line installs");
    } else if (file->component != 0 && file->component != component) {
      // The item's component can be chosen without the program's; a program of component 0 is
      // exempt because it is installed in any case.
      Warning(e.number, "item " + Quote(e.key) + " (component " + std::to_string(component) + ") runs " + program +
                            " of component " + std::to_string(file->component) + ", which may not be installed");
    }
    // Also reached when the program is not installed, so one item can get both findings.
    if (!IsProgramName(target->second)) {
      Note(e.number, "item " + Quote(e.key) + " names the document " + program + ", not a program: its menu entry "
                     "opens it only where the desktop runs that kind of file");
    }
  }

  static std::string MacroOf(installer::FileDestination destination) {
    for (const DirectoryMacro& m : kDirectoryMacros) {
      if (m.destination == destination) return std::string{'%', m.letter, '\\'};
    }
    return {};
  }

  // An installed file whose name is `word`, or `word` with an extension.
  const InstalledFile* InstalledByName(const std::string& word) const {
    // EDIT finds EDIT.EXE as well as EDIT; the first [FILES] line that fits wins. `word` must be
    // upper case, like the paths.
    for (const InstalledFile& file : installed_) {
      const std::string name = file.path.substr(file.path.find_last_of('\\') + 1);
      if (name == word || name.substr(0, name.find('.')) == word) return &file;
    }
    return nullptr;
  }

  void CheckProgramItems() {
    for (const ScriptEntry& e : Entries("PM ITEMS")) {
      if (!e.hasEquals || e.key.empty()) continue;
      CheckMacros(e.number, e.value);
      const int count = installer::CountFields(e.value);
      if (count < 2 || count > 5) {
        Error(e.number, "program item has " + std::to_string(count) + " fields instead of 2 to 5 (component, "
                        "command line, [icon file, [icon index, [working directory]]])");
        if (count < 2) continue;  // its one field is no component to check
      }
      const installer::FieldList f = *installer::SplitFields(e.value);
      CheckQuotePairs(e.number, f);
      int component = 0;
      if (!CheckComponentField(e.number, f[0], component) || count < 2) continue;
      if (count >= 4 && !IsNumber(f[3])) Warning(e.number, "icon index " + Quote(f[3]) + " is not a number; 0 is used");
      // Cuts the arguments off at the first space: `%d\EDIT.EXE /R` leaves `%d\EDIT.EXE`. With no
      // space find gives npos and the whole field is taken.
      const std::string program = f[1].substr(0, f[1].find(' '));
      // With a misspelt [FILES] header installed_ is empty, and the items would repeat that one
      // mistake.
      if (!Missed("FILES")) ProgramOfItem(e, component, program);
      if (count >= 3) {
        // An icon field without a directory macro gives no path and so no finding.
        if (auto icon = MacroPath(f[2]); icon && !InUnreadLine(icon->second) && !Installed(icon->first, icon->second)) {
          Warning(e.number, "icon file " + f[2] + " of item " + Quote(e.key) + " is not installed by any [FILES] line");
        }
      }
    }
  }

  // The first line that is not blank or a comment, for findings about the script as a whole.
  int FirstLine() const { return lines_.empty() ? 1 : lines_.front().number; }

  // Refers to the caller's lines, cut rests included, which CheckLines needs for the lengths;
  // sections_ is built without them.
  const std::vector<installer::ScriptLine>& lines_;
  std::vector<ScriptSection> sections_;
  std::set<std::string> missed_;
  std::set<std::string> unreadFiles_;  // upper-case field 1 of [FILES] lines that could not be read
  // Null when no source folder was given; the checks that look on disk are then skipped.
  const fs::path* sourceDir_;
  std::vector<Finding> findings_;
  std::set<int> declared_, used_;
  std::map<int, int> declaredLines_;
  std::vector<InstalledFile> installed_;
};

}  // namespace

// The temporary Checker refers to both arguments for the length of this call; the findings are
// moved out of it.
std::vector<Finding> CheckScript(const std::vector<installer::ScriptLine>& lines, const fs::path* sourceDir) {
  return Checker(lines, sourceDir).Run();
}

std::string FindingText(std::string_view file, const Finding& finding) {
  const char* kind = finding.severity == Severity::kError ? "error" : finding.severity == Severity::kWarning ? "warning"
                                                                                                            : "note";
  return (finding.file.empty() ? std::string(file) : finding.file) + ":" + std::to_string(finding.line) + ": " + kind + ": " + finding.text;
}

bool HasErrors(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::kError; });
}

}  // namespace installer::prep
