#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// The command line of one varnholt-prep command: positional words and --NAME VALUE or
// --NAME=VALUE options.
namespace installer::prep {

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

// Nothing when an option is unknown, given twice or lacks its value; `bad` then names it.
std::optional<Arguments> ParseArguments(const std::vector<std::string>& words,
                                        const std::vector<std::string>& allowed_options, std::string& bad);

}  // namespace installer::prep
