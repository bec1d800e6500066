#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the about box tells about the machine, from the kernel's own figures.
namespace platform::system {

// Processor and mode flags in the layout the about box reads.
inline constexpr std::uint32_t kFlagPentium = 0x0001;
inline constexpr std::uint32_t kFlag286 = 0x0002;
inline constexpr std::uint32_t kFlag386 = 0x0004;
inline constexpr std::uint32_t kFlag486 = 0x0008;
inline constexpr std::uint32_t kFlagStandard = 0x0010;
inline constexpr std::uint32_t kFlagEnhanced = 0x0020;

// The flags of this machine: 486 class or better is reported as Pentium, always in enhanced mode.
std::uint32_t WinFlags();
// "Intel " + processor + mode (+ " (Debug)").
std::string ProcessorModeLine(std::uint32_t flags, bool debug);
// Free memory in bytes (available memory of /proc/meminfo); 0 when unknown.
std::uint64_t FreeMemoryBytes();
// Free KB followed by " Kb Free".
std::string MemoryLine(std::uint64_t freeBytes);

struct HeapSpace {
  std::uint32_t freeBytes = 0;
  std::uint32_t totalBytes = 0;
};
// free × 100 ÷ total, 0 for an empty heap.
int HeapPercent(const HeapSpace& heap);
// The smaller of the two heaps' percentages.
int LowerHeapPercent(const HeapSpace& gdi, const HeapSpace& user);
// Free system resources in percent: the lower of available memory and free file handles.
int SystemResourcesPercent();
std::string ResourcesLine(int percent);

// Figures read from a /proc/meminfo text: MemAvailable and MemTotal in bytes.
std::optional<HeapSpace> ParseMeminfo(const std::string& text);
// Figures read from a /proc/sys/fs/file-nr text: allocated, unused, maximum handles.
std::optional<HeapSpace> ParseFileNr(const std::string& text);

}  // namespace platform::system
