/*
 * Converts tally lines to the text of a listing file and back, and finds which slots hold a
 * readable file. Writing passes the result of FormatListing to an atomic write; reading fetches
 * the whole file within a size limit and hands it to ParseListing, which has no failure result.
 * ReadListingName reads just the head of a file, so AvailableListings can name the slots without
 * parsing their lines.
 */
#include "calculator/tally/listing_file.h"

#include <algorithm>

#include "platform/text/utf8_text.h"

#include "platform/files/atomic_write.h"
#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace calculator {
namespace {

// A listing holds at most a thousand short tally lines; a file far larger is not a listing.
constexpr std::size_t kMaxListingFileBytes = 1 << 20;


// The text up to its first line break: a name or number never spans lines of the file.
std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::string CutText(std::string_view text, int count) {
  // A negative count would become a huge size_t, so it is raised to 0 before the conversion.
  return platform::text::CutUtf8Characters(text, static_cast<std::size_t>(std::max(count, 0)));
}

std::string ListingFileName(int slot) { return "Listing." + std::to_string(slot); }

std::string ListingFilePath(const std::string& programDirectory, int slot) {
  // The name is appended directly, so the directory must end with its separator: "data/" and slot
  // 3 give "data/Listing.3".
  return programDirectory + ListingFileName(slot);
}

int NextListingSlot(int slot) {
  ++slot;
  return slot > kLastListingSlot ? kFirstListingSlot : slot;
}

std::string FormatListing(std::string_view name, const std::vector<TallyLine>& lines) {
  std::string text = CutText(FirstLine(name), kListingNameCapacity);
  text += "\r\n";
  for (const TallyLine& line : lines) {
    text += FirstLine(line.OperatorText);
    text += ',';
    text += FirstLine(line.NumberText);
    text += "\r\n";
  }
  return text;
}

int WriteListingFile(const std::string& path, std::string_view name,
                     const std::vector<TallyLine>& lines) {
  return platform::files::WriteFileAtomically(path, FormatListing(name, lines), platform::files::NewFileMode());
}

Listing ParseListing(std::string_view content) {
  Listing listing;
  std::vector<TallyLine> lines;
  bool firstLine = true;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    // The last line may lack its LF. Then end is npos, substr takes the rest, and remove_prefix
    // empties content, which ends the loop.
    std::string_view line = WithoutCarriageReturn(content.substr(0, end));
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (firstLine) {
      listing.name = CutText(line, kListingNameCapacity);
      firstLine = false;
      continue;
    }
    // Only the first comma splits the line, so a number keeps its own commas: "+,1,234.00" gives
    // "+" and "1,234.00".
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    TallyLine tallyLine;
    tallyLine.OperatorText = CutText(line.substr(0, comma), kOperatorTextCapacity);
    tallyLine.NumberText = CutText(line.substr(comma + 1), kNumberTextCapacity);
    lines.push_back(std::move(tallyLine));
  }
  if (lines.size() > static_cast<std::size_t>(kMaxTallyLines)) {
    // With 1003 lines, droppedLines becomes 3 and the first three are erased. The count is taken
    // before the erase, which changes the size it comes from.
    listing.droppedLines = static_cast<int>(lines.size()) - kMaxTallyLines;
    lines.erase(lines.begin(), lines.begin() + listing.droppedLines);
  }
  listing.lines = std::move(lines);
  return listing;
}

std::optional<Listing> ReadListingFile(const std::string& path) {
  platform::files::ReadResult read = platform::files::ReadRegularFile(path, kMaxListingFileBytes);
  if (read.status != platform::files::OpenStatus::Ok) return std::nullopt;
  // A file that was read always gives a Listing, even an empty file, whose name and lines are then
  // empty.
  return ParseListing(read.content);
}

std::optional<std::string> ReadListingName(const std::string& path) {
  platform::files::RegularFile file(path, kMaxListingFileBytes);
  if (!file.ok()) return std::nullopt;
  // The name is the first line; only as much is read as a name line can hold.
  char head[256];
  // Thirty UTF-8 characters take at most 120 bytes, so the buffer also has room for the line end.
  // The state is tested after this call because a read error can only show then.
  std::string first(head, file.Read(head, sizeof head));
  if (!file.good()) return std::nullopt;
  // The view refers to the temporary string made by substr, which lives until the end of this
  // statement; CutText has to make its copy within it.
  return CutText(WithoutCarriageReturn(first.substr(0, first.find('\n'))), kListingNameCapacity);
}

std::vector<ListingEntry> AvailableListings(const std::string& programDirectory) {
  std::vector<ListingEntry> entries;
  for (int slot = kFirstListingSlot; slot <= kLastListingSlot; ++slot) {
    // The test asks whether a name could be read, not whether it has text, so a file with an empty
    // first line is listed too.
    if (auto name = ReadListingName(ListingFilePath(programDirectory, slot)))
      entries.push_back({slot, std::move(*name)});
  }
  return entries;
}

}  // namespace calculator
