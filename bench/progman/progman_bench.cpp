// A program group of many items, sent to `progman`'s service one request at a time as the
// installer sends them (ReplaceItem, then AddItem, per item), up to the request that ends
// the batch and writes the group file and the menu entries.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_machine.h"
#include "platform/progman/progman_service.h"

namespace {

namespace fs = std::filesystem;
namespace pm = platform::progman;

class TemporaryPrefix {
 public:
  TemporaryPrefix() {
    std::string pattern = (fs::temp_directory_path() / "progman-bench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directories(root_ / "prefix" / "drive_c" / "APP");
    platform::dos::InstallMachine(platform::dos::Machine::Open(root_ / "prefix"));
  }
  ~TemporaryPrefix() {
    platform::dos::InstallMachine(nullptr);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  pm::XdgDirectories Xdg() const { return {root_ / "data", root_ / "config"}; }

 private:
  fs::path root_;
};

void BM_GroupOfManyItems(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      TemporaryPrefix prefix;
      pm::ProgmanService service(*platform::dos::CurrentMachine(), prefix.Xdg());
      state.ResumeTiming();
      service.HandleRequestLine("EXECUTE [CreateGroup(Many Items)]");
      for (int i = 0; i < items; ++i) {
        const std::string name = "Item " + std::to_string(i);
        service.HandleRequestLine("EXECUTE [ReplaceItem(" + name + ")]");
        service.HandleRequestLine("EXECUTE [AddItem(C:\\APP\\APP.EXE /n" + std::to_string(i) + ", " + name +
                                  ", C:\\APP\\APP.EXE, 0, , , C:\\APP)]");
      }
      if (service.HandleRequestLine("PING") != "OK") state.SkipWithError("the batch was not written");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetComplexityN(items);
}
BENCHMARK(BM_GroupOfManyItems)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
