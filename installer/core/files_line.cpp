/*
 * Reads and writes the nine-field values of a script's [FILES] section. Small table helpers serve
 * all three coded fields: one looks up a code's meaning, one a meaning's code, and one lists the
 * choices for messages, so the three uses agree on the letters. ParseFilesLine checks just the
 * number of fields and keeps their text; an unknown code shows up later, when a Read function or
 * an accessor of FilesLine looks at it. FormatFilesLine goes the other way and tests its result by
 * splitting it again.
 */
#include "installer/core/files_line.h"

#include <algorithm>

#include "installer/core/script_fields.h"
#include "platform/dos/dos_names.h"

namespace installer {
namespace {

// The comparison is exact, so callers fold the text to upper case first. No row has an empty code,
// so an empty field finds nothing.
template <typename Meaning, std::size_t N>
std::optional<Meaning> Find(const std::array<FieldCode<Meaning>, N>& table, std::string_view code) {
  for (const FieldCode<Meaning>& row : table) {
    if (row.code == code) return row.meaning;
  }
  return std::nullopt;
}

template <typename Meaning, std::size_t N>
std::string_view Code(const std::array<FieldCode<Meaning>, N>& table, Meaning meaning) {
  // The first match wins: Plain is written "-", because that row stands before "P".
  for (const FieldCode<Meaning>& row : table) {
    if (row.meaning == meaning) return row.code;
  }
  return {};
}

// A field read by its first character.
std::string FirstUpper(std::string_view text) {
  return text.empty() ? std::string() : std::string(1, platform::dos::AnsiUpperChar(text.front()));
}

template <typename Meaning, std::size_t N>
std::string Choices(const std::array<FieldCode<Meaning>, N>& table, ChoiceWording wording) {
  std::vector<std::string> offered;
  for (const FieldCode<Meaning>& row : table) {
    if (row.description.empty()) continue;
    std::string choice(row.code);
    if (wording == ChoiceWording::CodesAndDescriptions) choice += " (" + std::string(row.description) + ")";
    offered.push_back(std::move(choice));
  }
  std::string text;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    // For the storages, "P" was skipped above, so four choices remain and the text becomes "C, S,
    // SC or -".
    if (i > 0) text += i + 1 == offered.size() ? " or " : ", ";
    text += offered[i];
  }
  return text;
}

// One field as SplitFields reads it back: quoted where it holds separators.
std::string FieldText(const std::string& field) {
  std::string text;
  bool quote = field.empty();
  for (char c : field) {
    // Without the cast, bytes from 128 up would be negative where char is signed and would count
    // as separators.
    if (static_cast<unsigned char>(c) <= 32) quote = true;
    text += c;
    if (c == '"') text += '"';
  }
  return quote ? "\"" + text + "\"" : text;
}

constexpr int kLastComponent = 31;

}  // namespace

std::optional<FileDestination> ReadDestination(std::string_view text) {
  return Find(kFileDestinations, FirstUpper(text));
}
std::optional<FileStorage> ReadStorage(std::string_view text) {
  // The whole text must match: "sc" is found, while "split" is not.
  return Find(kFileStorages, platform::dos::AnsiUpper(text));
}
std::optional<FileAction> ReadAction(std::string_view text) { return Find(kFileActions, FirstUpper(text)); }

std::string_view CodeOf(FileDestination destination) { return Code(kFileDestinations, destination); }
std::string_view CodeOf(FileStorage storage) { return Code(kFileStorages, storage); }
std::string_view CodeOf(FileAction action) { return Code(kFileActions, action); }

std::string DestinationChoices(ChoiceWording wording) { return Choices(kFileDestinations, wording); }
std::string StorageChoices(ChoiceWording wording) { return Choices(kFileStorages, wording); }
std::string ActionChoices(ChoiceWording wording) { return Choices(kFileActions, wording); }

bool IsSplit(FileStorage storage) {
  switch (storage) {
    case FileStorage::Split:
    case FileStorage::SplitCompressed: return true;
    case FileStorage::Plain:
    case FileStorage::Compressed: return false;
  }
  return false;
}

bool IsCompressed(FileStorage storage) {
  switch (storage) {
    case FileStorage::Compressed:
    case FileStorage::SplitCompressed: return true;
    case FileStorage::Plain:
    case FileStorage::Split: return false;
  }
  return false;
}

int FilesLine::Component() const { return std::clamp<std::int32_t>(TextToLong(component), 0, kLastComponent); }
bool FilesLine::HasDirectory() const { return TextToLong(directory) != 0; }
std::int32_t FilesLine::Bytes() const { return TextToLong(bytes); }
std::int32_t FilesLine::StagedBytes() const { return TextToLong(stagedBytes); }

std::optional<FilesLine> ParseFilesLine(std::string_view value) {
  std::optional<FieldList> f = SplitFields(value);
  if (!f || f->size() != kFilesLineFieldCount) return std::nullopt;
  FieldList& fields = *f;
  // This order must match the members of FilesLine and the list in FormatFilesLine.
  return FilesLine{std::move(fields[0]), std::move(fields[1]), std::move(fields[2]),
                   std::move(fields[3]), std::move(fields[4]), std::move(fields[5]),
                   std::move(fields[6]), std::move(fields[7]), std::move(fields[8])};
}

std::optional<std::string> FormatFilesLine(const FilesLine& line) {
  const FieldList fields = {line.file,      line.bytes, line.stagedBytes, line.destination, line.component,
                            line.disk,      line.directory, line.storage, line.action};
  std::string value;
  for (std::size_t i = 0; i < fields.size(); ++i) value += (i ? " " : "") + FieldText(fields[i]);
  // An empty field is written as two quotes, which SplitFields reads as one literal quote, so the
  // comparison fails and the caller gets nothing instead of a changed line.
  if (SplitFields(value) != fields) return std::nullopt;
  return value;
}

}  // namespace installer
