#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The installation script and the install log: an ordered list of INI-like text lines with
// section and key lookups, loaded and saved in plain or scrambled form. File names are DOS paths.
namespace installer {

// Every byte of a scrambled script, line ends included, is combined with this key by
// exclusive-or. The preparation tool uses the same key.
inline constexpr std::uint8_t kScriptKey = 0x88;

class ScriptStore {
 public:
  // The longest line the store holds.
  static constexpr std::size_t kMaxLine = 256;

  ScriptStore();
  virtual ~ScriptStore();
  ScriptStore(const ScriptStore&) = default;
  ScriptStore& operator=(const ScriptStore&) = default;

  // Appends the file's lines: CR LF ends a line, other control bytes are dropped, lines are
  // trimmed, blank lines and lines starting with ";" are skipped, longer lines are cut after
  // 256 characters. 0, or the DOS code of the failed open or read.
  virtual std::uint16_t Load(std::string_view file, bool scrambled);
  // Writes every line (its first 255 characters, trimmed) with CR LF, a blank line before each
  // section header but the first line; the file is replaced whole. 0 or the DOS error code.
  virtual std::uint16_t Save(std::string_view file, bool scrambled) const;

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

 private:
  // The line that GetIndexedValue and GetIndexedKey read, or nullptr.
  const std::string* IndexedLine(std::string_view section, int index) const;

  std::vector<std::string> lines_;
};

}  // namespace installer
