/*
 * Writes an uninstall record as text, reads it back, and folds a journal of single entries into a
 * record. Both forms are lines of tab-separated fields under a title line that carries the format
 * version, and both readers go through ReadHeader and ParseEntry. A record ends in one CRC-32 over
 * everything before its last line and is accepted or refused as a whole. A journal line carries a
 * CRC-32 of its own, so a journal that breaks off still yields the entries before the break. Paths
 * are compared through AnsiUpper when entries are merged.
 */
#include "installer/uninstall/uninstall_record.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <charconv>

#include "platform/dos/dos_names.h"
#include "platform/text/percent_escape.h"

namespace installer::uninstall {
namespace {

constexpr std::string_view kRecordTitle = "VARNHOLT UNINSTALL RECORD ";
constexpr std::string_view kJournalTitle = "VARNHOLT UNINSTALL JOURNAL ";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNone = "-";

std::string Escaped(std::string_view text) {
  return platform::text::PercentEscaped(text, platform::text::HexDigits::Lower);
}

// A record line never holds a raw control byte: the writer escapes them all.
std::optional<std::string> Unescaped(std::string_view text) {
  return platform::text::PercentUnescaped(text, platform::text::RawControlBytes::Refused);
}

std::string IniFlags(const IniChange& change) {
  std::string flags;
  if (change.sectionCreated) flags += 'S';
  if (change.fileCreated) flags += 'F';
  return flags;
}

// The "=" keeps a value that is present but empty ("=") apart from one that is absent ("-"). A
// value that is itself "-" still starts with "=", so it cannot be taken for an absent one.
std::string OptionalField(const std::optional<std::string>& value) {
  return value ? "=" + Escaped(*value) : "-";
}

// The outer optional is empty when the field is malformed, the inner one when the field says that
// there is no value. The field must come in as written: it is unescaped here, and a second pass
// would turn the literal text "%41" into "A".
std::optional<std::optional<std::string>> ParseOptional(std::string_view field) {
  if (field == kNone) return std::optional<std::string>{};
  if (field.empty() || field.front() != '=') return std::nullopt;
  std::optional<std::string> text = Unescaped(field.substr(1));
  if (!text) return std::nullopt;
  return std::optional<std::string>{std::move(*text)};
}

// There is at least one field even for an empty line, so callers may read fields[0] unchecked.
// Empty fields are kept: "a", tab, tab, "b" gives three. The views point into the caller's bytes
// and must not outlive them.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// Only lower-case digits pass, so a digest has a single spelling.
bool IsSha256(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The whole text has to be the number. A sign, a space, a "0x" prefix or trailing characters are
// refused, and so is a value that does not fit 32 bits. Leading zeros pass, which the zero-padded
// checksums need.
std::optional<std::uint32_t> ParseNumber(std::string_view text, int base) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string HeaderLine(std::string_view title) {
  return std::string(title) + std::to_string(static_cast<int>(kCurrentRecordVersion)) + std::string(kLineEnd);
}

// The defaults describe a failure, so an early "return {}" in ReadHeader means kBadHeader.
struct HeaderRead {
  RecordError error = RecordError::kBadHeader;
  RecordVersion version = kCurrentRecordVersion;
};

// The version that a first line names: every version up to the current one is known.
HeaderRead ReadHeader(std::string_view line, std::string_view title) {
  if (!line.starts_with(title)) return {};
  const std::string_view number = line.substr(title.size());
  // A leading zero is refused, which rules out version 0 and second spellings such as "01".
  if (number.empty() || number.front() == '0' || number.find_first_not_of("0123456789") != std::string_view::npos)
    return {};
  const std::optional<std::uint32_t> version = ParseNumber(number, 10);
  // The text is known to be all digits here, so ParseNumber can fail only on overflow. A number
  // such as 99999999999 therefore counts as a later version, not as a bad header.
  if (!version || *version > static_cast<std::uint32_t>(kCurrentRecordVersion))
    return {RecordError::kLaterVersion, kCurrentRecordVersion};
  return {RecordError::kOk, static_cast<RecordVersion>(*version)};
}

// The tab is left out while the line is still empty, so the first field must not be empty; here it
// is the kind word. Later empty fields keep their place: PENDING, A.TXT and no flag end in a tab,
// which SplitTabs reads back as an empty third field.
std::string Fields(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += '\t';
    line += field;
  }
  return line;
}

std::string Line(std::initializer_list<std::string> fields) {
  return Fields(fields) + std::string(kLineEnd);
}

// Always eight digits, since the readers refuse any other length: 0x1f becomes "0000001f". The
// ninth byte of the buffer is for the terminating null that snprintf writes.
std::string HexCrc(std::string_view bytes) {
  const std::uint32_t sum = Crc32(bytes);
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(sum));
  return std::string(crc, 8);
}

// The entry has no line end, because a journal line puts its checksum after it and takes that
// checksum over the entry alone.
std::string FileEntry(const InstalledFile& file) {
  std::string flags;
  if (file.shared) flags += 'S';
  if (file.replaced) flags += 'R';
  return Fields({"FILE", Escaped(file.path), std::to_string(file.size), file.sha256, flags});
}

std::string PendingEntry(const PendingFile& file) {
  return Fields({"PENDING", Escaped(file.path), file.replaced ? "R" : ""});
}

// The size decides for both fields: without one, "-" is written for the digest too, whatever
// sha256 holds. The reader accepts the two only as a pair.
std::string BackupEntry(const FileBackup& backup) {
  return Fields({"BACKUP", Escaped(backup.backup), Escaped(backup.original),
                 backup.size ? std::to_string(*backup.size) : std::string(kNone),
                 backup.size ? backup.sha256 : std::string(kNone)});
}

std::string ItemEntry(const GroupItemRecord& item) {
  return Fields({"ITEM", Escaped(item.name), OptionalField(item.commandLine)});
}

// The backup's size and digest, both given or, from version 2 on, both "-".
bool ReadBackupContent(RecordVersion version, std::string_view size, std::string_view sha256, FileBackup& backup) {
  // The size stays unset here, so content that was not recorded remains distinct from a recorded
  // size of 0.
  if (version != RecordVersion::k1 && size == kNone && sha256 == kNone) return true;
  backup.size = ParseNumber(size, 10);
  backup.sha256 = sha256;
  return backup.size && IsSha256(sha256);
}

// The fields after the kind, unescaped.
std::optional<FileBackup> ReadBackup(RecordVersion version, const std::vector<std::string>& text) {
  const std::size_t n = text.size();
  switch (version) {
    case RecordVersion::k1:
      // Version 1 may leave the content out by ending the line after the two paths. Version 2 has
      // all four fields and marks unrecorded content with "-" instead.
      if (n != 2 && n != 4) return std::nullopt;
      break;
    case RecordVersion::k2:
      if (n != 4) return std::nullopt;
      break;
  }
  if (text[0].empty() || text[1].empty()) return std::nullopt;
  FileBackup backup{text[0], text[1], std::nullopt, {}};
  if (n == 4 && !ReadBackupContent(version, text[2], text[3], backup)) return std::nullopt;
  return backup;
}

// The fields with the kind: `raw` as written, `text` after the kind, unescaped.
std::optional<GroupItemRecord> ReadItem(RecordVersion version, const std::vector<std::string_view>& raw,
                                        const std::vector<std::string>& text) {
  const std::size_t n = text.size();
  if (n == 0 || text[0].empty()) return std::nullopt;
  GroupItemRecord item{text[0], std::nullopt};
  switch (version) {
    case RecordVersion::k1:
      if (n > 2) return std::nullopt;
      // Version 1 holds the command line as plain text and leaves the field out when there is
      // none, so a leading "=" belongs to the value here.
      if (n == 2) item.commandLine = text[1];
      return item;
    case RecordVersion::k2: {
      if (n != 2) return std::nullopt;
      // raw still has the kind in front, so raw[2] is the same field as text[1], but not yet
      // unescaped, as ParseOptional needs it.
      auto commandLine = ParseOptional(raw[2]);
      if (!commandLine) return std::nullopt;
      item.commandLine = std::move(*commandLine);
      return item;
    }
  }
  return std::nullopt;
}

// Reads one entry of a record of that version into the record; false when the line is not a
// well-formed entry.
bool ParseEntry(RecordVersion version, const std::vector<std::string_view>& f, UninstallRecord& record,
                bool& directorySeen) {
  // Each field is unescaped before the kind is looked at, so one bad escape refuses the line
  // whatever its kind. text[i] is the field f[i + 1].
  std::vector<std::string> text;
  for (std::size_t i = 1; i < f.size(); ++i) {
    std::optional<std::string> field = Unescaped(f[i]);
    if (!field) return false;
    text.push_back(std::move(*field));
  }
  const std::string_view kind = f[0];
  const std::size_t n = text.size();
  if (kind == "APPLICATION" && n == 1) {
    record.application = text[0];
  } else if (kind == "DIRECTORY" && n == 1 && !directorySeen && !text[0].empty()) {
    record.directory = text[0];
    // A second DIRECTORY line no longer matches its branch and ends in the final else, which
    // refuses it.
    directorySeen = true;
  } else if (kind == "CREATED" && n == 1 && !text[0].empty()) {
    record.createdDirectories.push_back(text[0]);
  } else if (kind == "FILE" && n == 4 && !text[0].empty()) {
    InstalledFile file;
    file.path = text[0];
    std::optional<std::uint32_t> size = ParseNumber(text[1], 10);
    if (!size || !IsSha256(text[2])) return false;
    file.size = *size;
    file.sha256 = text[2];
    // An empty field means neither flag. An unknown letter refuses the line, so that a mark this
    // code does not understand is not silently dropped.
    for (const char flag : text[3]) {
      if (flag == 'S')
        file.shared = true;
      else if (flag == 'R')
        file.replaced = true;
      else
        return false;
    }
    record.files.push_back(std::move(file));
  } else if (kind == "PENDING" && n == 2 && !text[0].empty() && (text[1].empty() || text[1] == "R")) {
    record.pending.push_back({text[0], text[1] == "R"});
  } else if (kind == "BACKUP") {
    std::optional<FileBackup> backup = ReadBackup(version, text);
    if (!backup) return false;
    record.backups.push_back(std::move(*backup));
  } else if (kind == "INI" && n == 6 && !text[0].empty() && !text[1].empty() && !text[2].empty()) {
    // The fields are file, section, key, written, previous and flags. With "=1", "-" and "S" for
    // the last three, the installation wrote "1", there was no value before, and it created the
    // section.
    IniChange change{text[0], text[1], text[2], {}, {}, false, false};
    // These two are taken from f, not text, because ParseOptional does the unescaping; f[4] and
    // f[5] match text[3] and text[4].
    auto written = ParseOptional(f[4]);
    auto previous = ParseOptional(f[5]);
    if (!written || !previous) return false;
    change.written = std::move(*written);
    change.previous = std::move(*previous);
    for (const char flag : text[5]) {
      if (flag == 'S') change.sectionCreated = true;
      else if (flag == 'F') change.fileCreated = true;
      else return false;
    }
    record.iniChanges.push_back(std::move(change));
  } else if (kind == "GROUP" && n == 2 && !record.group && !text[0].empty() &&
             (text[1] == "NEW" || text[1] == "EXISTING")) {
    // Only one group is accepted, and an ITEM line is valid only after it, since items are stored
    // inside the group.
    record.group = GroupRecord{text[0], text[1] == "EXISTING", {}};
  } else if (kind == "ITEM" && record.group) {
    std::optional<GroupItemRecord> item = ReadItem(version, f, text);
    if (!item) return false;
    record.group->items.push_back(std::move(*item));
  } else {
    // An unknown kind, a wrong number of fields or an empty required field ends here and is an
    // error, not something to skip.
    return false;
  }
  return true;
}

}  // namespace

