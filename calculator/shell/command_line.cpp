/*
 * Sorts the program's arguments into a start request: help, version, a usage error that names the
 * offending option, or the default result when nothing decides the matter. The toolkit's own
 * options are recognised by name from two tables and stepped over, so they do not count as
 * unknown. The scan runs from left to right and ends at the first argument that decides. The help
 * and version texts are returned as strings, and nothing is printed here.
 */
#include "calculator/shell/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace calculator::shell {
namespace {

// The toolkit's generic options that take a value in the next argument (or after "=").
constexpr std::array<std::string_view, 14> kToolkitOptionsWithValue = {"platform",
                                                                       "platformpluginpath",
                                                                       "platformtheme",
                                                                       "plugin",
                                                                       "qwindowgeometry",
                                                                       "qwindowicon",
                                                                       "qwindowtitle",
                                                                       "display",
                                                                       "geometry",
                                                                       "style",
                                                                       "stylesheet",
                                                                       "session",
                                                                       "name",
                                                                       "title"};
// The toolkit's generic options without a value.
constexpr std::array<std::string_view, 5> kToolkitFlags = {"reverse", "widgetcount", "nograb",
                                                           "dograb", "testability"};

bool IsOneOf(std::string_view name, const auto& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The option's name without its leading dashes and any "=value".
std::string_view OptionName(std::string_view argument) {
  // The caller has checked that the argument begins with a dash, so there is one to remove. Both
  // "-style=x" and "--style" give "style"; without a "=" find returns npos and substr keeps the
  // whole rest.
  argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
  return argument.substr(0, argument.find('='));
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // What follows "--" is not examined, and the default result is returned.
    if (argument == "--") break;
    // A word without a leading dash is passed over, not refused. The test for empty comes first
    // because front needs a character.
    if (argument.empty() || argument.front() != '-') continue;
    if (argument == "--help" || argument == "-h") return {StartRequest::Help, {}};
    if (argument == "--version") return {StartRequest::Version, {}};
    const std::string_view name = OptionName(argument);
    const bool hasValue = argument.find('=') != std::string_view::npos;
    if (IsOneOf(name, kToolkitOptionsWithValue)) {
      // In "-platform --help" the second word is the platform's value and not a request for help.
      // If the option comes last, i passes the end and the loop stops.
      if (!hasValue) ++i;  // the value follows in the next argument
      continue;
    }
    // A flag with a value attached, such as "-reverse=1", falls through to the usage error.
    if (IsOneOf(name, kToolkitFlags) && !hasValue) continue;
    if (name == "qmljsdebugger" && hasValue) continue;
    return {StartRequest::UsageError, std::string(argument)};
  }
  return {};
}

std::string UsageText() {
  return "Usage: tabulon\n"
         "       tabulon --help | --version\n"
         "\n"
         "An adding-machine calculator with a tally roll. It takes no arguments besides the\n"
         "toolkit's own display options (such as -platform NAME or -style NAME).\n"
         "\n"
         "  -h, --help     show this text and exit\n"
         "      --version  show the version and exit\n";
}

std::string VersionText() { return std::string("tabulon ") + TABULON_VERSION + "\n"; }

}  // namespace calculator::shell
