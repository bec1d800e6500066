#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/write_status.h"

namespace platform::dos {
class Machine;
}

#include "installer/support/formats/script_scramble.h"

// The installation script and the install log: an ordered list of INI-like text lines with
// section and key lookups, loaded and saved in plain or scrambled form. File names are DOS paths.
//
// The line rules work on bytes, without any file: ParseScriptLines turns the bytes of a script
// file into the lines a load keeps, each with the number of the file line it came from, and
// ScriptFileBytes gives the bytes a save writes. The store reads and writes DOS files through
// them; the preparation tool uses them on host files.
namespace installer {

// Every byte of a scrambled script, line ends included, is combined with this key by
// exclusive-or; the preparation tool scrambles with the same one.
inline constexpr std::uint8_t kScriptKey = installer::formats::kScriptScrambleKey;

// One line as a load keeps it, trimmed, with the number (from 1) of the file line it starts on:
// 1 + the LF bytes before it. A line longer than 256 characters is cut; its rest is a line of
// its own with the same number, and `cut` marks the part that was cut off.
struct ScriptLine {
  std::string text;
  int number = 0;
  bool cut = false;
  // This line is the rest of a file line that was cut (whose first part may have been a comment).
  bool continued = false;
  // For the lines of a file line that was cut: that file line's length in characters.
  std::size_t fileLength = 0;
};

// The UTF-8 byte-order mark some editors write first; the loader skips it.
inline constexpr std::array<std::uint8_t, 3> kByteOrderMark = {0xEF, 0xBB, 0xBF};
bool HasByteOrderMark(std::span<const std::uint8_t> bytes);

// The lines a load keeps from the bytes of a script file. A leading byte-order mark is skipped;
// in a file without any LF, a CR alone ends a line (and counts as one for the numbers). `readFailed` says that the bytes end
// where reading failed: a line that was not complete by then is not kept.
std::vector<ScriptLine> ParseScriptLines(std::span<const std::uint8_t> bytes, bool scrambled,
                                         bool readFailed = false);

// The bytes a save writes for these lines.
std::vector<std::uint8_t> ScriptFileBytes(const std::vector<std::string>& lines, bool scrambled);

// An entry line of a section: key=value split at the first "=", nothing trimmed.
struct ScriptEntry {
  int number = 0;  // file line
  std::string text;
  bool hasEquals = false;
  std::string key;
  std::string value;
};

// A section as the store reads it: the header line and the lines after it up to the next line
// that begins with "[". `name` is the text between the brackets; `wellFormed` is false for a line
// that begins with "[" without ending in "]" (it names no section but still ends the one before).
// Lines before the first header form a section with number 0 and an empty header.
struct ScriptSection {
  int number = 0;
  std::string header;
  std::string name;
  bool wellFormed = false;
  std::vector<ScriptEntry> entries;
};

std::vector<ScriptSection> ScriptSections(const std::vector<ScriptLine>& lines);

class ScriptStore {
 public:
  // The longest line the store holds.
  static constexpr std::size_t kMaxLine = 256;

  ScriptStore();
  explicit ScriptStore(const std::vector<ScriptLine>& lines);
  virtual ~ScriptStore();
  ScriptStore(const ScriptStore&) = default;
  ScriptStore& operator=(const ScriptStore&) = default;

  // Appends the file's lines: CR LF ends a line, other control bytes are dropped, lines are
  // trimmed, blank lines and lines starting with ";" are skipped, longer lines are cut after
  // 256 characters (a byte-order mark and CR-only files as ParseScriptLines takes them). 0, or
  // the DOS code of the failed open or read.
  virtual std::uint16_t Load(platform::dos::Machine& machine, std::string_view file, bool scrambled);
  // Writes every line (its first 255 characters, trimmed) with CR LF, a blank line before each
  // section header but the first line; the file is replaced whole. 0 or the DOS error code.
  [[nodiscard]] virtual std::uint16_t Save(platform::dos::Machine& machine, std::string_view file,
                                           bool scrambled) const;
  // Save, told as a write status: the file and the reason (a full drive with its free bytes).
  [[nodiscard]] platform::files::WriteStatus SaveWithReason(platform::dos::Machine& machine, std::string_view file,
                                                            bool scrambled) const;
  // Load and Save on the current machine (the support library's published forms).
  std::uint16_t Load(std::string_view file, bool scrambled);
  [[nodiscard]] std::uint16_t Save(std::string_view file, bool scrambled) const;

  // Index of the line "[section]" (either case), or -1.
  int FindSection(std::string_view section) const;
  // Lines after the header up to the next line starting with "[" (0 without the section).
  int EntryCount(std::string_view section) const;
  // The value of the first key=value line (key in either case) before the first line
  // without "=" after the header; the default otherwise.
  std::string GetValue(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // The value of the section's line number index (from 0), or the default.
  std::string GetIndexedValue(std::string_view section, int index, std::string_view defaultValue) const;
  // The key of the section's line number index; empty when there is none.
  std::string GetIndexedKey(std::string_view section, int index) const;
  // Adds key=value after the section's last line, appending the section header when missing.
  void AddEntry(std::string_view section, std::string_view key, std::string_view value);

  const std::vector<std::string>& Lines() const { return lines_; }
  // The file line that the section's line number index (from 0) came from; 0 when there is no
  // such line or it was added by AddEntry.
  int IndexedLineNumber(std::string_view section, int index) const;

 private:
  // The line that GetIndexedValue and GetIndexedKey read, or nullptr.
  const std::string* IndexedLine(std::string_view section, int index) const;

  std::vector<std::string> lines_;
  std::vector<int> numbers_;  // the file line of each line, 0 for added ones
};

}  // namespace installer
