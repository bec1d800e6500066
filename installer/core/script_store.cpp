/*
 * Holds a script as a flat list of lines beside a parallel list of their file line numbers, and
 * scans it afresh for each section or entry asked for. Load decodes the file's bytes, splits them
 * by ParseScriptLines and appends the result; Save turns the list back into bytes and puts a
 * finished temporary file in the old one's place. Blank lines and comments are dropped while
 * loading, so a later save does not write them back. Both lists must stay equally long, because a
 * position in one is used as an index into the other.
 */
#include "installer/core/script_store.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "installer/support/dos_file.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/write_failure.h"
#include "platform/dos/dos_names.h"

namespace installer {

namespace {

constexpr std::size_t kStreamBuffer = 1024;
// Limits a line both when it is added and when it is written.
constexpr std::size_t kMaxSavedLine = 255;

// Compares without regard to case but with equal length, so a space before "=" makes a key differ
// from the same key without it.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (platform::dos::AnsiUpperChar(a[i]) != platform::dos::AnsiUpperChar(b[i])) return false;
  }
  return true;
}

std::string TrimmedSpaces(std::string_view s) {
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kSpace = 32;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

// Keeps the line gathered in `buffer` when the load would: not blank, not a comment.
void Produce(const std::string& buffer, int number, bool cut, std::vector<ScriptLine>& lines) {
  // Trimming comes first, so an indented ";" still marks a comment.
  std::string line = TrimmedSpaces(buffer);
  if (!line.empty() && line.front() != ';') lines.push_back({std::move(line), number, cut});
}

}  // namespace

namespace {

// The bytes as the line rules see them: a TAB read as a space, unscrambled, without a leading
// UTF-8 byte-order mark (editors add one that the script's code page does not hold). A file whose
// lines end in a CR alone, and that holds no LF at all, gets an LF after each CR, so that its lines
// stay lines; elsewhere a lone CR is dropped like any other control byte.
std::vector<std::uint8_t> PlainBytes(std::span<const std::uint8_t> bytes, bool scrambled) {
  std::vector<std::uint8_t> plain;
  plain.reserve(bytes.size());
  bool hasCr = false;
  bool hasLf = false;
  for (std::uint8_t byte : bytes) {
    if (byte == kTab) byte = kSpace;
    if (scrambled) byte = static_cast<std::uint8_t>(byte ^ kScriptKey);
    hasCr = hasCr || byte == kCr;
    hasLf = hasLf || byte == kLf;
    plain.push_back(byte);
  }
  // This has to wait until the bytes are unscrambled, or the mark of a scrambled file would not be
  // recognised.
  if (HasByteOrderMark(plain)) plain.erase(plain.begin(), plain.begin() + kByteOrderMark.size());
  if (!hasCr || hasLf) return plain;
  std::vector<std::uint8_t> split;
  split.reserve(plain.size() + plain.size() / 16);
  for (std::uint8_t byte : plain) {
    split.push_back(byte);
    if (byte == kCr) split.push_back(kLf);
  }
  return split;
}

}  // namespace

bool HasByteOrderMark(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kByteOrderMark.size() && std::equal(kByteOrderMark.begin(), kByteOrderMark.end(), bytes.begin());
}

// Gathers printable bytes in a buffer and hands it on at CR LF or when it is full. Control bytes
// never enter the buffer, and an LF without a CR directly before it adds to the line number but
// does not end the line. A line that is too long yields several entries with the same number,
// linked by `cut` and `continued`.
std::vector<ScriptLine> ParseScriptLines(std::span<const std::uint8_t> bytes, bool scrambled, bool readFailed) {
  std::vector<ScriptLine> lines;
  std::string buffer;
  std::uint8_t previous = 0;
  int lineFeeds = 0;
  int start = 1;  // the file line of the buffer's first character
  bool cutBefore = false;  // the buffer continues a line that was cut
  std::size_t lineLength = 0;  // characters of the file line so far
  std::size_t firstOfLine = 0;  // index in `lines` of the first one kept from this file line
  auto produce = [&](bool cut) {
    const std::size_t before = lines.size();
    Produce(buffer, start, cut, lines);
    // Produce may have dropped the text as blank or a comment; without the size test the flag
    // would land on an earlier line.
    if (lines.size() > before) lines.back().continued = cutBefore;
    cutBefore = cut;
  };
  // Every line kept from a file line that was cut learns the file line's full length.
  auto endFileLine = [&]() {
    for (std::size_t i = firstOfLine; i < lines.size(); ++i) {
      // The length is known only at the end of the file line, so it is filled in afterwards. Lines
      // kept whole are left as they are.
      if (lines[i].cut || lines[i].continued) lines[i].fileLength = lineLength;
    }
    firstOfLine = lines.size();
    lineLength = 0;
    cutBefore = false;
  };
  for (std::uint8_t byte : PlainBytes(bytes, scrambled)) {
    if (byte >= kSpace) {
      if (buffer.empty()) start = lineFeeds + 1;
      buffer += static_cast<char>(byte);
      ++lineLength;
    }
    if (byte == kLf && lineFeeds < std::numeric_limits<int>::max()) ++lineFeeds;
    if (previous == kCr && byte == kLf) {
      produce(false);
      endFileLine();
    } else if (buffer.size() >= ScriptStore::kMaxLine) {
      // The buffer is handed on as soon as it is full, so a line of exactly kMaxLine characters is
      // marked cut too; its fileLength then equals kMaxLine.
      produce(true);
    } else {
      previous = byte;
      continue;
    }
    buffer.clear();
    previous = 0;
  }
  // A last line without CR LF counts, unless reading failed before it was complete.
  if (!buffer.empty() && !readFailed) produce(false);
  // Needed even when the last piece was dropped, since earlier pieces of the same file line may
  // still lack their length.
  endFileLine();
  return lines;
}

