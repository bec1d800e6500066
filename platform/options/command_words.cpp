/*
 * Walks the argument list once, left to right, and turns it into Word records. A word is tested
 * for option shape, then for the "--" terminator, then split at its first "=" and looked up in the
 * table, whose entry decides whether the next argument is consumed. Word::option points into the
 * caller's table, so that table must outlive the result.
 */
#include "platform/options/command_words.h"

namespace platform::options {
namespace {

bool IsOptionWord(std::string_view word, const Syntax& syntax) {
  if (syntax.singleDashOptions) {
    if (word == "-") return !syntax.loneDashIsPlain;
    return word.starts_with('-');
  }
  // "--" alone is too short to pass, so with long options only it stays a plain word and does not
  // reach the terminator test.
  return word.size() > 2 && word.starts_with("--");
}

const Option* Find(std::span<const Option> options, std::string_view name) {
  for (const Option& option : options)
    if (option.name == name) return &option;
  return nullptr;
}

}  // namespace

std::vector<Word> ReadCommandWords(const std::vector<std::string>& arguments,
                                   std::span<const Option> options, const Syntax& syntax) {
  std::vector<Word> words;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    Word word;
    word.text = arguments[i];
    if (optionsEnded || !IsOptionWord(word.text, syntax)) {
      words.push_back(std::move(word));
      continue;
    }
    if (syntax.doubleDashEndsOptions && word.text == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = word.text.find('=');
    word.name = word.text.substr(0, equals);
    word.option = Find(options, word.name);
    word.kind = word.option != nullptr ? Word::Kind::Known : Word::Kind::Unknown;
    const bool takesValue =
        word.option != nullptr ? word.option->takesValue : syntax.unknownOptionsTakeValue;
    if (equals != std::string::npos) {
      word.inlineValue = true;
      word.value = word.text.substr(equals + 1);
    } else if (takesValue) {
      if (i + 1 < arguments.size()) {
        word.value = arguments[++i];
      } else {
        word.kind = Word::Kind::MissingValue;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace platform::options
