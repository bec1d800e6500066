#include "platform/progman/desktop_export.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "platform/dde/command_words.h"
#include "platform/progman/host_bridge.h"

namespace platform::progman {

namespace {

namespace dde = platform::dde;

constexpr std::string_view kIdPrefix = "varnholt-";

constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Value escapes of desktop entries.
std::string EscapeValue(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

// One argument of an Exec key, quoted where the desktop entry rules reserve a character.
std::string QuoteExecArgument(std::string_view argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (quote) out += '"';
  for (const char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  if (quote) out += '"';
  return out;
}

std::vector<std::string> SplitCommandLine(std::string_view line) { return dde::SplitCommandWords(line); }

bool IsAbsoluteDosPath(std::string_view text) {
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '\\' || text[2] == '/');
}

bool EndsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

std::optional<std::filesystem::path> ExistingHostPath(std::string_view dos) {
  if (!IsAbsoluteDosPath(dos)) return std::nullopt;
  return HostPathOfDos(dos);
}

std::string Utf8Path(const std::filesystem::path& path) { return ToUtf8(path.string()); }

// The exported files can be made again from the group files at any time, so they are
// replaced atomically but not synced one by one.
bool WriteIfChanged(const std::filesystem::path& file, const std::string& text) {
  if (ReadWholeFile(file, text.size() + 1) == text) return true;
  return WriteFileAtomically(file, text, 0644, SyncToDisk::No);
}

bool HasExtension(std::string_view dosPath, std::string_view extension) {
  if (dosPath.size() < extension.size()) return false;
  const std::string_view tail = dosPath.substr(dosPath.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(tail[i])) != extension[i]) return false;
  }
  return true;
}

// "C:\DIR\NAME.EXE" as "C:\DIR\NAME.ICO"; a name without an extension gets one.
std::string BesideWithIconExtension(std::string_view dosProgram) {
  const std::size_t slash = dosProgram.find_last_of("\\/");
  const std::size_t dot = dosProgram.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
  return std::string(hasExtension ? dosProgram.substr(0, dot) : dosProgram) + ".ICO";
}

std::optional<std::filesystem::path> ExistingRegularFile(std::string_view dos) {
  std::optional<std::filesystem::path> host = ExistingHostPath(dos);
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec)) return std::nullopt;
  return host;
}

// Files in the directories <themeRoot>/<size>/apps.
std::vector<std::filesystem::path> IconThemeFiles(const std::filesystem::path& themeRoot) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator size(themeRoot, ec), end; !ec && size != end; size.increment(ec)) {
    std::error_code inner;
    const std::filesystem::path apps = size->path() / "apps";
    for (std::filesystem::directory_iterator it(apps, inner), stop; !inner && it != stop; it.increment(inner)) {
      files.push_back(it->path());
    }
  }
  return files;
}

// 32 bits of the FNV-1a hash of the text, as 8 hexadecimal digits.
std::string ShortHash(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[((hash ^ (hash >> 32)) >> shift) & 0xF];
  return out;
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::filesystem::path> XdgBase(const char* variable, const char* fallbackBelowHome) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return std::filesystem::path(value);
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::filesystem::path(home) / fallbackBelowHome;
  return std::nullopt;
}

}  // namespace

std::string ToUtf8(std::string_view text) {
  std::string out;
  if (IsValidUtf8(text)) {
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    return out;
  }
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) out += ' ';
    else if (u < 0x80) out += c;
    else if (u < 0xA0) AppendUtf8(out, kWindows1252High[u - 0x80]);
    else AppendUtf8(out, u);
  }
  return out;
}

