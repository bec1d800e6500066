#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/scratch_folder.h"
#include "installer/unattended/answers.h"
#include "platform/dos/dos_machine.h"

// The input is the answers file of an unattended installation. Host paths in it are turned
// into DOS paths, so the target runs on a machine of its own in a temporary prefix.
namespace {
std::unique_ptr<platform::dos::Machine> g_machine;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const installer::fuzz::ScratchFolder prefix("answers");
  g_machine = platform::dos::Machine::Open(prefix.path());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  installer::unattended::ParseAnswers(*g_machine, std::string_view(reinterpret_cast<const char*>(data), size), "/tmp",
                                      error);
  return 0;
}
