#include "calculator/tally/kept_roll.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "calculator/tally/listing_file.h"
#include "platform/files/regular_file.h"

namespace calculator {
namespace {

bool SameText(const TallyLine& a, const TallyLine& b) {
  return a.OperatorText == b.OperatorText && a.NumberText == b.NumberText;
}

bool IsClearLine(const TallyLine& line) {
  return line.OperatorText == "C" && line.NumberText == "0";
}

}  // namespace

std::string KeptRollPath(const std::string& dataDirectory) {
  return dataDirectory + std::string(kKeptRollFileName);
}

std::vector<TallyLine> ParseKeptRoll(std::string_view content) {
  return ParseListing(content).lines;
}

std::vector<TallyLine> ReadKeptRoll(const std::string& path) {
  const platform::files::ReadResult read = platform::files::ReadRegularFile(path, kKeptRollSizeLimit);
  if (read.status != platform::files::OpenStatus::Ok) return {};
  return ParseKeptRoll(read.content);
}

KeptRollAction ActionAtEnd(const std::vector<TallyLine>& atStart,
                           const std::vector<TallyLine>& atEnd) {
  if (std::equal(atStart.begin(), atStart.end(), atEnd.begin(), atEnd.end(), SameText))
    return KeptRollAction::Leave;
  if (atEnd.empty() || (atEnd.size() == 1 && IsClearLine(atEnd.front())))
    return KeptRollAction::Remove;
  return KeptRollAction::Write;
}

int WriteKeptRoll(const std::string& path, const std::vector<TallyLine>& lines) {
  return WriteListingFile(path, kKeptRollName, lines);
}

int RemoveKeptRoll(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
  return errno;
}

}  // namespace calculator
