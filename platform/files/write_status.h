#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

// The outcome of writing (or removing) one file: the file that could not be written and the
// system's reason, so that every caller up the chain can say what went wrong instead of only
// that something did. A reason the error code cannot carry on its own (how much room a full
// drive has left) travels beside it.
namespace platform::files {

struct [[nodiscard]] WriteStatus {
  enum class Step { Write, Remove };

  std::filesystem::path file;  // the file or folder that could not be written; empty when all was
  std::error_code error;
  Step step = Step::Write;
  // Replaces the error's own message when set ("disk full (N bytes free on drive C:)").
  std::string reason{};

  bool ok() const { return !error; }
  // The reason alone: `reason` when set, else the error's message.
  std::string Reason() const { return reason.empty() ? error.message() : reason; }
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

}  // namespace platform::files