// The common reflected CRC-32, as used by zlib and PNG: "123456789" gives cbf43926 and empty input
// gives 0. The table is built once, on the first call. Changing the polynomial, the start value or
// the final inversion would make existing records and journals unreadable.
std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // Shifts out the eight bits of n, lowest first, and applies the polynomial whenever the bit
      // shifted out is 1.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string SerializeRecord(const UninstallRecord& record) {
  std::string text = HeaderLine(kRecordTitle);
  text += Line({"APPLICATION", Escaped(record.application)});
  text += Line({"DIRECTORY", Escaped(record.directory)});
  for (const std::string& dir : record.createdDirectories) text += Line({"CREATED", Escaped(dir)});
  for (const InstalledFile& file : record.files) text += FileEntry(file) + std::string(kLineEnd);
  for (const PendingFile& file : record.pending) text += PendingEntry(file) + std::string(kLineEnd);
  for (const FileBackup& backup : record.backups) text += BackupEntry(backup) + std::string(kLineEnd);
  for (const IniChange& change : record.iniChanges) {
    text += Line({"INI", Escaped(change.file), Escaped(change.section), Escaped(change.key),
                  OptionalField(change.written), OptionalField(change.previous),
                  IniFlags(change)});
  }
  if (record.group) {
    // GROUP has to be written before its items, as ParseEntry refuses an ITEM without a group.
    text += Line(
        {"GROUP", Escaped(record.group->name), record.group->existedBefore ? "EXISTING" : "NEW"});
    for (const GroupItemRecord& item : record.group->items) text += ItemEntry(item) + std::string(kLineEnd);
  }
  // The checksum is computed before the END line is appended, so it covers the title and every
  // entry with their line ends, but not the END line.
  text += Line({"END", HexCrc(text)});
  return text;
}

