/*
 * Turns host names into upper-case 8.3 form and tests them against wildcard patterns. Matching
 * rests on ToField, which spreads a name over eleven positions, so that a pattern and a name can
 * be compared place by place. Nothing here keeps state.
 */
#include "platform/dos/dos_names.h"

#include <array>

namespace platform::dos {

char AnsiUpperChar(char c) {
  // Where char is signed, 0xE9 would be negative and miss the ranges below.
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  return c;
}

std::string AnsiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AnsiUpperChar(c);
  return out;
}

std::string CutTo83(std::string_view name) {
  if (name == "." || name == "..") return std::string(name);
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::string(name.substr(0, 8));
  // "longfilename.text" becomes "longfile.tex"; a name ending in its dot keeps the dot.
  std::string out(name.substr(0, std::min<std::size_t>(dot, 8)));
  out += '.';
  out += name.substr(dot + 1, 3);
  return out;
}

std::string ShortNameOf(std::string_view hostName) { return AnsiUpper(CutTo83(hostName)); }

namespace {

using Field = std::array<char, 11>;

Field ToField(std::string_view name, bool pattern) {
  Field f;
  f.fill(' ');
  // "." and ".." stay whole in the base field instead of being split at their dot.
  std::size_t dot = name == "." || name == ".." ? std::string_view::npos : name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  auto fill = [&](std::string_view part, std::size_t start, std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      char c = AnsiUpperChar(part[i]);
      if (pattern && c == '*') {
        for (std::size_t j = i; j < width; ++j) f[start + j] = '?';
        return;
      }
      f[start + i] = c;
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return f;
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  Field p = ToField(pattern, true);
  Field n = ToField(name, false);
  for (std::size_t i = 0; i < p.size(); ++i) {
    // A lone "*" leaves the extension blank, so it matches only names without one.
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

std::string FieldsOf(std::string_view name) {
  Field f = ToField(name, false);
  return std::string(f.begin(), f.end());
}

bool HasWildcardChars(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

}  // namespace platform::dos
