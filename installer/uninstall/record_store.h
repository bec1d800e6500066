#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/unique_fd.h"

// The record store: where the setup program keeps its uninstall records, a folder of the prefix
// that only the user may enter (<prefix>/records, mode 0700) and that neither installed
// applications nor distributions write to. One record per application directory, named after a
// digest of the directory's full DOS path in upper case, so that the directory given to
// --uninstall finds it, and beside it the journal of what an installation added since the record
// was last written (uninstall_record.h). Every access is relative to the opened folder and never
// follows a link.
namespace installer::uninstall {

std::filesystem::path RecordStoreDirectory(const std::filesystem::path& prefix);
// The file name of the record for an application directory (a full DOS path).
std::string StoredRecordName(std::string_view directory);

enum class StoreStatus { kOk, kMissing, kFailed };

struct StoreRead {
  StoreStatus status = StoreStatus::kMissing;
  std::string bytes;
  std::string error;  // with kFailed
};

StoreRead ReadStoredRecord(const std::filesystem::path& prefix, std::string_view directory);
// Replaces the record whole (a temporary file, then a rename) and then drops the journal, whose
// entries the new record holds; the error text when it fails.
std::optional<std::string> WriteStoredRecord(const std::filesystem::path& prefix,
                                             std::string_view directory, std::string_view bytes);
// The record and its journal; kOk when they are gone now (also when there were none).
StoreStatus RemoveStoredRecord(const std::filesystem::path& prefix, std::string_view directory);

std::string StoredJournalName(std::string_view directory);
// kMissing when there is no journal.
StoreRead ReadStoredJournal(const std::filesystem::path& prefix, std::string_view directory);

// The journal of an installation in progress, open for appending from Open to Close (or the end
// of the object). Writing the record drops the file: close it first.
class JournalWriter {
 public:
  JournalWriter() = default;
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Opens or creates the journal of `directory`, a new one with its header line; the error text
  // when that fails, or when the journal there is of another version (the record is then
  // written whole instead).
  std::optional<std::string> Open(const std::filesystem::path& prefix, std::string_view directory);
  bool IsOpen() const { return file_.valid(); }
  // One write of whole lines; false when it was not written whole.
  bool Append(std::string_view lines);
  void Close();

 private:
  platform::files::UniqueFd file_;
};

}  // namespace installer::uninstall
