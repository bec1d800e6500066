/*
 * Builds the message for a failed write or removal, and the status for a failed write.
 */
#include "platform/files/write_status.h"

#include <cerrno>

namespace platform::files {

std::string WriteStatus::Describe() const {
  return std::string(step == Step::Remove ? "cannot remove " : "cannot write ") + file.string() + ": " + Reason();
}

WriteStatus WriteFailure(const std::filesystem::path& file, int systemError) {
  // An error code of 0 would make ok() true, so EIO takes its place.
  return WriteStatus{file, std::error_code(systemError != 0 ? systemError : EIO, std::generic_category()),
                     WriteStatus::Step::Write, {}};
}

}  // namespace platform::files