std::vector<std::uint8_t> ScriptFileBytes(const std::vector<std::string>& lines, bool scrambled) {
  std::vector<std::uint8_t> bytes;
  auto put = [&](std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Cutting comes before trimming, so a space left at the cut is removed as well.
    std::string line = TrimmedSpaces(std::string_view(lines[i]).substr(0, kMaxSavedLine));
    // Sets sections apart with a blank line, except before the first line. Loading drops these
    // blank lines, so they do not pile up over repeated saves.
    if (!line.empty() && line.front() == '[' && i > 0) put("\r\n");
    put(line);
    put("\r\n");
  }
  // Comes last, so that the line ends are scrambled along with the text.
  if (scrambled) installer::formats::ScrambleBytes(bytes, kScriptKey);
  return bytes;
}

std::vector<ScriptSection> ScriptSections(const std::vector<ScriptLine>& lines) {
  // The first section has no header and takes the entries that stand before any header, so the
  // result is never empty.
  std::vector<ScriptSection> sections(1);
  for (const ScriptLine& line : lines) {
    const std::string& text = line.text;
    if (!text.empty() && text.front() == '[') {
      ScriptSection& s = sections.emplace_back();
      s.number = line.number;
      s.header = text;
      // A header without its closing bracket still starts a section, but its name stays unset.
      // "[]" is well formed with an empty name.
      s.wellFormed = text.size() >= 2 && text.back() == ']';
      if (s.wellFormed) s.name = text.substr(1, text.size() - 2);
      continue;
    }
    ScriptEntry& e = sections.back().entries.emplace_back();
    e.number = line.number;
    e.text = text;
    std::size_t eq = text.find('=');
    e.hasEquals = eq != std::string::npos;
    // Without "=" the position is npos and the whole text becomes the key. Just the first "="
    // divides: "a=b=c" gives key "a" and value "b=c".
    e.key = text.substr(0, eq);
    if (e.hasEquals) e.value = text.substr(eq + 1);
  }
  return sections;
}

ScriptStore::ScriptStore() {
  lines_.reserve(100);
  numbers_.reserve(100);
}

ScriptStore::ScriptStore(const std::vector<ScriptLine>& lines) {
  for (const ScriptLine& line : lines) {
    lines_.push_back(line.text);
    numbers_.push_back(line.number);
  }
}

ScriptStore::~ScriptStore() = default;

std::uint16_t ScriptStore::Load(std::string_view file, bool scrambled) {
  return Load(PublishedMachine(), file, scrambled);
}

std::uint16_t ScriptStore::Save(std::string_view file, bool scrambled) const {
  return Save(PublishedMachine(), file, scrambled);
}

// Appends to the lines already held, so loading two files in turn joins them. All bytes are read
// before parsing, because a line may span two chunks and the handling of a lone CR depends on the
// whole file. After a read error the complete lines read so far are kept and the error is
// returned.
std::uint16_t ScriptStore::Load(platform::dos::Machine& m, std::string_view file, bool scrambled) {
  auto opened = m.OpenFile(file, platform::dos::kOpenRead);
  if (!opened.ok()) return opened.error;
  const int handle = opened.value;
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, kStreamBuffer> chunk{};
  std::uint16_t error = 0;
  for (;;) {
    auto got = m.ReadFile(handle, std::as_writable_bytes(std::span(chunk)));
    if (!got.ok()) {
      error = got.error;
      break;
    }
    if (got.value == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got.value);
  }
  // Reached after a read error as well, so the handle is not left open.
  m.CloseFile(handle);
  for (ScriptLine& line : ParseScriptLines(bytes, scrambled, error != 0)) {
    lines_.push_back(std::move(line.text));
    numbers_.push_back(line.number);
  }
  return error;
}