ParseOutcome ParseRecord(std::string_view bytes, UninstallRecord& record) {
  record = UninstallRecord{};
  if (bytes.size() > kMaxRecordBytes) return {RecordError::kTooLarge, 0};
  std::size_t pos = 0;
  std::size_t lineNumber = 0;
  bool directorySeen = false;
  RecordVersion version = kCurrentRecordVersion;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    const std::size_t lf = bytes.find('\n', pos);
    // The last line needs its line feed too, so a text cut inside the END line is reported as cut
    // short, not as a bad checksum.
    if (lf == std::string_view::npos) return {RecordError::kMissingEnd, 0};
    std::string_view line = bytes.substr(pos, lf - pos);
    // Lines that end in a bare line feed are read as well. The checksum still runs over the bytes
    // as they stand, so converting the line ends of a finished record makes it fail.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = lf + 1;
    ++lineNumber;
    if (lineNumber == 1) {
      const HeaderRead header = ReadHeader(line, kRecordTitle);
      if (header.error != RecordError::kOk) return {header.error, 1};
      version = header.version;
      continue;
    }
    const std::vector<std::string_view> fields = SplitTabs(line);
    if (fields[0] == "END") {
      // END must be the very last line; bytes after it would not be covered by the checksum.
      if (fields.size() != 2 || pos != bytes.size()) return {RecordError::kBadLine, lineNumber};
      const std::optional<std::uint32_t> sum =
          fields[1].size() == 8 ? ParseNumber(fields[1], 16) : std::nullopt;
      if (!sum || *sum != Crc32(bytes.substr(0, start)))
        return {RecordError::kBadChecksum, lineNumber};
      // Checked only once the checksum has matched, so a damaged DIRECTORY line is reported as
      // damage and not as a missing directory.
      if (!directorySeen) return {RecordError::kMissingDirectory, 0};
      return {};
    }
    if (!ParseEntry(version, fields, record, directorySeen)) return {RecordError::kBadLine, lineNumber};
  }
  // Reached when the bytes run out before an END line. Empty input has no title line either and
  // counts as a bad header.
  return {lineNumber == 0 ? RecordError::kBadHeader : RecordError::kMissingEnd, 0};
}

