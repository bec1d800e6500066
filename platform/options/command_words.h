#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Splits a command line into options and other words. Each program keeps its own messages and
// rules on top (which options win, how many other words it takes); what an option word is,
// where its value comes from and where options end is decided here.
namespace platform::options {

struct Option {
  std::string_view name;  // as written, with its dashes: "--answers", "-h"
  bool takesValue = false;
};

struct Syntax {
  bool doubleDashEndsOptions = true;  // "--" itself is dropped; every word after it is plain
  bool singleDashOptions = true;      // "-x" is an option word; otherwise only "--x" is
  bool loneDashIsPlain = false;       // "-" names standard input rather than an option
  bool unknownOptionsTakeValue = false;
};

struct Word {
  enum class Kind {
    Plain,         // not an option
    Known,         // an option of the table
    Unknown,       // an option word that is not in the table
    MissingValue,  // an option that takes a value, last on the line without "=value"
  };
  Kind kind = Kind::Plain;
  std::string text;                // the word as written
  std::string name;                // an option word up to its first "="
  const Option* option = nullptr;  // for Known
  std::string value;               // from "=value" or the next word
  bool inlineValue = false;        // the word has "=value", also when the option takes none
};

// "--name=value" and "--name value" both give a value to an option that takes one (the next
// word whatever it looks like); "=value" on an option that takes none is left to the caller.
std::vector<Word> ReadCommandWords(const std::vector<std::string>& arguments,
                                   std::span<const Option> options, const Syntax& syntax = {});

}  // namespace platform::options