// Writes to a temporary file and replaces the target last, so a failed write leaves the old script
// untouched. Returns 0 or the first error met.
std::uint16_t ScriptStore::Save(platform::dos::Machine& m, std::string_view file, bool scrambled) const {
  std::vector<std::uint8_t> text = ScriptFileBytes(lines_, scrambled);
  std::string temp;
  auto created = m.CreateTempBeside(file, temp);
  if (!created.ok()) return created.error;
  std::uint16_t result = 0;
  auto written = m.WriteFile(created.value, std::as_bytes(std::span(text.data(), text.size())));
  if (!written.ok()) {
    result = written.error;
  } else if (written.value != text.size()) {
    // A write can report success and still take fewer bytes, as DOS does on a full disk; that must
    // not replace the old file.
    result = platform::dos::kWriteError;
  }
  // The file is closed in every case, but an earlier error is kept over one from closing.
  if (platform::dos::ErrorCode closed = m.CloseFile(created.value); result == 0) result = closed;
  if (result == 0) result = m.ReplaceFile(temp, file);
  if (result != 0) m.DeleteFile(temp);
  return result;
}

platform::files::WriteStatus ScriptStore::SaveWithReason(platform::dos::Machine& machine, std::string_view file,
                                                         bool scrambled) const {
  const std::uint16_t code = Save(machine, file, scrambled);
  if (code == 0) return {};
  const auto bytes = static_cast<std::uint32_t>(ScriptFileBytes(lines_, scrambled).size());
  return platform::dos::DosWriteFailure(machine, file, code, bytes);
}

// Returns the index of the first header that matches as a whole line, or -1. A later section of
// the same name is not reached by the lookups built on this.
int ScriptStore::FindSection(std::string_view section) const {
  std::string header = "[" + platform::dos::AnsiUpper(section) + "]";
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (SameText(lines_[i], header)) return static_cast<int>(i);
  }
  return -1;
}

// Counts every line up to the next header, with or without "=", so the count fits the indexes
// IndexedLine accepts. A missing section and an empty one both give 0.
int ScriptStore::EntryCount(std::string_view section) const {
  int header = FindSection(section);
  if (header < 0) return 0;
  int count = 0;
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < lines_.size(); ++i) {
    if (!lines_[i].empty() && lines_[i].front() == '[') break;
    ++count;
  }
  return count;
}

std::string ScriptStore::GetValue(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  std::string result(defaultValue);
  int header = FindSection(section);
  if (header < 0) return result;
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    std::size_t eq = line.find('=');
    // A following header such as "[FILES]" has no "=" and ends the search here. An entry without
    // "=" or without a key ends it too, and the entries after it are not looked at.
    if (eq == std::string::npos || eq == 0) break;
    if (SameText(std::string_view(line).substr(0, eq), key)) {
      result = line.substr(eq + 1);
      break;
    }
  }
  return result;
}

// Index 0 is the line right after the header. The pointer leads into lines_, so it must not be
// kept across a Load or AddEntry, which may move the strings. It is null for a missing section or
// an index out of range.
const std::string* ScriptStore::IndexedLine(std::string_view section, int index) const {
  int header = FindSection(section);
  if (header < 0 || static_cast<std::size_t>(header) + 1 >= lines_.size()) return nullptr;
  int count = EntryCount(section);
  if (count <= 0 || index < 0 || index >= count) return nullptr;
  return &lines_[static_cast<std::size_t>(header) + 1 + static_cast<std::size_t>(index)];
}

std::string ScriptStore::GetIndexedValue(std::string_view section, int index, std::string_view defaultValue) const {
  std::string result(defaultValue);
  if (const std::string* line = IndexedLine(section, index)) {
    std::size_t eq = line->find('=');
    // "key=" gives an empty value, not the default; the default is for a line without "=" or
    // without a key.
    if (eq != std::string::npos && eq != 0) result = line->substr(eq + 1);
  }
  return result;
}

std::string ScriptStore::GetIndexedKey(std::string_view section, int index) const {
  if (const std::string* line = IndexedLine(section, index)) {
    std::size_t eq = line->find('=');
    if (eq != std::string::npos) return line->substr(0, eq);
  }
  return {};
}

// Adds the entry behind the last one of its section and creates the section at the end when it is
// missing. An existing key is not replaced, and GetValue goes on finding the earlier entry.
void ScriptStore::AddEntry(std::string_view section, std::string_view key, std::string_view value) {
  int header = FindSection(section);
  if (header < 0) {
    lines_.push_back("[" + std::string(section) + "]");
    header = static_cast<int>(lines_.size()) - 1;
  }
  std::string line = std::string(key) + "=" + std::string(value);
  if (line.size() > kMaxSavedLine) line.resize(kMaxSavedLine);
  // With the header at 0 and two entries, this is 3, the place of the next header, which moves
  // down by one.
  std::size_t at = static_cast<std::size_t>(header) + static_cast<std::size_t>(EntryCount(section)) + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  // lines_ already holds the new entry, so one less is its size before the insertion. Added lines
  // get number 0, as they come from no file.
  numbers_.resize(lines_.size() - 1, 0);  // a header appended above
  numbers_.insert(numbers_.begin() + static_cast<std::ptrdiff_t>(at), 0);
}

int ScriptStore::IndexedLineNumber(std::string_view section, int index) const {
  const std::string* line = IndexedLine(section, index);
  if (line == nullptr) return 0;
  // The pointer's distance from the start of lines_ is the line's index, which holds for numbers_
  // while both lists match.
  return numbers_[static_cast<std::size_t>(line - lines_.data())];
}

}  // namespace installer
