/*
 * Sorts one command's words into positional ones and options with their values. The first bad word
 * ends the parse: `bad` gets the text to show, and the caller gets nothing, not the part parsed so
 * far.
 */
#include "tools/varnholt-prep/prep_options.h"

#include "platform/options/command_words.h"

namespace installer::prep {

std::optional<Arguments> ParseArguments(const std::vector<std::string>& words,
                                        const std::vector<std::string>& allowed_options, std::string& bad) {
  namespace opt = platform::options;
  std::vector<std::string> names;
  for (const std::string& name : allowed_options) names.push_back("--" + name);
  std::vector<opt::Option> options;
  for (const std::string& name : names) options.push_back({name, true});
  opt::Syntax syntax;
  syntax.singleDashOptions = false;
  syntax.doubleDashEndsOptions = false;
  syntax.unknownOptionsTakeValue = true;
  Arguments parsed;
  for (const opt::Word& word : opt::ReadCommandWords(words, options, syntax)) {
    switch (word.kind) {
      case opt::Word::Kind::Plain:
        parsed.positional.push_back(word.text);
        continue;
      case opt::Word::Kind::MissingValue:
        bad = word.text + " needs a value";
        return std::nullopt;
      case opt::Word::Kind::Unknown:
        bad = "unknown option " + word.name;
        return std::nullopt;
      case opt::Word::Kind::Known:
        break;
    }
    // `--disk-size` is stored as `disk-size`, the form in which callers pass the allowed names and
    // look values up.
    const std::string name = word.name.substr(2);
    // A repeat is refused rather than letting the last value win.
    if (parsed.options.count(name)) {
      bad = "--" + name + " given twice";
      return std::nullopt;
    }
    parsed.options[name] = word.value;
  }
  return parsed;
}

}  // namespace installer::prep
