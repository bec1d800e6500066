#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calculator/tally/tally_roll.h"

// The tally roll kept from one run of the calculator to the next. When the program ends with
// more on the roll than the line its start put there, the roll is written to "Tabulon.roll";
// the next start puts those lines back before its own "C" line. The file has the form of a
// listing file (a name line, then "operator,number" lines, each ended by CR LF) and is replaced
// in one step, so an interrupted write leaves the previous one.
namespace calculator {

inline constexpr std::string_view kKeptRollFileName = "Tabulon.roll";
inline constexpr std::string_view kKeptRollName = "Tally roll kept at exit";
// Far more than 1000 lines of a listing take; a larger file is not a kept roll.
inline constexpr std::size_t kKeptRollSizeLimit = 256 * 1024;

std::string KeptRollPath(const std::string& dataDirectory);

// The lines of a kept roll's content, the newest kMaxTallyLines of them.
std::vector<TallyLine> ParseKeptRoll(std::string_view content);

// The lines kept in the file at path; none when there is no such regular file, it cannot be
// read or it is larger than kKeptRollSizeLimit.
std::vector<TallyLine> ReadKeptRoll(const std::string& path);

// What the end of a run does with the file.
enum class KeptRollAction {
  Leave,   // the roll is as the start left it: the file already holds it, or nothing to keep
  Write,   // the roll changed and holds more than a clear line: keep it
  Remove,  // the roll was cleared down to its clear line: nothing is left to keep
};

// atStart is the roll right after the start-up clear line; atEnd the roll as the program ends.
KeptRollAction ActionAtEnd(const std::vector<TallyLine>& atStart,
                           const std::vector<TallyLine>& atEnd);

// 0 when written, else an errno value; a failed write leaves the previous file whole.
int WriteKeptRoll(const std::string& path, const std::vector<TallyLine>& lines);

// 0 when the file is gone afterwards, else an errno value.
int RemoveKeptRoll(const std::string& path);

}  // namespace calculator
