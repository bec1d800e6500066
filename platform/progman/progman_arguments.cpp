#include "platform/progman/progman_arguments.h"

namespace platform::progman {

ProgmanArguments ParseProgmanArguments(const std::vector<std::string>& arguments) {
  ProgmanArguments parsed;
  for (const std::string& argument : arguments) {
    if (argument == "--help") return {ProgmanArguments::Mode::Help, false, false, {}};
    if (argument == "--version") return {ProgmanArguments::Mode::Version, false, false, {}};
  }
  for (const std::string& argument : arguments) {
    if (argument == "--minimized") {
      parsed.minimized = true;
    } else if (argument == "--windowless") {
      parsed.windowless = true;
    } else if (!argument.empty() && argument.front() == '-') {
      return {ProgmanArguments::Mode::Bad, false, false, "unknown option " + argument};
    } else {
      return {ProgmanArguments::Mode::Bad, false, false, "unexpected argument " + argument};
    }
  }
  return parsed;
}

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
