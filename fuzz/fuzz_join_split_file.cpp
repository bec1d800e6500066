/*
 * Cuts the fuzz input into pieces at a marker line, stores them in memory under the names
 * PieceFileName gives, and has JoinPieces put them together through a finder that looks in the
 * same store.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/memory_files.h"
#include "installer/support/formats/split_file.h"

namespace {

using namespace installer;

// The pieces of one split file, one after another, each ended by this line.
constexpr std::string_view kPieceEnd = "\n--piece--\n";

class MapPieceFinder final : public formats::PieceFinder {
 public:
  MapPieceFinder(fuzz::MemoryFiles& files, std::string first) : files_(files), first_(std::move(first)) {}
  bool Find(int number, std::string& sought) override {
    sought = formats::PieceFileName(first_, number);
    return files_.files.count(sought) != 0;
  }

 private:
  fuzz::MemoryFiles& files_;
  std::string first_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::MemoryFiles files;
  const std::string first = "A:\\DATA.DA0";
  for (int number = 0; number <= formats::kLastPieceNumber; ++number) {
    // With no marker left, end is npos, so substr takes the whole rest as the last piece and the
    // loop stops. "x\n--piece--\ny" gives the pieces "x" and "y"; empty input still gives one
    // empty piece.
    std::size_t end = input.find(kPieceEnd);
    std::string_view piece = input.substr(0, end);
    files.files[formats::PieceFileName(first, number)].assign(piece.begin(), piece.end());
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + kPieceEnd.size());
  }
  MapPieceFinder finder(files, first);
  formats::JoinPieces(files, first, [](const std::string& name) { return "C:\\" + name; }, finder);
  return 0;
}