std::string FileNameSlug(std::string_view name) {
  std::string slug;
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 128 && std::isalnum(u)) {
      slug += static_cast<char>(std::tolower(u));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
    if (slug.size() >= 40) break;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

std::optional<XdgDirectories> XdgDirectoriesFromEnvironment() {
  std::optional<std::filesystem::path> data = XdgBase("XDG_DATA_HOME", ".local/share");
  std::optional<std::filesystem::path> config = XdgBase("XDG_CONFIG_HOME", ".config");
  if (!data || !config) return std::nullopt;
  return XdgDirectories{*data, *config};
}

HostCommand HostCommandOf(std::string_view dosCommandLine) {
  HostCommand command;
  std::vector<std::string> tokens = SplitCommandLine(dosCommandLine);
  if (tokens.empty()) return command;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string text = tokens[i];
    if (std::optional<std::filesystem::path> host = ExistingHostPath(tokens[i])) {
      std::error_code ec;
      if (i == 0 && !std::filesystem::exists(*host, ec) && EndsWithExe(tokens[i])) {
        const std::optional<std::filesystem::path> bare =
            HostPathOfDos(std::string_view(tokens[i]).substr(0, tokens[i].size() - 4));
        if (bare && std::filesystem::is_regular_file(*bare, ec)) host = bare;
      }
      text = host->string();
    }
    if (i == 0) command.program = std::move(text);
    else command.arguments.push_back(std::move(text));
  }
  return command;
}

bool NamesDocument(std::string_view dosCommandLine) {
  const std::vector<std::string> words = SplitCommandLine(dosCommandLine);
  if (words.empty()) return false;
  const std::string_view program = words.front();
  const std::size_t slash = program.find_last_of("\\/:");
  const std::string_view name = slash == std::string_view::npos ? program : program.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension != "EXE" && extension != "COM" && extension != "BAT" && extension != "PIF";
}

namespace {
IconThemeWriter*& IconThemeWriterSlot() {
  static IconThemeWriter* writer = nullptr;
  return writer;
}
}  // namespace

void InstallIconThemeWriter(IconThemeWriter* writer) { IconThemeWriterSlot() = writer; }

IconThemeWriter* InstalledIconThemeWriter() { return IconThemeWriterSlot(); }

std::optional<std::filesystem::path> IconSourceOf(const ProgramItem& item) {
  std::string dos = item.iconFile;
  if (dos.empty()) {
    const std::vector<std::string> tokens = SplitCommandLine(item.commandLine);
    if (tokens.empty()) return std::nullopt;
    dos = tokens.front();
  }
  if (HasExtension(dos, ".ICO") || HasExtension(dos, ".PNG")) return ExistingRegularFile(dos);
  return ExistingRegularFile(BesideWithIconExtension(dos));
}

std::string DesktopEntryText(const ProgramItem& item, const std::string& groupName,
                             const std::optional<std::string>& iconName) {
  const HostCommand command = HostCommandOf(item.commandLine);
  std::string exec;
  if (NamesDocument(item.commandLine)) {
    // The desktop's handler for the file's type opens it, as the shell's associations did.
    exec = std::string(kDocumentOpener) + " " + QuoteExecArgument(ToUtf8(command.program));
  } else {
    exec = QuoteExecArgument(ToUtf8(command.program));
    for (const std::string& argument : command.arguments) exec += " " + QuoteExecArgument(ToUtf8(argument));
  }

  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + EscapeValue(ToUtf8(item.name)) + "\n";
  text += "Comment=" + EscapeValue(ToUtf8(item.name) + " (program group " + ToUtf8(groupName) + ")") + "\n";
  text += "Exec=" + EscapeValue(exec) + "\n";
  if (std::optional<std::filesystem::path> dir = ExistingHostPath(item.workingDirectory)) {
    text += "Path=" + EscapeValue(Utf8Path(*dir)) + "\n";
  }
  if (iconName) text += "Icon=" + EscapeValue(*iconName) + "\n";
  text += "Categories=" + std::string(kItemCategories) + "\n";
  text += "Terminal=false\n";
  return text;
}

std::string DirectoryEntryText(const std::string& groupName) {
  return "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" + EscapeValue(ToUtf8(groupName)) +
         "\nIcon=folder\n";
}

std::string MenuFileText(const std::string& menuId, const std::vector<std::string>& desktopIds) {
  std::string text =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
      "<Menu>\n"
      "  <Name>Applications</Name>\n"
      "  <Menu>\n"
      "    <Name>" + XmlEscape(menuId) + "</Name>\n"
      "    <Directory>" + XmlEscape(menuId) + ".directory</Directory>\n"
      "    <Include>\n";
  for (const std::string& id : desktopIds) text += "      <Filename>" + XmlEscape(id) + "</Filename>\n";
  text +=
      "    </Include>\n"
      "  </Menu>\n"
      "</Menu>\n";
  return text;
}

