#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "calculator/tally/kept_roll.h"
#include "fuzz/scratch_folder.h"

// The input is the tally roll kept from the last run, read from a data directory of its own;
// what it puts back on the roll must be kept again unchanged, and what it writes is never taken
// for a damaged file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const installer::fuzz::ScratchFolder folder("kept-roll");
  const std::string path = calculator::KeptRollPath(folder.WithSlash());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  calculator::KeptRollRead read = calculator::ReadKeptRoll(path);
  if (read.file == calculator::KeptRollStatus::Damaged && !read.lines.empty()) __builtin_trap();
  std::vector<calculator::TallyLine> lines = std::move(read.lines);
  lines.push_back({"C", "0", 0.0});
  if (calculator::ActionAtEnd(lines, lines) != calculator::KeptRollAction::Leave) __builtin_trap();
  if (calculator::WriteKeptRoll(path, lines) != 0) return 0;
  const calculator::KeptRollRead again = calculator::ReadKeptRoll(path);
  if (again.file != calculator::KeptRollStatus::Read) __builtin_trap();
  if (calculator::ActionAtEnd(lines, again.lines) != calculator::KeptRollAction::Leave) __builtin_trap();
  return 0;
}
