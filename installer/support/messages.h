#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// Error texts, message formatting and the installer's string table.
namespace installer {

// The text of an error code: the DOS and installer codes have their texts, any other code is
// shown as its signed 16-bit decimal value ("13", "-1").
std::string DosErrorText(int code);

// One argument of FormatText: a text, or a number (16-bit, 32-bit, or a character as its value).
class FormatArg {
 public:
  FormatArg(const char* text) : text_(text == nullptr ? "" : text), isText_(true) {}
  FormatArg(std::string_view text) : text_(text), isText_(true) {}
  FormatArg(const std::string& text) : text_(text), isText_(true) {}
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
  FormatArg(T number) : number_(static_cast<std::int64_t>(number)) {}

  bool isText() const { return isText_; }
  std::string_view text() const { return text_; }
  std::int64_t number() const { return number_; }

 private:
  std::string_view text_;
  std::int64_t number_ = 0;
  bool isText_ = false;
};

// Formats with the wvsprintf rules: %s %c %d %i %u %x %X, "l" for 32-bit numbers (16-bit
// without it), flags "-" (left-align), "0" (zero padding), "#" (0x prefix), a width and a
// precision, and %%. Output is at most 1024 characters. A missing argument counts as 0 or
// an empty text.
std::string FormatText(std::string_view format, std::span<const FormatArg> args);
std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);

// The installer's string table, as the program's resources provide it.
class StringTable {
 public:
  virtual ~StringTable() = default;
  virtual std::optional<std::string> Find(std::uint16_t id) const = 0;
};

class MapStringTable : public StringTable {
 public:
  MapStringTable() = default;
  explicit MapStringTable(std::map<std::uint16_t, std::string> texts) : texts_(std::move(texts)) {}
  void Set(std::uint16_t id, std::string text) { texts_[id] = std::move(text); }
  std::optional<std::string> Find(std::uint16_t id) const override;

 private:
  std::map<std::uint16_t, std::string> texts_;
};

// The table that ResourceText reads; set once at start-up from the UI thread. It stays one
// table for the process rather than a parameter: every layer (these support functions, the
// install sequence, the program groups) looks its messages up by number, and the table never
// changes once the program has started.
void SetStringTable(std::shared_ptr<const StringTable> table);
// The text with that number, at most 255 characters; empty when the table has none.
std::string ResourceText(std::uint16_t id);

}  // namespace installer
