#pragma once

#include <filesystem>
#include <string>

// Choosing the prefix a program works in, and refusing one that another user could change.
namespace platform::dos {

struct PrefixChoice {
  std::filesystem::path path;  // absolute; empty when refused
  std::string problem;         // why it was refused, for the user
  bool ok() const { return problem.empty(); }
};

// Machine::DefaultPrefix(), created (mode 0700) when missing and then checked with
// PrefixProblem. Refused when neither VARNHOLT_PREFIX nor HOME gives one.
PrefixChoice ChooseDefaultPrefix();

// Empty when the prefix directory, and its run/ folder where that exists, belong to the user
// and are closed to writes by group and others; else a sentence that says why not and what
// to do about it.
std::string PrefixProblem(const std::filesystem::path& prefix);

}  // namespace platform::dos
