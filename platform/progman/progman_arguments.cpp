/*
 * Reads the command line in two passes over the same words. The first looks only for --help and
 * --version, the second sets the window flags and stops at the first word it does not accept.
 */
#include "platform/progman/progman_arguments.h"

#include <string_view>

#include "platform/options/command_words.h"

namespace platform::progman {

ProgmanArguments ParseProgmanArguments(const std::vector<std::string>& arguments) {
  namespace opt = platform::options;
  static constexpr opt::Option kOptions[] = {
      {"--help"}, {"--version"}, {"--minimized"}, {"--windowless"}};
  opt::Syntax syntax;
  syntax.doubleDashEndsOptions = false;
  const std::vector<opt::Word> words = opt::ReadCommandWords(arguments, kOptions, syntax);
  auto given = [](const opt::Word& word, std::string_view name) {
    // An option with an inline value does not count as given, so --minimized=x ends up as an
    // unknown option below.
    return word.kind == opt::Word::Kind::Known && !word.inlineValue && word.option->name == name;
  };
  for (const opt::Word& word : words) {
    // Runs over all words before any is refused, so --help wins even after a bad argument. Of
    // --help and --version, the earlier one wins.
    if (given(word, "--help")) return {ProgmanArguments::Mode::Help, false, false, {}};
    if (given(word, "--version")) return {ProgmanArguments::Mode::Version, false, false, {}};
  }
  ProgmanArguments parsed;
  for (const opt::Word& word : words) {
    if (given(word, "--minimized")) {
      parsed.minimized = true;
    } else if (given(word, "--windowless")) {
      parsed.windowless = true;
    } else if (word.kind != opt::Word::Kind::Plain) {
      return {ProgmanArguments::Mode::Bad, false, false, "unknown option " + word.text};
    } else {
      return {ProgmanArguments::Mode::Bad, false, false, "unexpected argument " + word.text};
    }
  }
  // With no arguments this is Mode::Run with both flags false.
  return parsed;
}

// A new option has to be added here, in kOptions and in the loops of ParseProgmanArguments.
std::string ProgmanUsageText() {
  return "Usage: progman [--minimized | --windowless]\n"
         "Keeps the program groups of the installer's prefix ($VARNHOLT_PREFIX, else\n"
         "~/.local/share/varnholt) and shows them in the desktop's applications menu.\n"
         "\n"
         "  --minimized   start with the window minimised, without taking the focus\n"
         "  --windowless  show no window; end once no client has been connected for\n"
         "                two seconds (how the installer starts it)\n"
         "  --help        show this text and end\n"
         "  --version     show the version and end\n";
}

std::string ProgmanVersionText() { return std::string("progman ") + VARNHOLT_VERSION + "\n"; }

}  // namespace platform::progman
