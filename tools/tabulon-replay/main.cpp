// tabulon-replay [--compact] [FILE]: runs a key script through the calculator
// engine and prints the display, registers, read-outs and tally roll.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options/command_words.h"
#include "tools/tabulon-replay/replay_driver.h"

namespace {

constexpr const char kUsage[] = "usage: tabulon-replay [--compact] [FILE]\n       tabulon-replay --help | --version\n";

// Status 2 stands for a wrong command line; 1 is kept for a file that cannot be opened or output
// that fails.
int Usage() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  namespace opt = platform::options;
  static constexpr opt::Option kOptions[] = {{"--compact"}, {"--help"}, {"-h"}, {"--version"}};
  opt::Syntax syntax;
  syntax.doubleDashEndsOptions = false;
  // Lets "-" through as a plain word, which later selects standard input.
  syntax.loneDashIsPlain = true;
  bool compact = false;
  std::optional<std::string> path;
  // The min keeps the range valid when argc is 0: it is then empty instead of starting past its
  // end.
  for (const opt::Word& word : opt::ReadCommandWords(
           std::vector<std::string>(argv + std::min(argc, 1), argv + argc), kOptions, syntax)) {
    // Only the first plain word becomes the path; a second one falls through to the usage error
    // below.
    if (word.kind == opt::Word::Kind::Plain && !path) {
      path = word.text;
      continue;
    }
    if (word.kind != opt::Word::Kind::Known || word.inlineValue) return Usage();
    // Words act in order, so --version or --help ends the run before later words are looked at,
    // while a wrong word ahead of it wins.
    const std::string_view name = word.option->name;
    if (name == "--compact") {
      compact = true;
    } else if (name == "--version") {
      std::cout << "tabulon-replay " << TABULON_VERSION << '\n';
      return 0;
    } else {
      // Reached by --help and -h, and by any option added to kOptions without a branch of its own.
      std::cout << kUsage;
      return 0;
    }
  }

  std::string script;
  if (!path || *path == "-") {
    script.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream file(*path, std::ios::binary);
    if (!file) {
      std::cerr << "tabulon-replay: cannot open " << *path << "\n";
      return 1;
    }
    script.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  tabulon_replay::ReplayDriver driver(compact);
  // Each token's messages and shell commands are printed as they happen.
  for (std::string_view token : tabulon_replay::SplitTokens(script)) {
    driver.RunToken(token);
    auto& output = driver.Output();
    for (const std::string& line : output) std::cout << line << '\n';
    // Output() hands back the driver's own buffer; left uncleared, its lines would be printed
    // again after the next token.
    output.clear();
  }
  for (const std::string& line : driver.FinalReport()) std::cout << line << '\n';
  return std::cout ? 0 : 1;
}
