#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The uninstall record: what one installation changed, so that it can be taken back. The
// setup program keeps it in the prefix's private record store (record_store.h), one record per
// application directory, rewrites it whole after the steps that change directories, INI files
// and groups, and journals installed files and backups in between (see below). Earlier
// installations left it in the application directory as UNINSTAL.DAT; such a record is still
// read, but trusted less (record_checks.h). Paths are full DOS paths as the installer used them.
//
// The file is text, one entry per line (CR LF), fields separated by TAB; a field's '%', TAB,
// CR, LF and other control bytes are written as %XX. The first line names the format and its
// version, the last one holds the CRC-32 of everything before it, so a record that was cut
// short or edited by hand is known as damaged. Version 2, the one written:
//   VARNHOLT UNINSTALL RECORD 2
//   APPLICATION <TAB> name
//   DIRECTORY <TAB> application directory
//   CREATED <TAB> directory                    (a directory the installation made)
//   FILE <TAB> path <TAB> size <TAB> SHA-256 in hex <TAB> flags   (S shared, R replaced a file)
//   PENDING <TAB> path <TAB> flags             (a file whose installation began and was not
//                                              noted as done; R a file of that name was there)
//   BACKUP <TAB> backup <TAB> original <TAB> size <TAB> SHA-256 of the backup
//                                              (both "-" when the content is not known)
//   INI <TAB> file <TAB> section <TAB> key <TAB> written <TAB> previous <TAB> flags
//                                              (a value "=text", or "-" for none; flags S the
//                                              section was new, F the file was new)
//   GROUP <TAB> name <TAB> NEW or EXISTING
//   ITEM <TAB> name <TAB> command line         (an item of the group above, as it was added:
//                                              "=text", or "-" when it is not known)
//   END <TAB> CRC-32 in hex
// Every entry of a version has a fixed number of fields. Version 1 left the fields that came
// later off the end instead: BACKUP <TAB> backup <TAB> original, ITEM <TAB> name. Such records
// are read as they are; a record is rewritten in the current version.
// Parsing checks the form only; whether the paths may be touched is the uninstaller's call.
namespace installer::uninstall {

inline constexpr std::string_view kRecordName = "UNINSTAL.DAT";

// The versions of the record and its journal, as their first line names them. A new field makes
// a new version: the writer writes it, and each entry reader takes the fields of every version.
enum class RecordVersion { k1 = 1, k2 = 2 };
inline constexpr RecordVersion kCurrentRecordVersion = RecordVersion::k2;
// Larger files are not taken for records.
inline constexpr std::size_t kMaxRecordBytes = 4u << 20;

struct InstalledFile {
  std::string path;
  std::uint32_t size = 0;
  std::string sha256;     // 64 lower-case hex digits
  bool shared = false;    // installed by the shared-file action: other programs may use it
  bool replaced = false;  // a file of that name was there before the installation
};

// A file the installation was about to put in place: noted before its name appears, so that a
// run killed meanwhile still leaves the file known.
struct PendingFile {
  std::string path;
  bool replaced = false;  // a file of that name was there before
};

struct FileBackup {
  std::string backup;
  std::string original;
  // The backup's content when it was made; records of earlier versions lack it, and their
  // backups are then never put back.
  std::optional<std::uint32_t> size;
  std::string sha256;
};

struct IniChange {
  std::string file;  // as the script named it: a bare name lives in the Windows directory
  std::string section;
  std::string key;
  std::optional<std::string> written;   // nothing: the installation deleted the key
  std::optional<std::string> previous;  // nothing: there was no such key
  bool sectionCreated = false;
  bool fileCreated = false;
};

struct GroupItemRecord {
  std::string name;
  // The command line the item was added with; nothing in records of earlier versions.
  std::optional<std::string> commandLine;
  bool operator==(const GroupItemRecord&) const = default;
};

struct GroupRecord {
  std::string name;
  bool existedBefore = false;
  std::vector<GroupItemRecord> items;
};

struct UninstallRecord {
  std::string application;
  std::string directory;
  std::vector<std::string> createdDirectories;  // in the order they were made
  std::vector<InstalledFile> files;
  std::vector<PendingFile> pending;  // begun, not noted as installed (none of them in `files`)
  std::vector<FileBackup> backups;
  std::vector<IniChange> iniChanges;
  std::optional<GroupRecord> group;
};

enum class RecordError {
  kOk,
  kTooLarge,
  kBadHeader,
  kLaterVersion,
  kBadLine,
  kBadChecksum,
  kMissingEnd,
  kMissingDirectory
};

struct ParseOutcome {
  RecordError error = RecordError::kOk;
  std::size_t line = 0;  // 1-based line of a kBadLine
  bool ok() const { return error == RecordError::kOk; }
};

std::string SerializeRecord(const UninstallRecord& record);
ParseOutcome ParseRecord(std::string_view bytes, UninstallRecord& record);
// A short English description of a parse failure.
std::string DescribeError(const ParseOutcome& outcome);

std::uint32_t Crc32(std::string_view bytes);

// Adds an installed file to the record. A file installed again replaces its entry, keeping
// whether the first installation replaced one; a pending entry of that path goes. `known` holds the upper-cased paths of the
// record's files and is kept current.
void AddInstalledFile(UninstallRecord& record, InstalledFile file,
                      std::unordered_set<std::string>& known);
std::unordered_set<std::string> KnownFilePaths(const UninstallRecord& record);
// Adds a pending file unless the path is listed already, as pending or installed.
void AddPendingFile(UninstallRecord& record, PendingFile file);
// Adds a backup unless one of that name is listed already.
void AddBackup(UninstallRecord& record, FileBackup backup);

// The journal: between two saves of the record, the installation appends each installed file
// and backup to a journal beside the record, one line each, so that a file costs one short write
// instead of a rewrite of the whole record. A run that is cut off leaves its journal behind; it
// is read with the record and folded into it. The first line names the format and the version of
// its entries; every other line is a FILE, BACKUP or PENDING entry as in a record of that
// version, then a TAB and the CRC-32 of the entry in hex:
//   VARNHOLT UNINSTALL JOURNAL 2
//   FILE <TAB> path <TAB> size <TAB> SHA-256 <TAB> flags <TAB> CRC-32
//   BACKUP <TAB> backup <TAB> original <TAB> size <TAB> SHA-256 <TAB> CRC-32
//   PENDING <TAB> path <TAB> flags <TAB> CRC-32
// The journal's lines are added to the file as they come: only a journal that starts with the
// current header may be added to.
std::string JournalHeader();
std::string JournalLine(const InstalledFile& file);
std::string JournalLine(const PendingFile& file);
std::string JournalLine(const FileBackup& backup);

struct JournalOutcome {
  std::size_t entries = 0;  // entries folded in
  bool complete = true;     // false when reading stopped at a damaged or cut line
};
// Folds a journal's entries into the record, in order, as the installation added them. Reading
// stops at the first line that is not a whole entry with a matching checksum (the last line of a
// run cut off while writing it, or damage): what comes after it is not trusted.
JournalOutcome FoldJournal(std::string_view bytes, UninstallRecord& record);

}  // namespace installer::uninstall
