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

// True when content is what WriteKeptRoll writes: the name line, then only "operator,number"
// lines of valid UTF-8 text within the texts' capacities.
bool IsKeptRollContent(std::string_view content);

enum class KeptRollStatus {
  Missing,  // no file (or not a regular file): nothing to put back
  Read,     // the lines were read
  Damaged,  // a file that is not a kept roll, or larger than kKeptRollSizeLimit
};

struct KeptRollRead {
  KeptRollStatus file = KeptRollStatus::Missing;
  std::vector<TallyLine> lines;
};

// The lines kept in the file at path.
KeptRollRead ReadKeptRoll(const std::string& path);

// What the end of a run does with the file.
enum class KeptRollAction {
  Leave,   // the file already holds the roll, or only clear lines were added to it
  Write,   // the roll changed beyond that: keep it
  Remove,  // the roll was cleared down to clear lines: nothing is left to keep
};

// inFile is what the file holds (empty without one); atEnd the roll as the program ends. Clear
// lines at the end of the roll alone (the one every start puts there) do not make it grow, and a
// full roll that only lost its oldest lines to them is left as it is too.
KeptRollAction ActionAtEnd(const std::vector<TallyLine>& inFile,
                           const std::vector<TallyLine>& atEnd);

// 0 when written, else an errno value; a failed write leaves the previous file whole.
int WriteKeptRoll(const std::string& path, const std::vector<TallyLine>& lines);

// 0 when the file is gone afterwards, else an errno value.
int RemoveKeptRoll(const std::string& path);

}  // namespace calculator
