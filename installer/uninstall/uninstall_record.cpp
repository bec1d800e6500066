#include "installer/uninstall/uninstall_record.h"

#include <array>
#include <charconv>

#include "platform/text/percent_escape.h"

namespace installer::uninstall {
namespace {

constexpr std::string_view kHeader = "VARNHOLT UNINSTALL RECORD 1";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kHex[] = "0123456789abcdef";

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '%') {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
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

std::string OptionalField(const std::optional<std::string>& value) {
  return value ? "=" + Escaped(*value) : "-";
}

std::optional<std::optional<std::string>> ParseOptional(std::string_view field) {
  if (field == "-") return std::optional<std::string>{};
  if (field.empty() || field.front() != '=') return std::nullopt;
  std::optional<std::string> text = Unescaped(field.substr(1));
  if (!text) return std::nullopt;
  return std::optional<std::string>{std::move(*text)};
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

bool IsSha256(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::uint32_t> ParseNumber(std::string_view text, int base) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Line(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += '\t';
    line += field;
  }
  return line + std::string(kLineEnd);
}

// Reads one entry into the record; false when the line is not a well-formed entry.
bool ParseEntry(const std::vector<std::string_view>& f, UninstallRecord& record,
                bool& directorySeen) {
  std::vector<std::string> text;
  for (std::size_t i = 1; i < f.size(); ++i) {
    // INI values and their absence are read by ParseOptional instead.
    if (f[0] == "INI" && (i == 4 || i == 5)) {
      text.emplace_back();
      continue;
    }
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
    for (const char flag : text[3]) {
      if (flag == 'S')
        file.shared = true;
      else if (flag == 'R')
        file.replaced = true;
      else
        return false;
    }
    record.files.push_back(std::move(file));
  } else if (kind == "BACKUP" && (n == 2 || n == 4) && !text[0].empty() && !text[1].empty()) {
    FileBackup backup{text[0], text[1], std::nullopt, {}};
    if (n == 4) {
      backup.size = ParseNumber(text[2], 10);
      if (!backup.size || !IsSha256(text[3])) return false;
      backup.sha256 = text[3];
    }
    record.backups.push_back(std::move(backup));
  } else if (kind == "INI" && n == 6 && !text[0].empty() && !text[1].empty() && !text[2].empty()) {
    IniChange change{text[0], text[1], text[2], {}, {}, false, false};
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
    record.group = GroupRecord{text[0], text[1] == "EXISTING", {}};
  } else if (kind == "ITEM" && (n == 1 || n == 2) && record.group && !text[0].empty()) {
    GroupItemRecord item{text[0], std::nullopt};
    if (n == 2) item.commandLine = text[1];
    record.group->items.push_back(std::move(item));
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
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
  std::string text = std::string(kHeader) + std::string(kLineEnd);
  text += Line({"APPLICATION", Escaped(record.application)});
  text += Line({"DIRECTORY", Escaped(record.directory)});
  for (const std::string& dir : record.createdDirectories) text += Line({"CREATED", Escaped(dir)});
  for (const InstalledFile& file : record.files) {
    std::string flags;
    if (file.shared) flags += 'S';
    if (file.replaced) flags += 'R';
    text += Line({"FILE", Escaped(file.path), std::to_string(file.size), file.sha256, flags});
  }
  for (const FileBackup& backup : record.backups) {
    if (backup.size) {
      text += Line({"BACKUP", Escaped(backup.backup), Escaped(backup.original),
                    std::to_string(*backup.size), backup.sha256});
    } else {
      text += Line({"BACKUP", Escaped(backup.backup), Escaped(backup.original)});
    }
  }
  for (const IniChange& change : record.iniChanges) {
    text += Line({"INI", Escaped(change.file), Escaped(change.section), Escaped(change.key),
                  OptionalField(change.written), OptionalField(change.previous),
                  IniFlags(change)});
  }
  if (record.group) {
    text += Line(
        {"GROUP", Escaped(record.group->name), record.group->existedBefore ? "EXISTING" : "NEW"});
    for (const GroupItemRecord& item : record.group->items) {
      if (item.commandLine)
        text += Line({"ITEM", Escaped(item.name), Escaped(*item.commandLine)});
      else
        text += Line({"ITEM", Escaped(item.name)});
    }
  }
  char crc[9];
  const std::uint32_t sum = Crc32(text);
  for (int i = 0; i < 8; ++i) crc[i] = kHex[(sum >> (28 - 4 * i)) & 15];
  crc[8] = '\0';
  text += Line({"END", crc});
  return text;
}

ParseOutcome ParseRecord(std::string_view bytes, UninstallRecord& record) {
  record = UninstallRecord{};
  if (bytes.size() > kMaxRecordBytes) return {RecordError::kTooLarge, 0};
  std::size_t pos = 0;
  std::size_t lineNumber = 0;
  bool directorySeen = false;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    const std::size_t lf = bytes.find('\n', pos);
    if (lf == std::string_view::npos) return {RecordError::kMissingEnd, 0};
    std::string_view line = bytes.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = lf + 1;
    ++lineNumber;
    if (lineNumber == 1) {
      if (line != kHeader) return {RecordError::kBadHeader, 1};
      continue;
    }
    const std::vector<std::string_view> fields = SplitTabs(line);
    if (fields[0] == "END") {
      if (fields.size() != 2 || pos != bytes.size()) return {RecordError::kBadLine, lineNumber};
      const std::optional<std::uint32_t> sum =
          fields[1].size() == 8 ? ParseNumber(fields[1], 16) : std::nullopt;
      if (!sum || *sum != Crc32(bytes.substr(0, start)))
        return {RecordError::kBadChecksum, lineNumber};
      if (!directorySeen) return {RecordError::kMissingDirectory, 0};
      return {};
    }
    if (!ParseEntry(fields, record, directorySeen)) return {RecordError::kBadLine, lineNumber};
  }
  return {lineNumber == 0 ? RecordError::kBadHeader : RecordError::kMissingEnd, 0};
}

std::string DescribeError(const ParseOutcome& outcome) {
  switch (outcome.error) {
    case RecordError::kOk: return "no error";
    case RecordError::kTooLarge: return "it is too large";
    case RecordError::kBadHeader: return "it is not an uninstall record";
    case RecordError::kBadLine:
      return "line " + std::to_string(outcome.line) + " is not understood";
    case RecordError::kBadChecksum: return "its checksum does not match its content";
    case RecordError::kMissingEnd: return "it is cut short";
    case RecordError::kMissingDirectory: return "it names no application directory";
  }
  return "it is damaged";
}

}  // namespace installer::uninstall
