#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/tally/tally_roll.h"

// The nine numbered listing files beside the program: a name line, then one
// "operator,number" line per tally line, each ended by CR LF.
namespace calculator {

inline constexpr int kListingNameCapacity = 30;
inline constexpr int kFirstListingSlot = 1;
inline constexpr int kLastListingSlot = 9;
inline constexpr std::string_view kDefaultListingName = "Tabulon listing";

// The first `count` characters of text (UTF-8 sequences are kept whole).
std::string CutText(std::string_view text, int count);

// "Listing." followed by the slot in decimal, as given (Listing.0 is possible).
std::string ListingFileName(int slot);
std::string ListingFilePath(const std::string& programDirectory, int slot);

// The slot that follows a save into slot: one more, and 1 after 9.
int NextListingSlot(int slot);

// A text holding a line break is written up to it, so that it cannot add lines to the file.
std::string FormatListing(std::string_view name, const std::vector<TallyLine>& lines);

// Writes the listing through a temporary file beside path and a rename, so a
// failure leaves any previous file whole. 0 when written, else an errno value.
int WriteListingFile(const std::string& path, std::string_view name,
                     const std::vector<TallyLine>& lines);

struct Listing {
  std::string name;
  std::vector<TallyLine> lines;  // at most kMaxTallyLines, the newest ones
  int droppedLines = 0;          // older lines that did not fit into the roll
};

// The reading rules: the name is the first 30 characters of line 1; every
// later line with a comma gives the text before the first comma cut to 3
// characters and the text after it cut to 15; lines without a comma are
// passed over. Lines end with LF, an optional CR before it is removed.
Listing ParseListing(std::string_view content);

// Reads and parses a listing file; nothing when it cannot be opened or read.
std::optional<Listing> ReadListingFile(const std::string& path);

// The name line of a listing file, cut to 30 characters.
std::optional<std::string> ReadListingName(const std::string& path);

struct ListingEntry {
  int slot = 0;
  std::string name;
};

// The slots 1 to 9 whose files can be opened, in order, with their names.
std::vector<ListingEntry> AvailableListings(const std::string& programDirectory);

}  // namespace calculator