std::string ExportStem(const std::filesystem::path& groupFile) {
  std::string key;
  for (const char c : groupFile.stem().string()) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 128 && std::isalnum(u)) key += static_cast<char>(std::tolower(u));
  }
  std::error_code ec;
  std::filesystem::path directory = std::filesystem::weakly_canonical(groupFile.parent_path(), ec);
  if (ec) directory = groupFile.parent_path().lexically_normal();
  return std::string(kIdPrefix) + ShortHash(directory.string()) + "-" + (key.empty() ? "group" : key);
}

bool ExportGroup(const ProgramGroup& group, const std::filesystem::path& groupFile, const XdgDirectories& xdg,
                 IconThemeWriter* icons) {
  const std::string stem = ExportStem(groupFile);
  const std::filesystem::path applications = xdg.dataHome / "applications";
  const std::filesystem::path directories = xdg.dataHome / "desktop-directories";
  const std::filesystem::path menus = xdg.configHome / "menus" / "applications-merged";
  std::error_code ec;
  for (const auto& dir : {applications, directories, menus}) {
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) return false;
  }

  const std::filesystem::path iconTheme = xdg.dataHome / "icons" / "hicolor";
  bool ok = true;
  std::set<std::string> written;
  std::set<std::string> writtenIcons;
  std::vector<std::string> ids;
  for (const ProgramItem& item : group.items) {
    const std::string slug = FileNameSlug(item.name);
    const std::string base = stem + "-" + (slug.empty() ? "item" : slug);
    std::string id = base + ".desktop";
    for (int n = 2; written.count(id) != 0; ++n) id = base + "-" + std::to_string(n) + ".desktop";
    written.insert(id);
    ids.push_back(id);
    std::optional<std::string> iconName;
    if (icons) {
      const std::string name = id.substr(0, id.size() - std::string_view(".desktop").size());
      const std::optional<std::filesystem::path> source = IconSourceOf(item);
      if (source && icons->Write(*source, name, iconTheme)) iconName = name;
      if (iconName) writtenIcons.insert(name + ".png");
    }
    ok = WriteIfChanged(applications / id, DesktopEntryText(item, group.name, iconName)) && ok;
  }
  // Only files of this prefix's group carry its stem: other groups and prefixes keep theirs.
  const std::string itemPrefix = stem + "-";
  std::vector<std::filesystem::path> stale;
  for (std::filesystem::directory_iterator it(applications, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(itemPrefix) && name.ends_with(".desktop") && written.count(name) == 0) {
      stale.push_back(it->path());
    }
  }
  for (const std::filesystem::path& file : IconThemeFiles(iconTheme)) {
    const std::string name = file.filename().string();
    if (name.starts_with(itemPrefix) && name.ends_with(".png") && writtenIcons.count(name) == 0) {
      stale.push_back(file);
    }
  }
  for (const std::filesystem::path& file : stale) std::filesystem::remove(file, ec);
  ok = WriteIfChanged(directories / (stem + ".directory"), DirectoryEntryText(group.name)) && ok;
  ok = WriteIfChanged(menus / (stem + ".menu"), MenuFileText(stem, ids)) && ok;
  return ok;
}

bool RemoveGroupExport(const std::filesystem::path& groupFile, const XdgDirectories& xdg) {
  const std::string stem = ExportStem(groupFile);
  bool ok = true;
  std::error_code ec;
  std::vector<std::filesystem::path> files = {xdg.dataHome / "desktop-directories" / (stem + ".directory"),
                                              xdg.configHome / "menus" / "applications-merged" / (stem + ".menu")};
  const std::string itemPrefix = stem + "-";
  for (std::filesystem::directory_iterator it(xdg.dataHome / "applications", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(itemPrefix) && name.ends_with(".desktop")) files.push_back(it->path());
  }
  for (const std::filesystem::path& file : IconThemeFiles(xdg.dataHome / "icons" / "hicolor")) {
    const std::string name = file.filename().string();
    if (name.starts_with(itemPrefix) && name.ends_with(".png")) files.push_back(file);
  }
  for (const std::filesystem::path& file : files) {
    std::filesystem::remove(file, ec);
    ok = ok && !ec;
  }
  return ok;
}

}  // namespace platform::progman
