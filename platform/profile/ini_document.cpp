/*
 * Holds an INI file as a plain list of lines and interprets them anew on each lookup, so comments,
 * blank lines and odd spacing survive an edit. Parse splits the text and Serialize joins it again.
 * Lookups first find a section as a range of line indexes, then a key inside that range. Set and
 * the removal methods use the same two searches and change only the lines concerned, so indexes
 * found before an edit must not be reused after it.
 */
#include "platform/profile/ini_document.h"

#include "platform/dos/dos_names.h"

namespace platform::profile {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Both sides are folded character by character with AnsiUpperChar; names of different length are
// unequal without comparing.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (platform::dos::AnsiUpperChar(a[i]) != platform::dos::AnsiUpperChar(b[i])) return false;
  }
  return true;
}

// The name of a section header line, or nothing.
std::optional<std::string_view> HeaderName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  std::size_t close = line.find(']');
  // Text after "]" is ignored, and without a "]" the rest of the line is the name: "[ab]x" and
  // "[ab" both give "ab".
  std::string_view name = close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
  return Trim(name);
}

// The key of an entry line, or nothing for comments and lines without "=".
std::optional<std::string_view> KeyOf(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return std::nullopt;
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  // A line such as "=x" yields an empty key, which differs from no key at all.
  return Trim(t.substr(0, eq));
}

// Expects a line in which KeyOf found an "=". Splitting at the first one keeps later ones in the
// value: "a=b=c" gives "b=c". One matching pair of quotes is removed after trimming, so blanks
// inside the quotes stay; a lone quote is too short to count as a pair.
std::string ValueOf(std::string_view line) {
  std::string_view v = Trim(line.substr(line.find('=') + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  // Testing eol == 0 first keeps text[eol - 1] from reading before the start when the text opens
  // with a line feed.
  if (std::size_t eol = text.find('\n'); eol != std::string_view::npos && (eol == 0 || text[eol - 1] != '\r')) {
    doc.lineEnd_ = "\n";
  }
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    doc.lines_.emplace_back(line);
    // A final line end adds no empty line: "a\n" gives one line, "a\n\n" gives two.
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
  }
  return doc;
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (const std::string& line : lines_) {
    out += line;
    out += lineEnd_;
  }
  return out;
}

std::optional<std::pair<std::size_t, std::size_t>> IniDocument::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    auto name = HeaderName(lines_[i]);
    // The first matching header wins, so a repeated section of the same name is not searched.
    if (!name || !SameName(*name, Trim(section))) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && !HeaderName(lines_[end])) ++end;
    return std::make_pair(i, end);
  }
  return std::nullopt;
}

std::optional<std::size_t> IniDocument::FindKey(std::size_t begin, std::size_t end, std::string_view key) const {
  for (std::size_t i = begin; i < end; ++i) {
    auto k = KeyOf(lines_[i]);
    if (k && SameName(*k, Trim(key))) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
  auto s = FindSection(section);
  if (!s) return std::nullopt;
  auto k = FindKey(s->first + 1, s->second, key);
  if (!k) return std::nullopt;
  return ValueOf(lines_[*k]);
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  auto s = FindSection(section);
  if (!s) return keys;
  for (std::size_t i = s->first + 1; i < s->second; ++i) {
    // A repeated key is listed each time it occurs, although Value reads only the first.
    if (auto k = KeyOf(lines_[i])) keys.emplace_back(*k);
  }
  return keys;
}

std::vector<std::string> IniDocument::Sections() const {
  std::vector<std::string> names;
  for (const std::string& line : lines_) {
    if (auto name = HeaderName(line)) names.emplace_back(*name);
  }
  return names;
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section).has_value(); }

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string line = std::string(Trim(key)) + "=" + std::string(value);
  auto s = FindSection(section);
  if (!s) {
    // Separates the new section from what precedes it, unless the document is empty or already
    // ends in a blank line.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(Trim(section)) + "]");
    lines_.push_back(std::move(line));
    return;
  }
  if (auto k = FindKey(s->first + 1, s->second, key)) {
    lines_[*k] = std::move(line);
    return;
  }
  // Steps back over trailing blank lines so the entry joins its section and the gap before the
  // next header stays. With the header at 0, "a=1" at 1, a blank at 2 and the next header at 3, it
  // goes in at 2.
  std::size_t at = s->second;
  while (at > s->first + 1 && Trim(lines_[at - 1]).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  auto s = FindSection(section);
  if (!s) return false;
  auto k = FindKey(s->first + 1, s->second, key);
  if (!k) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*k));
  return true;
}

bool IniDocument::RemoveSection(std::string_view section) {
  auto s = FindSection(section);
  if (!s) return false;
  std::size_t first = s->first;
  // The last section takes along the blank line that Set put before it.
  if (s->second == lines_.size() && first > 0 && Trim(lines_[first - 1]).empty()) --first;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.begin() + static_cast<std::ptrdiff_t>(s->second));
  return true;
}

}  // namespace platform::profile
