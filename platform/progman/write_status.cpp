/*
 * Words a failed write or removal as text and builds a failed status from a system error number; 0
 * becomes EIO, since it would read as success.
 */
#include "platform/progman/write_status.h"

#include <cerrno>

namespace platform::progman {

std::string WriteStatus::Describe() const {
  return std::string(step == Step::Remove ? "cannot remove " : "cannot write ") + file.string() +
         ": " + error.message();
}

WriteStatus WriteFailure(const std::filesystem::path& file, int systemError) {
  return WriteStatus{
      file, std::error_code(systemError != 0 ? systemError : EIO, std::generic_category())};
}

}  // namespace platform::progman
