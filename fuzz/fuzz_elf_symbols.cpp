#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/varnholt-prep/elf_symbols.h"

// A hook library as the author's check reads it: any bytes, looked up for the hook's symbol.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  installer::prep::FindExport(std::span(data, size), "InstallHook");
  return 0;
}
