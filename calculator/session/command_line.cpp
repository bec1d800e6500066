/*
 * Turns the program's arguments into one start request: run, show help, show the version, or
 * report a usage error. A table of known options is built first, then the shared word reader
 * splits the arguments against it, and each resulting word is judged in turn. The first word that
 * decides something ends the scan; if none does, the program runs. Toolkit options in a proper
 * form are passed over without a look at their values.
 */
#include "calculator/session/command_line.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options/command_words.h"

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

// The program's own options, then each toolkit option with one dash and with two.
std::vector<platform::options::Option> KnownOptions(std::vector<std::string>& names) {
  // The assignment drops whatever the caller's vector held. The caller owns the names, so they
  // live as long as the options and words it goes on to use.
  names = {"--help", "-h", "--version"};
  auto addToolkit = [&names](const auto& list) {
    for (std::string_view name : list) {
      // Both spellings are stored, so "style" becomes "-style" and "--style".
      names.push_back("-" + std::string(name));
      names.push_back("--" + std::string(name));
    }
  };
  addToolkit(kToolkitOptionsWithValue);
  addToolkit(kToolkitFlags);
  // In neither toolkit list, so it is marked below as taking no value; ParseCommandLine checks its
  // "=value" itself.
  names.push_back("-qmljsdebugger");
  names.push_back("--qmljsdebugger");
  std::vector<platform::options::Option> options;
  // Runs after the last push_back to names, because growing the vector could move the strings that
  // these references point to.
  for (const std::string& name : names) {
    // "--style" is looked up as "style" and found to take a value; "-h" is looked up as "h" and is
    // not.
    const std::string_view bare = std::string_view(name).substr(name.starts_with("--") ? 2 : 1);
    options.push_back({name, IsOneOf(bare, kToolkitOptionsWithValue)});
  }
  return options;
}

}  // namespace

// Order matters: an unknown option ahead of --help is a usage error, while one after it is not
// looked at.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  namespace opt = platform::options;
  std::vector<std::string> names;
  const std::vector<opt::Option> options = KnownOptions(names);
  for (const opt::Word& word : opt::ReadCommandWords(arguments, options)) {
    // Other words are the toolkit's business, or nobody's.
    if (word.kind == opt::Word::Kind::Plain) continue;
    const std::string_view name = word.name;
    if (word.kind == opt::Word::Kind::Known) {
      if (name == "--help" || name == "-h") {
        // "--help=x" does not return here; it drops to the usage error at the end of the loop, as
        // "--version=x" does.
        if (!word.inlineValue) return {StartRequest::Help, {}};
      } else if (name == "--version") {
        if (!word.inlineValue) return {StartRequest::Version, {}};
      } else if (word.option->takesValue) {
        continue;
      } else {
        // The debugger's option comes with "=value" only, the other flags without.
        const bool wantsValue = name.ends_with("-qmljsdebugger");
        // "-reverse" passes and "-reverse=1" is an error; for the debugger's option it is the
        // other way round. The suffix test above covers one dash and two.
        if (word.inlineValue == wantsValue) continue;
      }
    }
    // A toolkit option that takes a value may stand last without one: the toolkit says so.
    if (word.kind == opt::Word::Kind::MissingValue) continue;
    // Reached by unknown options and by known ones given in the wrong form.
    return {StartRequest::UsageError, word.text};
  }
  // The default members of CommandLine mean Run with no bad argument.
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