std::unordered_set<std::string> KnownFilePaths(const UninstallRecord& record) {
  std::unordered_set<std::string> known;
  for (const InstalledFile& file : record.files) known.insert(platform::dos::AnsiUpper(file.path));
  return known;
}

// Adds the file or takes the place of an earlier entry for the same path. known must hold the
// upper-cased path of each file in the record, as KnownFilePaths builds it; a path missing from it
// would be entered twice. It spares a search through the files for each new path.
void AddInstalledFile(UninstallRecord& record, InstalledFile file,
                      std::unordered_set<std::string>& known) {
  std::string key = platform::dos::AnsiUpper(file.path);
  if (known.count(key) != 0) {
    auto same = [&](const InstalledFile& f) { return platform::dos::AnsiUpper(f.path) == key; };
    auto found = std::find_if(record.files.begin(), record.files.end(), same);
    if (found != record.files.end()) {
      // The first entry knows whether a file was there before the installation. When the same path
      // is installed again, the file in the way may be the installation's own, so the new flag is
      // dropped while the new size, digest and shared flag are taken.
      file.replaced = found->replaced;
      record.files.erase(found);
    }
  }
  // The file is now installed, so it is no longer pending.
  std::erase_if(record.pending, [&](const PendingFile& p) { return platform::dos::AnsiUpper(p.path) == key; });
  known.insert(std::move(key));
  record.files.push_back(std::move(file));
}

// Does nothing when the path is already installed or pending, so a full entry is never doubled by
// a weaker one, and the first pending entry keeps its replaced flag.
void AddPendingFile(UninstallRecord& record, PendingFile file) {
  const std::string key = platform::dos::AnsiUpper(file.path);
  auto same = [&](const auto& f) { return platform::dos::AnsiUpper(f.path) == key; };
  if (std::any_of(record.files.begin(), record.files.end(), same) ||
      std::any_of(record.pending.begin(), record.pending.end(), same))
    return;
  record.pending.push_back(std::move(file));
}

