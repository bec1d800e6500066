/*
 * Decides what the end of a run does with the file of the roll, and checks that file strictly
 * before its lines are taken back. ReadKeptRoll reads it with a size limit, puts the content
 * through IsKeptRollContent and only then through ParseKeptRoll, because the parser passes over or
 * cuts what does not fit instead of refusing it. ActionAtEnd only compares lines and touches no
 * file; its answer names the step that WriteKeptRoll or RemoveKeptRoll carries out.
 */
#include "calculator/tally/kept_roll.h"

#include "platform/text/utf8_text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "calculator/tally/listing_file.h"
#include "platform/files/regular_file.h"

namespace calculator {
namespace {

// Value is not compared: the file stores only the two texts, so each line read back has the value
// 0.0.
bool SameText(const TallyLine& a, const TallyLine& b) {
  return a.OperatorText == b.OperatorText && a.NumberText == b.NumberText;
}

bool IsClearLine(const TallyLine& line) {
  return line.OperatorText == "C" && line.NumberText == "0";
}

// The result points into lines, so the vector must outlive it and stay unchanged. Clear lines
// further up the roll are kept.
std::span<const TallyLine> WithoutTrailingClearLines(const std::vector<TallyLine>& lines) {
  std::size_t end = lines.size();
  while (end > 0 && IsClearLine(lines[end - 1])) --end;
  return std::span<const TallyLine>(lines.data(), end);
}

using platform::text::IsUtf8ContinuationByte;
using platform::text::Utf8CharacterCount;

// UTF-8 whose sequences are whole, without control characters other than line ends and tabs.
bool IsValidText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if ((lead < 0x20 && lead != '\r' && lead != '\n' && lead != '\t') || lead == 0x7F) return false;
      ++i;
      continue;
    }
    // The lead byte gives the length of the sequence: 0xC3 gives 2, 0xE2 gives 3. Zero marks a
    // byte that cannot start one, such as a continuation byte. The length is checked against the
    // end of the text before the loop reads text[i + k].
    const std::size_t length = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if (!IsUtf8ContinuationByte(text[i + k])) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string KeptRollPath(const std::string& dataDirectory) {
  return dataDirectory + std::string(kKeptRollFileName);
}

std::vector<TallyLine> ParseKeptRoll(std::string_view content) {
  return ParseListing(content).lines;
}

bool IsKeptRollContent(std::string_view content) {
  if (!IsValidText(content)) return false;
  bool nameLine = true;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The program never writes a CR inside a line; a reader of listings would end the line there.
    if (line.find('\r') != std::string_view::npos) return false;
    if (nameLine) {
      if (line != kKeptRollName) return false;
      nameLine = false;
      continue;
    }
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    if (Utf8CharacterCount(line.substr(0, comma)) > static_cast<std::size_t>(kOperatorTextCapacity) ||
        Utf8CharacterCount(line.substr(comma + 1)) > static_cast<std::size_t>(kNumberTextCapacity))
      return false;
  }
  // Empty content never enters the loop and is refused here, while a name line alone passes as a
  // roll without lines.
  return !nameLine;
}

KeptRollRead ReadKeptRoll(const std::string& path) {
  const platform::files::ReadResult read = platform::files::ReadRegularFile(path, kKeptRollSizeLimit);
  // A status other than Ok and TooLarge returns the default KeptRollRead, which is Missing without
  // lines.
  switch (read.status) {
    case platform::files::OpenStatus::Ok: break;
    case platform::files::OpenStatus::TooLarge: return {KeptRollStatus::Damaged, {}};
    default: return {};
  }
  if (!IsKeptRollContent(read.content)) return {KeptRollStatus::Damaged, {}};
  return {KeptRollStatus::Read, ParseKeptRoll(read.content)};
}

KeptRollAction ActionAtEnd(const std::vector<TallyLine>& inFile,
                           const std::vector<TallyLine>& atEnd) {
  if (std::equal(inFile.begin(), inFile.end(), atEnd.begin(), atEnd.end(), SameText)) return KeptRollAction::Leave;
  const auto kept = WithoutTrailingClearLines(inFile);
  const auto now = WithoutTrailingClearLines(atEnd);
  if (std::equal(kept.begin(), kept.end(), now.begin(), now.end(), SameText)) return KeptRollAction::Leave;
  // Two rolls of nothing but clear lines were already found equal above, so Remove is given only
  // when the file holds other lines.
  if (now.empty()) return KeptRollAction::Remove;
  const bool fullRoll = atEnd.size() >= static_cast<std::size_t>(kMaxTallyLines);
  // Example: the file holds 1000 lines and the roll its last 999 plus "C". Without the clear line,
  // the 999 match the end of the file's lines, so the file, which still has the oldest line,
  // stays. The size test comes first because kept.end() minus a larger count would point before
  // the span.
  if (fullRoll && now.size() < kept.size() &&
      std::equal(now.begin(), now.end(), kept.end() - static_cast<std::ptrdiff_t>(now.size()), SameText))
    return KeptRollAction::Leave;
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
