#include "installer/core/script_store.h"

#include <array>
#include <span>

#include "installer/support/dos_file.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"

namespace installer {

namespace {

constexpr std::size_t kStreamBuffer = 1024;
constexpr std::size_t kMaxSavedLine = 255;

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (dos::AnsiUpperChar(a[i]) != dos::AnsiUpperChar(b[i])) return false;
  }
  return true;
}

std::string TrimmedSpaces(std::string_view s) {
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// A read-only byte stream over a DOS handle with the error states of a buffered file stream.
class ByteStream {
 public:
  enum class State { Good, End, Failed };

  explicit ByteStream(int handle) : handle_(handle) {}
  ~ByteStream() {
    if (handle_ >= 0) dos::CurrentMachine().CloseFile(handle_);
  }
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // The next byte; meaningful only while state() is Good afterwards.
  unsigned char Next() {
    if (state_ != State::Good) return 0;
    if (pos_ == fill_) {
      std::int32_t got = DosFileRead(handle_, buffer_.data(), kStreamBuffer);
      if (got < 0) {
        state_ = State::Failed;
        error_ = LastDosError;
        return 0;
      }
      if (got == 0) {
        state_ = State::End;
        return 0;
      }
      fill_ = static_cast<std::size_t>(got);
      pos_ = 0;
    }
    return buffer_[pos_++];
  }

  State state() const { return state_; }
  void ClearEnd() {
    if (state_ == State::End) state_ = State::Good;
  }
  std::uint16_t error() const { return error_; }

 private:
  int handle_;
  std::array<unsigned char, kStreamBuffer> buffer_{};
  std::size_t pos_ = 0;
  std::size_t fill_ = 0;
  State state_ = State::Good;
  std::uint16_t error_ = 0;
};

// Reads one line by the store's rules; true when a line was produced.
bool ReadLine(ByteStream& in, bool scrambled, std::string& line) {
  std::string buffer;
  unsigned char previous = 0;
  for (;;) {
    unsigned char byte = in.Next();
    if (in.state() != ByteStream::State::Good) break;
    if (byte == 9) byte = 32;
    if (scrambled) byte ^= kScriptKey;
    if (byte >= 32) buffer += static_cast<char>(byte);
    if (previous == 13 && byte == 10) break;
    if (buffer.size() >= ScriptStore::kMaxLine) break;
    previous = byte;
  }
  if (in.state() == ByteStream::State::End && !buffer.empty()) in.ClearEnd();
  line = TrimmedSpaces(buffer);
  return in.state() == ByteStream::State::Good && !line.empty() && line.front() != ';';
}

}  // namespace

ScriptStore::ScriptStore() { lines_.reserve(100); }

ScriptStore::~ScriptStore() = default;

std::uint16_t ScriptStore::Load(std::string_view file, bool scrambled) {
  int handle = DosFileOpen(file, dos::kOpenRead);
  if (handle < 0) return LastDosError;
  ByteStream in(handle);
  std::string line;
  while (in.state() == ByteStream::State::Good) {
    if (ReadLine(in, scrambled, line)) lines_.push_back(line);
  }
  return in.state() == ByteStream::State::Failed ? in.error() : 0;
}

std::uint16_t ScriptStore::Save(std::string_view file, bool scrambled) const {
  std::string text;
  const std::string lineEnd = scrambled ? std::string{static_cast<char>(13 ^ kScriptKey), static_cast<char>(10 ^ kScriptKey)}
                                        : std::string{"\r\n"};
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string line = TrimmedSpaces(std::string_view(lines_[i]).substr(0, kMaxSavedLine));
    if (!line.empty() && line.front() == '[' && i > 0) text += lineEnd;
    if (scrambled) {
      for (char& c : line) c = static_cast<char>(static_cast<unsigned char>(c) ^ kScriptKey);
    }
    text += line;
    text += lineEnd;
  }
  dos::Machine& m = dos::CurrentMachine();
  std::string temp;
  auto created = m.CreateTempBeside(file, temp);
  if (!created.ok()) return created.error;
  std::uint16_t result = 0;
  auto written = m.WriteFile(created.value, std::as_bytes(std::span(text.data(), text.size())));
  if (!written.ok()) {
    result = written.error;
  } else if (written.value != text.size()) {
    result = dos::kWriteError;
  }
  if (dos::ErrorCode closed = m.CloseFile(created.value); result == 0) result = closed;
  if (result == 0) result = m.ReplaceFile(temp, file);
  if (result != 0) m.DeleteFile(temp);
  return result;
}

int ScriptStore::FindSection(std::string_view section) const {
  std::string header = "[" + dos::AnsiUpper(section) + "]";
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (SameText(lines_[i], header)) return static_cast<int>(i);
  }
  return -1;
}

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
    if (eq == std::string::npos || eq == 0) break;
    if (SameText(std::string_view(line).substr(0, eq), key)) {
      result = line.substr(eq + 1);
      break;
    }
  }
  return result;
}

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

void ScriptStore::AddEntry(std::string_view section, std::string_view key, std::string_view value) {
  int header = FindSection(section);
  if (header < 0) {
    lines_.push_back("[" + std::string(section) + "]");
    header = static_cast<int>(lines_.size()) - 1;
  }
  std::string line = std::string(key) + "=" + std::string(value);
  if (line.size() > kMaxSavedLine) line.resize(kMaxSavedLine);
  std::size_t at = static_cast<std::size_t>(header) + static_cast<std::size_t>(EntryCount(section)) + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

}  // namespace installer
