#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One line of a script's [FILES] section: nine fields that name a file of the distribution, say
// where it goes, how it lies on the disks and what happens when a file of its name is already
// there. The installer, the author's check and the disk builder all read the line here.
//
// The fields keep the text the script gives them, so that a line written back changes only what
// its writer changes. Destination, storage and action are read through one table each (below);
// reading and writing both use that table, so a new letter is one row there plus the behaviour
// it asks for, and every switch over the enum without a default is named by the compiler.
namespace installer {

// Field 4, by its first character in either case.
enum class FileDestination { Application, Windows, System };
// Field 8, as a whole in either case; any text the table does not know is a plain copy.
enum class FileStorage { Plain, Compressed, Split, SplitCompressed };
// Field 9, by its first character in either case: what to do when a file of the installed name
// exists; any character the table does not know replaces it always.
enum class FileAction { Always, BackUp, Ask, Newer, Shared, OnlyIfPresent };

// A code as the script writes it and what it means. A row without a description is read but not
// offered in messages (the first row of a meaning is the one written).
template <typename Meaning>
struct FieldCode {
  std::string_view code;
  Meaning meaning;
  std::string_view description;
};

inline constexpr std::array<FieldCode<FileDestination>, 3> kFileDestinations = {{
    {"A", FileDestination::Application, "application directory"},
    {"W", FileDestination::Windows, "Windows directory"},
    {"S", FileDestination::System, "system directory"},
}};

inline constexpr std::array<FieldCode<FileStorage>, 5> kFileStorages = {{
    {"C", FileStorage::Compressed, "compressed"},
    {"S", FileStorage::Split, "split"},
    {"SC", FileStorage::SplitCompressed, "both"},
    {"-", FileStorage::Plain, "plain"},
    {"P", FileStorage::Plain, ""},
}};

inline constexpr std::array<FieldCode<FileAction>, 6> kFileActions = {{
    {"A", FileAction::Always, "always"},
    {"B", FileAction::BackUp, "back up"},
    {"C", FileAction::Ask, "ask"},
    {"N", FileAction::Newer, "newer"},
    {"S", FileAction::Shared, "shared"},
    {"X", FileAction::OnlyIfPresent, "only when present"},
}};

// The meaning of a field's text; nothing when the table does not know it.
std::optional<FileDestination> ReadDestination(std::string_view text);
std::optional<FileStorage> ReadStorage(std::string_view text);
std::optional<FileAction> ReadAction(std::string_view text);

// The code written for a meaning.
std::string_view CodeOf(FileDestination destination);
std::string_view CodeOf(FileStorage storage);
std::string_view CodeOf(FileAction action);

// The codes a field offers, for messages: "A, W or S", or with their descriptions
// "A (application directory), W (Windows directory) or S (system directory)".
enum class ChoiceWording { Codes, CodesAndDescriptions };
std::string DestinationChoices(ChoiceWording wording);
std::string StorageChoices(ChoiceWording wording);
std::string ActionChoices(ChoiceWording wording);

inline constexpr int kFilesLineFieldCount = 9;

struct FilesLine {
  std::string file;         // 1: the name in the source directory (and line's subdirectory): the
                            //    plain file, the compressed file or the first piece of a split one
  std::string bytes;        // 2: the installed size
  std::string stagedBytes;  // 3: bytes that lie on the destination drive while the file is staged
  std::string destination;  // 4: A, W or S (kFileDestinations)
  std::string component;    // 5: component number
  std::string disk;         // 6: the key in [DISKS] of the label asked for when the file is missing
  std::string directory;    // 7: the key in [DIRECTORIES] of the subdirectory; a number 0 means none
  std::string storage;      // 8: kFileStorages
  std::string action;       // 9: kFileActions

  std::optional<FileDestination> Destination() const { return ReadDestination(destination); }
  FileStorage Storage() const { return ReadStorage(storage).value_or(FileStorage::Plain); }
  FileAction Action() const { return ReadAction(action).value_or(FileAction::Always); }
  // The component, below 0 counted as 0 and above 31 as 31.
  int Component() const;
  // Whether field 7 names a subdirectory (its number is not 0).
  bool HasDirectory() const;
  // Fields 2 and 3 as numbers; TextToLong's 0 for text that is no number.
  std::int32_t Bytes() const;
  std::int32_t StagedBytes() const;

  bool operator==(const FilesLine&) const = default;
};

bool IsSplit(FileStorage storage);
bool IsCompressed(FileStorage storage);

// The line of a value with exactly nine fields (SplitFields); nothing otherwise.
std::optional<FilesLine> ParseFilesLine(std::string_view value);
// The value that reads back as `line`: fields separated by one space, quoted where they hold
// separators, quotes doubled. Nothing when a field cannot be written so (an empty field).
std::optional<std::string> FormatFilesLine(const FilesLine& line);

}  // namespace installer
