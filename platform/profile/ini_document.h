#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of one INI file, with lookups and edits that keep every other line as it was.
namespace platform::profile {

class IniDocument {
 public:
  // The line end of the text's first line becomes the document's (CR LF for a text without one).
  static IniDocument Parse(std::string_view text);
  // Lines joined with the document's line end, the last one too.
  std::string Serialize() const;

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  std::vector<std::string> Keys(std::string_view section) const;
  bool HasSection(std::string_view section) const;

  void Set(std::string_view section, std::string_view key, std::string_view value);
  // True when something was removed.
  bool RemoveKey(std::string_view section, std::string_view key);
  bool RemoveSection(std::string_view section);

  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& lineEnd() const { return lineEnd_; }
  // The names of the section header lines, in file order.
  std::vector<std::string> Sections() const;

 private:
  // Index of the section's header line, and one past its last line.
  std::optional<std::pair<std::size_t, std::size_t>> FindSection(std::string_view section) const;
  std::optional<std::size_t> FindKey(std::size_t begin, std::size_t end, std::string_view key) const;

  std::vector<std::string> lines_;
  std::string lineEnd_ = "\r\n";
};

}  // namespace platform::profile
