#include "platform/progman/host_bridge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <vector>

namespace platform::progman {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::optional<std::filesystem::path> DriveRoot(const std::filesystem::path& prefix, char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C': return prefix / "drive_c";
    case 'Z': return std::filesystem::path("/");
    default: return std::nullopt;
  }
}

// The entry of `dir` named `component`: the exact name first, else the first entry in
// sorted order whose name matches without regard to case, else the name as written.
std::string ResolveComponent(const std::filesystem::path& dir, const std::string& component) {
  std::error_code ec;
  if (std::filesystem::exists(dir / component, ec)) return component;
  std::vector<std::string> matches;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (EqualsNoCase(name, component)) matches.push_back(name);
  }
  if (matches.empty()) return component;
  return *std::min_element(matches.begin(), matches.end());
}

std::filesystem::path ProgmanIniPath(const std::filesystem::path& prefix) {
  const std::optional<std::filesystem::path> windows = WindowsDirectoryOf(prefix);
  const std::filesystem::path dir = windows ? *windows : prefix / "drive_c" / "WINDOWS";
  return dir / ResolveComponent(dir, std::string(kProgmanIni));
}

bool IsSectionLine(std::string_view line, std::string_view* name) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  if (name) *name = Trim(line.substr(1, close - 1));
  return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::optional<std::filesystem::path> WindowsDirectoryOf(const std::filesystem::path& prefix) {
  std::optional<std::filesystem::path> dir = HostPathOfDos(prefix, kWindowsDirectoryDos);
  if (!dir) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (!std::filesystem::is_directory(*dir, ec)) return std::nullopt;
  return dir;
}

std::optional<std::filesystem::path> HostPathOfDos(const std::filesystem::path& prefix, std::string_view dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':' || !std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> root = DriveRoot(prefix, dosPath[0]);
  if (!root) return std::nullopt;
  std::vector<std::string> components;
  std::string_view rest = dosPath.substr(2);
  while (!rest.empty()) {
    const std::size_t sep = rest.find_first_of("\\/");
    const std::string_view part = rest.substr(0, sep);
    if (part == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + 1);
  }
  std::filesystem::path host = *root;
  for (const std::string& component : components) host /= ResolveComponent(host, component);
  return host;
}

std::string DosPathInWindowsDirectory(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') return std::string(dosPath);
  if (!dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/')) return "C:" + std::string(dosPath);
  return std::string(kWindowsDirectoryDos) + "\\" + std::string(dosPath);
}

std::string ReadProgmanIni(const std::filesystem::path& prefix, std::string_view section, std::string_view key) {
  const std::optional<std::string> text = ReadWholeFile(ProgmanIniPath(prefix), 1 << 20);
  if (!text) return {};
  bool inSection = false;
  for (const std::string& line : SplitLines(*text)) {
    std::string_view name;
    if (IsSectionLine(line, &name)) {
      inSection = EqualsNoCase(name, section);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (inSection && equals != std::string::npos && EqualsNoCase(Trim(std::string_view(line).substr(0, equals)), key)) {
      return std::string(Trim(std::string_view(line).substr(equals + 1)));
    }
  }
  return {};
}

bool WriteProgmanIni(const std::filesystem::path& prefix, std::string_view section, std::string_view key,
                     std::string_view value) {
  const std::filesystem::path file = ProgmanIniPath(prefix);
  std::vector<std::string> lines = SplitLines(ReadWholeFile(file, 1 << 20).value_or(std::string()));
  const std::string entry = std::string(key) + "=" + std::string(value);
  std::optional<std::size_t> sectionAt;
  std::size_t insertAt = lines.size();
  bool done = false;
  for (std::size_t i = 0; i < lines.size() && !done; ++i) {
    std::string_view name;
    if (IsSectionLine(lines[i], &name)) {
      if (sectionAt) break;
      if (EqualsNoCase(name, section)) {
        sectionAt = i;
        insertAt = i + 1;
      }
      continue;
    }
    if (!sectionAt) continue;
    const std::size_t equals = lines[i].find('=');
    if (equals != std::string::npos && EqualsNoCase(Trim(std::string_view(lines[i]).substr(0, equals)), key)) {
      lines[i] = entry;
      done = true;
    } else if (!Trim(lines[i]).empty()) {
      insertAt = i + 1;
    }
  }
  if (!done) {
    if (!sectionAt) {
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + std::string(section) + "]");
      insertAt = lines.size();
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return WriteFileAtomically(file, text);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::size_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  while (in.read(buffer, sizeof(buffer)), in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit) return std::nullopt;
  }
  return bytes;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
  std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0;
  std::string_view rest = bytes;
  while (ok && !rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(pattern.c_str(), file.c_str()) == 0) return true;
  ::unlink(pattern.c_str());
  return false;
}

}  // namespace platform::progman
