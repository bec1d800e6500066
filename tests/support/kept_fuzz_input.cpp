/*
 * Loads a file of the fuzz corpus whole and unconverted into a string.
 */
#include "tests/support/kept_fuzz_input.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace test_support {

std::string KeptFuzzInput(std::string_view target, std::string_view name) {
  const std::filesystem::path path = std::filesystem::path(VARNHOLT_FUZZ_CORPUS) / target / name;
  std::ifstream in(path, std::ios::binary);
  // Without this check an unopened file would read as an empty input. The error code is the same
  // whatever kept the file from opening.
  if (!in) {
    throw std::filesystem::filesystem_error("no kept fuzz input", path,
                                            std::make_error_code(std::errc::no_such_file_or_directory));
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test_support
