/*
 * Builds full DOS paths, splits paths into directory, name and extension, and edits plain texts
 * for the installer. One uncut expansion serves both ExpandPath, which cuts and upper-cases its
 * result, and FitsPathBuffer, which only measures it, so the two agree on the length. The
 * splitting functions share one rule for where the name begins. Forms without a machine argument
 * work on the published machine. Token walking is the one operation here that keeps state between
 * calls.
 */
#include "installer/support/path_ops.h"

#include <vector>

#include "installer/support/dos_file.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"

namespace installer {

namespace {

// ExpandPath cuts to this length and FitsPathBuffer tests against it, so a change here moves both
// together.
constexpr std::size_t kMaxPath = 79;
constexpr std::size_t kMaxDirPart = 67;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Index where the name begins. A path that ends in a backslash gives its own size, so the name is
// empty; "C:FILE" gives 2. Only the backslash and the colon count as separators here.
std::size_t NameStart(std::string_view path) {
  std::size_t slash = path.find_last_of('\\');
  if (slash != std::string_view::npos) return slash + 1;
  std::size_t colon = path.find_last_of(':');
  if (colon != std::string_view::npos) return colon + 1;
  return 0;
}

}  // namespace

namespace {

// ExpandPath before the cut to the path buffer's length.
std::string ExpandUncut(const platform::dos::Machine& machine, std::string_view path) {
  char drive = machine.CurrentDrive();
  // The drive is taken off before the test for an absolute path, so "D:FILE" is relative to the
  // current directory of D:, even while another drive is current.
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
    drive = platform::dos::AnsiUpperChar(path[0]);
    path.remove_prefix(2);
  }
  std::vector<std::string> parts;
  // The current directory and the path go into the same list, so a leading ".." climbs out of the
  // current directory: "APP\SUB" followed by "..\X" leaves APP and X.
  auto add = [&parts](std::string_view text) {
    while (!text.empty()) {
      std::size_t sep = text.find_first_of("\\/");
      std::string_view part = text.substr(0, sep);
      text = sep == std::string_view::npos ? std::string_view{} : text.substr(sep + 1);
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(platform::dos::CutTo83(part));
    }
  };
  bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  if (!absolute) add(machine.CurrentDirectory(drive));
  add(path);
  std::string out{drive, ':', '\\'};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  bool trailing = !path.empty() && (path.back() == '\\' || path.back() == '/');
  // With no components the root's own backslash already ends the text, and a second one would give
  // "C:\\".
  if (trailing && !parts.empty()) out += '\\';
  return out;
}

}  // namespace

std::string ExpandPath(std::string_view path) { return ExpandPath(PublishedMachine(), path); }

std::string ExpandPath(const platform::dos::Machine& machine, std::string_view path) {
  std::string out = ExpandUncut(machine, path);
  if (out.size() > kMaxPath) out.resize(kMaxPath);
  return platform::dos::AnsiUpper(out);
}

bool FitsPathBuffer(const platform::dos::Machine& machine, std::string_view path) {
  return ExpandUncut(machine, path).size() <= kMaxPath;
}

bool FitsPathBuffer(std::string_view path) { return FitsPathBuffer(PublishedMachine(), path); }

void AppendPath(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += name;
}

void StripBackslash(std::string& path) {
  if (path.empty() || path.back() != '\\') return;
  // "C:" without its backslash would mean the drive's current directory, not its root.
  if (path.size() == 3 && path[1] == ':') return;
  path.pop_back();
}

std::string NamePart(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string DirPart(std::string_view path) {
  std::string dir(path.substr(0, NameStart(path)));
  if (dir.size() > kMaxDirPart) dir.resize(kMaxDirPart);
  return dir;
}

std::string ExtPart(std::string_view path) {
  std::string_view name = path.substr(NameStart(path));
  std::size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string{} : std::string(name.substr(dot));
}

void ChangeExt(std::string& path, std::string_view ext) {
  std::size_t start = NameStart(path);
  if (start >= path.size()) return;
  // The search starts at the name, so a dot in a directory stays: "C:\A.B\FILE" with "TXT" becomes
  // "C:\A.B\FILE.TXT". An empty ext leaves a bare dot at the end.
  std::size_t dot = path.find('.', start);
  if (dot != std::string::npos) path.erase(dot);
  if (ext.empty() || ext.front() != '.') path += '.';
  path += ext;
}

bool HasWildcard(std::string_view path) { return platform::dos::HasWildcardChars(path.substr(NameStart(path))); }

std::string ShortenPath(std::string_view path, std::size_t width) {
  std::string full(path);
  StripBackslash(full);
  if (full.size() <= width) return full;
  std::size_t first = full.find('\\');
  if (first == std::string::npos) return {};
  std::string head = full.substr(0, first) + "\\...";
  // Tails are tried from longest to shortest, so the first that fits is the best one.
  // "C:\ONE\TWO\FILE.TXT" at width 16: the head takes 6, the tails 17, 13 and 9, and 6 + 9 = 15
  // gives "C:\...\FILE.TXT".
  for (std::size_t pos = first; pos != std::string::npos; pos = full.find('\\', pos + 1)) {
    if (head.size() + (full.size() - pos) <= width) return head + full.substr(pos);
  }
  return {};
}

std::string AttributeText(std::uint8_t attributes) {
  std::string text = "----";
  if ((attributes & platform::dos::kAttrHidden) != 0) text[0] = 'H';
  if ((attributes & platform::dos::kAttrSystem) != 0) text[1] = 'S';
  if ((attributes & platform::dos::kAttrReadOnly) != 0) text[2] = 'R';
  if ((attributes & platform::dos::kAttrArchive) != 0) text[3] = 'A';
  return text;
}

std::optional<std::string> EnvValue(std::string_view name) { return PublishedMachine().EnvironmentValue(name); }

void DeleteChars(std::string& text, std::size_t position, std::size_t count) {
  // erase throws for a position past the end; a count that runs past the end is simply cut.
  if (position >= text.size()) return;
  text.erase(position, count);
}

void ReplaceFirst(std::string& text, std::string_view find, std::string_view replacement) {
  // An empty text is found at position 0, which would put the replacement in front.
  if (find.empty()) return;
  std::size_t at = text.find(find);
  if (at != std::string::npos) text.replace(at, find.size(), replacement);
}

void ReplaceChar(std::string& text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
}

void TrimSpaces(std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  // The end goes first so that the index in first still holds for the second erase.
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

void PadLeft(std::string& text, char fill, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), fill);
}

namespace {
// The rest of the text that NextToken walks; nothing once the last token was returned.
std::optional<std::string> g_tokenRest;
}  // namespace

std::optional<std::string> NextToken(std::optional<std::string_view> text, char separator) {
  // The walk keeps its own copy, so the caller's text need not outlive this call. "A;;B" split at
  // ";" gives "A", "", "B", then nothing.
  if (text) g_tokenRest = std::string(*text);
  if (!g_tokenRest || g_tokenRest->empty()) {
    g_tokenRest.reset();
    return std::nullopt;
  }
  std::size_t sep = g_tokenRest->find(separator);
  std::string token = g_tokenRest->substr(0, sep);
  if (sep == std::string::npos) {
    g_tokenRest.reset();
  } else {
    g_tokenRest->erase(0, sep + 1);
  }
  return token;
}

}  // namespace installer
