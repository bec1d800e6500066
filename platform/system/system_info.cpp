/*
 * Formats the processor, memory and resource lines, and computes the figures behind them from two
 * text files under /proc. Both parsers work on plain text and return nullopt when a needed figure
 * is absent. FreeMemoryBytes and SystemResourcesPercent read those files afresh on each call and
 * turn a failed parse into 0 or into the other source's percentage.
 */
#include "platform/system/system_info.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform::system {
namespace {

// A file that cannot be opened yields an empty string, which both parsers answer with nullopt.
std::string ReadWhole(const char* path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::uint32_t WinFlags() { return kFlagPentium | kFlagEnhanced; }

std::string ProcessorModeLine(std::uint32_t flags, bool debug) {
  std::string line = "Intel ";
  // The first match wins, so kFlag386 | kFlagPentium reads 80386; without a processor flag the
  // line stays at "Intel ".
  if (flags & kFlag286)
    line += "80286 CPU";
  else if (flags & kFlag386)
    line += "80386 CPU";
  else if (flags & kFlag486)
    line += "80486 CPU";
  else if (flags & kFlagPentium)
    line += "Pentium CPU";
  if (flags & kFlagEnhanced)
    line += " - Enhanced Mode";
  else if (flags & kFlagStandard)
    line += " - Standard Mode";
  if (debug) line += " (Debug)";
  return line;
}

std::optional<HeapSpace> ParseMeminfo(const std::string& text) {
  std::istringstream in(text);
  std::string key;
  std::uint64_t value = 0;
  std::string unit;
  std::optional<std::uint64_t> total, available;
  while (in >> key >> value) {
    // Drops the rest of the line, such as the unit, so that the next read starts at a key.
    std::getline(in, unit);
    if (key == "MemTotal:") total = value * 1024;
    if (key == "MemAvailable:") available = value * 1024;
  }
  if (!total || !available) return std::nullopt;
  auto clamp = [](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu)); };
  // Kept in kilobytes so that large machines stay within 32 bits.
  return HeapSpace{clamp(*available / 1024), clamp(*total / 1024)};
}

std::optional<HeapSpace> ParseFileNr(const std::string& text) {
  std::istringstream in(text);
  std::uint64_t allocated = 0, unused = 0, maximum = 0;
  if (!(in >> allocated >> unused >> maximum) || maximum == 0) return std::nullopt;
  // With 300 allocated, 100 unused and a maximum of 1000, 200 are in use and 800 free. The
  // comparisons keep the unsigned differences from wrapping around.
  const std::uint64_t used = allocated > unused ? allocated - unused : 0;
  const std::uint64_t freeHandles = maximum > used ? maximum - used : 0;
  auto clamp = [](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu)); };
  return HeapSpace{clamp(freeHandles), clamp(maximum)};
}

std::uint64_t FreeMemoryBytes() {
  auto mem = ParseMeminfo(ReadWhole("/proc/meminfo"));
  // ParseMeminfo hands over kilobytes, so they are scaled back to bytes.
  return mem ? static_cast<std::uint64_t>(mem->freeBytes) * 1024 : 0;
}

std::string MemoryLine(std::uint64_t freeBytes) {
  return std::to_string(freeBytes / 1024) + " Kb Free";
}

int HeapPercent(const HeapSpace& heap) {
  if (heap.totalBytes == 0) return 0;
  // Widened before multiplying, since 250000000 * 100 would not fit in 32 bits.
  return static_cast<int>(static_cast<std::uint64_t>(heap.freeBytes) * 100 / heap.totalBytes);
}

int LowerHeapPercent(const HeapSpace& gdi, const HeapSpace& user) {
  return std::min(HeapPercent(gdi), HeapPercent(user));
}

int SystemResourcesPercent() {
  auto mem = ParseMeminfo(ReadWhole("/proc/meminfo"));
  auto files = ParseFileNr(ReadWhole("/proc/sys/fs/file-nr"));
  if (mem && files) return LowerHeapPercent(*mem, *files);
  if (mem) return HeapPercent(*mem);
  if (files) return HeapPercent(*files);
  return 0;
}

std::string ResourcesLine(int percent) { return std::to_string(percent) + "% Free"; }

}  // namespace platform::system
