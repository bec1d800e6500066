/*
 * Stores the input as a file in memory, then reads its embedded name and expands it to a second
 * path. Both results are ignored, since failing is allowed.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/memory_files.h"
#include "installer/support/formats/compressed_file.h"

// The input is a compressed distribution file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace installer;
  fuzz::MemoryFiles files;
  files.files["A:\\SETUP.EX_"].assign(data, data + size);
  std::string name;
  formats::ReadCompressedName(files, name, "A:\\SETUP.EX_");
  formats::ExpandFile(files, "A:\\SETUP.EX_", "C:\\SETUP.EXE");
  return 0;
}
