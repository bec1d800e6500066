#include <cstddef>
#include <cstdint>
#include <string_view>

#include "installer/uninstall/uninstall_record.h"

// The input is an uninstall record as found in an application directory. What parses must
// come back unchanged through the writer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace un = installer::uninstall;
  un::UninstallRecord record;
  if (!un::ParseRecord(std::string_view(reinterpret_cast<const char*>(data), size), record).ok())
    return 0;
  un::UninstallRecord again;
  if (!un::ParseRecord(un::SerializeRecord(record), again).ok()) __builtin_trap();
  if (un::SerializeRecord(again) != un::SerializeRecord(record)) __builtin_trap();
  return 0;
}
