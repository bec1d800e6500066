#include <iostream>

#include "platform/files/temporaries.h"
#include "tools/varnholt-prep/prep_commands.h"

int main(int argc, char** argv) {
  platform::files::CleanUpTemporariesOnSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  return installer::prep::RunPrep(args, std::cout, std::cerr);
}
