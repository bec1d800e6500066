/*
 * Builds the text of desktop entries, directory entries and menu files; nothing is written to disk
 * here. An item's DOS command line is first turned into a host command, then each part passes
 * through ToUtf8, the Exec quoting and finally the value escaping, in that order. Menu text takes
 * the XML escaping instead.
 */
#include "platform/progman/desktop_entry.h"

#include <filesystem>

#include "platform/progman/ansi_text.h"
#include "platform/progman/host_bridge.h"
#include "platform/progman/host_command.h"

namespace platform::progman {

namespace {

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
  // Readers of desktop entries skip spaces after the equals sign, so a leading space must be
  // written as \s to survive. Spaces further in need no escape.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

// One argument of an Exec key, quoted where the desktop entry rules reserve a character.
std::string QuoteExecArgument(std::string_view argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  // An empty argument is quoted as well; otherwise it would vanish between two spaces and shift
  // the arguments after it.
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (quote) out += '"';
  for (const char c : argument) {
    // Within quotes these four characters need a backslash. Percent signs are doubled with or
    // without quotes, because a single one starts a field code: the argument 5% $x becomes "5%%
    // \$x".
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  if (quote) out += '"';
  return out;
}

// Works character by character, so the ampersands it inserts are not escaped again.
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

std::string Utf8Path(const std::filesystem::path& path) { return ToUtf8(path.string()); }

}  // namespace

std::string DesktopEntryText(const platform::dos::Machine& machine, const ProgramItem& item,
                             const std::string& groupName,
                             const std::optional<std::string>& iconName) {
  const HostCommand command = HostCommandOf(machine, item.commandLine);
  std::string exec;
  if (NamesDocument(item.commandLine)) {
    // The desktop's handler for the file's type opens it, as the shell's associations did.
    exec = std::string(kDocumentOpener) + " " + QuoteExecArgument(ToUtf8(command.program));
  } else {
    exec = QuoteExecArgument(ToUtf8(command.program));
    // Each argument is quoted on its own, so that the spaces between them remain separators.
    for (const std::string& argument : command.arguments) exec += " " + QuoteExecArgument(ToUtf8(argument));
  }

  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + EscapeValue(ToUtf8(item.name)) + "\n";
  text += "Comment=" + EscapeValue(ToUtf8(item.name) + " (program group " + ToUtf8(groupName) + ")") + "\n";
  // Second layer of escaping on top of the Exec quoting: a backslash in an argument is doubled by
  // QuoteExecArgument and doubled again here, so four end up in the file. Leaving out either layer
  // changes the command the desktop reads.
  text += "Exec=" + EscapeValue(exec) + "\n";
  // The Path key is left out when the working directory has no host path.
  if (std::optional<std::filesystem::path> dir = HostPathOfDos(machine, item.workingDirectory)) {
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

// The outer menu bears the name of the desktop's main menu, so merging adds the inner one to it as
// a submenu. menuId must be the stem under which the .directory file is saved, and desktopIds the
// file names of the .desktop files, extension included.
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

}  // namespace platform::progman
