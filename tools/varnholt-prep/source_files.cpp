/*
 * Finds files on disk by DOS-style names whose case may differ from the names stored there.
 * RelativeParts splits a path and checks its parts, and FindSource walks such parts down from a
 * folder, matching one level at a time, until it reaches the file. A lookup that fails comes back
 * as an empty result.
 */
#include "tools/varnholt-prep/source_files.h"

#include <algorithm>
#include <system_error>

namespace installer::prep {
namespace {

namespace fs = std::filesystem;

bool IsDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The entry of `dir` named `name`: the exact name, else the first in sorted order that matches
// without regard to case.
std::optional<fs::path> FindEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return dir / name;
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (Upper(it->path().filename().string()) == Upper(name)) matches.push_back(it->path());
  }
  if (matches.empty()) return std::nullopt;
  // Directory order is unspecified, so sorting makes the choice between README.TXT and Readme.txt
  // the same on every run.
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

}  // namespace

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

// The split is at the first dot, so "A.B.C" has the extension "B.C", whose dot fails the character
// test. "." and ".." fail on their empty base.
bool IsDosName(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), IsDosNameChar) && std::all_of(ext.begin(), ext.end(), IsDosNameChar);
}

std::optional<std::vector<std::string>> RelativeParts(std::string_view path, std::string& why) {
  const std::string shown = Quote(path);
  if (path.find(':') != std::string_view::npos || (!path.empty() && (path[0] == '\\' || path[0] == '/'))) {
    why = "name " + shown + " leaves its directory";
    return std::nullopt;
  }
  std::vector<std::string> parts;
  while (!path.empty()) {
    std::size_t sep = path.find_first_of("\\/");
    std::string_view part = path.substr(0, sep);
    path = sep == std::string_view::npos ? std::string_view{} : path.substr(sep + 1);
    // Doubled and trailing separators are skipped, so "DATA//SUB/" gives DATA and SUB. An empty
    // path gives an empty list, not a failure.
    if (part.empty()) continue;
    // Tested ahead of the 8.3 check, which would refuse ".." as well but with the wrong reason.
    if (part == "..") {
      why = "name " + shown + " leaves its directory";
      return std::nullopt;
    }
    if (!IsDosName(part)) {
      why = shown + " is not a valid 8.3 name";
      return std::nullopt;
    }
    parts.emplace_back(part);
  }
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts, const std::string& name) {
  std::string r;
  for (const auto& p : parts) r += p + "/";
  return r + name;
}

std::optional<fs::path> FindSource(fs::path dir, const std::vector<std::string>& parts, const std::string& name) {
  for (const auto& p : parts) {
    auto next = FindEntry(dir, p);
    if (!next) return std::nullopt;
    dir = *next;
  }
  auto file = FindEntry(dir, name);
  std::error_code ec;
  // A folder that bears the wanted name does not count as found.
  if (!file || !fs::is_regular_file(*file, ec)) return std::nullopt;
  return file;
}

}  // namespace installer::prep
