/*
 * Translates what a program item says in DOS terms into what the host can start or show. A command
 * line is split into words, and the words that are absolute DOS paths are resolved through the
 * machine while the others stay as written. The icon lookup uses the same splitting when an item
 * has no icon file of its own. These functions keep no state, but their answers depend on which
 * files exist at the time of the call.
 */
#include "platform/progman/host_command.h"

#include <cctype>

#include "platform/dde/command_words.h"
#include "platform/progman/host_bridge.h"

namespace platform::progman {

namespace {

std::vector<std::string> SplitCommandLine(std::string_view line) { return platform::dde::SplitCommandWords(line); }

bool EndsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

// `extension` must be given in upper case with its dot, as only the path's characters are
// converted.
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
  // The dot counts only after the last slash: "C:\DIR.OLD\NAME" becomes "C:\DIR.OLD\NAME.ICO", not
  // "C:\DIR.ICO".
  const bool hasExtension = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
  return std::string(hasExtension ? dosProgram.substr(0, dot) : dosProgram) + ".ICO";
}

std::optional<std::filesystem::path> ExistingRegularFile(const platform::dos::Machine& machine,
                                                         std::string_view dos) {
  std::optional<std::filesystem::path> host = HostPathOfDos(machine, dos);
  std::error_code ec;
  // The error_code overload turns a failed lookup into "not a regular file" instead of an
  // exception.
  if (!host || !std::filesystem::is_regular_file(*host, ec)) return std::nullopt;
  return host;
}

}  // namespace

// An empty command line gives an empty program, which the caller has to expect. Arguments keep
// their order.
HostCommand HostCommandOf(const platform::dos::Machine& machine, std::string_view dosCommandLine) {
  HostCommand command;
  std::vector<std::string> tokens = SplitCommandLine(dosCommandLine);
  if (tokens.empty()) return command;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string text = tokens[i];
    // Words such as "/N" or "README.TXT" are not absolute DOS paths and are passed on unchanged.
    if (std::optional<std::filesystem::path> host = HostPathOfDos(machine, tokens[i])) {
      std::error_code ec;
      // Only the program word gets this second try, and an existing "X.EXE" wins over "X".
      // EndsWithExe also guarantees the four characters that are cut off below. When "X" is no
      // regular file either, the path with ".EXE" is kept.
      if (i == 0 && !std::filesystem::exists(*host, ec) && EndsWithExe(tokens[i])) {
        const std::optional<std::filesystem::path> bare =
            HostPathOfDos(machine, std::string_view(tokens[i]).substr(0, tokens[i].size() - 4));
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
  // The colon ends the directory part too, so "C:LETTER.TXT" is judged by "LETTER.TXT".
  const std::size_t slash = program.find_last_of("\\/:");
  const std::string_view name = slash == std::string_view::npos ? program : program.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // "NAME." has nothing after its dot and counts as a program, like "NAME".
  if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension != "EXE" && extension != "COM" && extension != "BAT" && extension != "PIF" &&
         extension != "SH";
}

std::optional<std::filesystem::path> IconSourceOf(const platform::dos::Machine& machine,
                                                  const ProgramItem& item) {
  std::string dos = item.iconFile;
  // Without an icon file the first word of the command line stands in, so "C:\APP\RUN.EXE" leads
  // to "C:\APP\RUN.ICO" below. A relative name finds nothing, as HostPathOfDos refuses it.
  if (dos.empty()) {
    const std::vector<std::string> tokens = SplitCommandLine(item.commandLine);
    if (tokens.empty()) return std::nullopt;
    dos = tokens.front();
  }
  if (HasExtension(dos, ".ICO") || HasExtension(dos, ".PNG")) {
    return ExistingRegularFile(machine, dos);
  }
  return ExistingRegularFile(machine, BesideWithIconExtension(dos));
}

}  // namespace platform::progman
