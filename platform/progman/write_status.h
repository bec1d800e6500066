#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/progman/host_bridge.h"

// The outcome of writing the files that keep the program groups and their menu entries: every
// write reports which file failed and the system's reason, so that `progman` can say what went
// wrong instead of only that something did.
namespace platform::progman {

struct WriteStatus {
  std::filesystem::path file;  // the file (or folder) that could not be written; empty when all was
  std::error_code error;

  bool ok() const { return !error; }
  // "<file>: <reason>".
  std::string Describe() const;
};

// A failure of `file` with the reason the system gave (errno), or an I/O error when it gave none.
WriteStatus FailedWrite(const std::filesystem::path& file, int systemError);

// WriteFileAtomically, with the reason when it fails.
WriteStatus ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0644,
                                SyncToDisk sync = SyncToDisk::Yes);

// Keeps the first failure: later writes are still made, and the first reason is the one told.
inline void KeepFirstFailure(WriteStatus& status, WriteStatus next) {
  if (status.ok() && !next.ok()) status = std::move(next);
}

}  // namespace platform::progman
