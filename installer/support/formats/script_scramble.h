#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "installer/support/formats/result_codes.h"

namespace installer::formats {

// The one key byte of a scrambled installation script, the same as the script store's. The plain
// byte 0x81 scrambles to a TAB, which the loader reads as a space: scripts cannot carry it.
inline constexpr std::uint8_t kScriptScrambleKey = 0x88;

// Combines every byte with the key; applying it twice gives the bytes back.
void ScrambleBytes(std::span<std::uint8_t> bytes, std::uint8_t key = kScriptScrambleKey);

// The scrambled form of a plain script. Every line end (CR LF, LF alone or CR alone) becomes CR
// LF and a TAB a space first, as the loader reads them; every other byte is scrambled unchanged.
std::vector<std::uint8_t> ScrambleScript(std::vector<std::uint8_t> plain);

// The plain bytes the loader sees in a scrambled script: a raw TAB counts as a space before the
// key is applied.
std::vector<std::uint8_t> UnscrambleScript(std::vector<std::uint8_t> scrambled);

namespace host {

enum class ScrambleDirection { kScramble, kUnscramble };

// Reads `source` whole and writes its scrambled or plain form to `dest`.
ResultCode ConvertScriptFile(const std::filesystem::path& source, const std::filesystem::path& dest,
                             ScrambleDirection direction);

}  // namespace host
}  // namespace installer::formats
