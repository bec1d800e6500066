#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The record store: where the setup program keeps its uninstall records, a folder of the prefix
// that only the user may enter (<prefix>/records, mode 0700) and that neither installed
// applications nor distributions write to. One record per application directory, named after a
// digest of the directory's full DOS path in upper case, so that the directory given to
// --uninstall finds it. Every access is relative to the opened folder and never follows a link.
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
// Replaces the record whole (a temporary file, then a rename); the error text when it fails.
std::optional<std::string> WriteStoredRecord(const std::filesystem::path& prefix,
                                             std::string_view directory, std::string_view bytes);
// kOk when it is gone now (also when there was none).
StoreStatus RemoveStoredRecord(const std::filesystem::path& prefix, std::string_view directory);

}  // namespace installer::uninstall
