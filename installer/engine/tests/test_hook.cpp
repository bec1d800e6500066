// A custom installation library for the tests. It appends one line per call to the file named
// by VARNHOLT_TEST_HOOK_LOG ("stage|path1|path2|components in hex") and answers with the
// result that VARNHOLT_TEST_HOOK_RESULTS gives for the stage ("10=2,60=1"; 0 otherwise).
// VARNHOLT_TEST_HOOK_DEST, when set, replaces the destination directory at stage 20.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installer/engine/install_hook.h"

namespace {

int ResultFor(unsigned stage) {
  const char* answers = std::getenv("VARNHOLT_TEST_HOOK_RESULTS");
  while (answers != nullptr && *answers != '\0') {
    char* end = nullptr;
    long s = std::strtol(answers, &end, 10);
    if (end == answers || *end != '=') return 0;
    long r = std::strtol(end + 1, &end, 10);
    if (static_cast<unsigned>(s) == stage) return static_cast<int>(r);
    answers = *end == ',' ? end + 1 : end;
  }
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int16_t InstallHook(uint32_t window, uint16_t stage, char* path1,
                                                                      char* path2, uint8_t* components) {
  (void)window;
  if (const char* log = std::getenv("VARNHOLT_TEST_HOOK_LOG")) {
    if (std::FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%u|%s|%s|%02x%02x%02x%02x\n", stage, path1, path2, components[3], components[2],
                   components[1], components[0]);
      std::fclose(f);
    }
  }
  const char* dest = std::getenv("VARNHOLT_TEST_HOOK_DEST");
  if (stage == INSTALL_STAGE_AFTER_DIRECTORY && dest != nullptr) {
    std::strncpy(path2, dest, INSTALL_HOOK_PATH_SIZE - 1);
    path2[INSTALL_HOOK_PATH_SIZE - 1] = '\0';
  }
  return static_cast<int16_t>(ResultFor(stage));
}
