#pragma once

#include <filesystem>
#include <string>
#include <system_error>

// The outcome of writing one of the files that keep the program groups and their menu entries:
// the file that could not be written and the system's reason, so that `progman` can say what went
// wrong instead of only that something did.
namespace platform::progman {

struct WriteStatus {
  enum class Step { Write, Remove };

  std::filesystem::path file;  // the file or folder that could not be written; empty when all was
  std::error_code error;
  Step step = Step::Write;

  bool ok() const { return !error; }
  // "cannot write <file>: <reason>" ("cannot remove" for a removal).
  std::string Describe() const;
};

// A failure of `file` with an errno value; an I/O error when the system gave none.
WriteStatus WriteFailure(const std::filesystem::path& file, int systemError);

// Keeps the first failure: the writes after it are still made, and the first reason is the one
// told.
inline void KeepFirstFailure(WriteStatus& status, WriteStatus next) {
  if (status.ok() && !next.ok()) status = std::move(next);
}

}  // namespace platform::progman