// The first entry for a backup path wins, with the content it recorded. The key is the backup's
// own path, so two backups of one original are both kept.
void AddBackup(UninstallRecord& record, FileBackup backup) {
  const std::string key = platform::dos::AnsiUpper(backup.backup);
  for (const FileBackup& b : record.backups) {
    if (platform::dos::AnsiUpper(b.backup) == key) return;
  }
  record.backups.push_back(std::move(backup));
}

std::string JournalHeader() { return HeaderLine(kJournalTitle); }

std::string JournalLine(const InstalledFile& file) {
  const std::string entry = FileEntry(file);
  return entry + '\t' + HexCrc(entry) + std::string(kLineEnd);
}

std::string JournalLine(const PendingFile& file) {
  const std::string entry = PendingEntry(file);
  return entry + '\t' + HexCrc(entry) + std::string(kLineEnd);
}

std::string JournalLine(const FileBackup& backup) {
  const std::string entry = BackupEntry(backup);
  return entry + '\t' + HexCrc(entry) + std::string(kLineEnd);
}

// Adds the entries in order and stops at the first line it cannot accept. What was folded before
// that line stays in the record, and the outcome is marked as not complete.
JournalOutcome FoldJournal(std::string_view bytes, UninstallRecord& record) {
  JournalOutcome outcome;
  auto stop = [&outcome] {
    outcome.complete = false;
    return outcome;
  };
  std::unordered_set<std::string> known = KnownFilePaths(record);
  std::size_t pos = 0;
  bool headerSeen = false;
  RecordVersion version = kCurrentRecordVersion;
  while (pos < bytes.size()) {
    const std::size_t lf = bytes.find('\n', pos);
    if (lf == std::string_view::npos) return stop();
    std::string_view line = bytes.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = lf + 1;
    if (!headerSeen) {
      const HeaderRead header = ReadHeader(line, kJournalTitle);
      if (header.error != RecordError::kOk) return stop();
      version = header.version;
      headerSeen = true;
      continue;
    }
    // The checksum follows the last tab, and the entry before it may itself end in a tab: a
    // PENDING entry without a flag has two tabs before its checksum.
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string_view::npos) return stop();
    const std::string_view entry = line.substr(0, tab);
    const std::string_view crc = line.substr(tab + 1);
    const std::optional<std::uint32_t> sum = crc.size() == 8 ? ParseNumber(crc, 16) : std::nullopt;
    if (!sum || *sum != Crc32(entry)) return stop();
    const std::vector<std::string_view> fields = SplitTabs(entry);
    // These are the kinds that JournalLine writes. ParseEntry would also accept others, such as
    // DIRECTORY, so they are refused here even when their checksum matches.
    if (fields[0] != "FILE" && fields[0] != "BACKUP" && fields[0] != "PENDING") return stop();
    // The entry is parsed into an empty record of its own and then passed to the Add functions.
    // Parsed straight into the caller's record, it would be appended without the check for paths
    // that are already there.
    UninstallRecord one;
    bool directorySeen = false;
    if (!ParseEntry(version, fields, one, directorySeen)) return stop();
    for (InstalledFile& file : one.files) AddInstalledFile(record, std::move(file), known);
    for (PendingFile& file : one.pending) AddPendingFile(record, std::move(file));
    for (FileBackup& backup : one.backups) AddBackup(record, std::move(backup));
    ++outcome.entries;
  }
  return outcome;
}

// Each text is a clause about the record, with "it" as its subject. Only kBadLine makes use of the
// line number.
std::string DescribeError(const ParseOutcome& outcome) {
  switch (outcome.error) {
    case RecordError::kOk: return "no error";
    case RecordError::kTooLarge: return "it is too large";
    case RecordError::kBadHeader: return "it is not an uninstall record";
    case RecordError::kLaterVersion: return "it was written by a later version of the setup program";
    case RecordError::kBadLine:
      return "line " + std::to_string(outcome.line) + " is not understood";
    case RecordError::kBadChecksum: return "its checksum does not match its content";
    case RecordError::kMissingEnd: return "it is cut short";
    case RecordError::kMissingDirectory: return "it names no application directory";
  }
  return "it is damaged";
}

}  // namespace installer::uninstall
