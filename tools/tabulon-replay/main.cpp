// tabulon-replay [--compact] [FILE]: runs a key script through the calculator
// engine and prints the display, registers, read-outs and tally roll.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "tools/tabulon-replay/replay_driver.h"

namespace {

constexpr const char kUsage[] = "usage: tabulon-replay [--compact] [FILE]\n       tabulon-replay --help | --version\n";

int Usage() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool compact = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--compact") {
      compact = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "tabulon-replay " << TABULON_VERSION << '\n';
      return 0;
    } else if (path == nullptr && (arg == "-" || arg.empty() || arg.front() != '-')) {
      path = argv[i];
    } else {
      return Usage();
    }
  }

  std::string script;
  if (path == nullptr || std::string_view(path) == "-") {
    script.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::cerr << "tabulon-replay: cannot open " << path << "\n";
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
    output.clear();
  }
  for (const std::string& line : driver.FinalReport()) std::cout << line << '\n';
  return std::cout ? 0 : 1;
}
