#include "platform/progman/write_status.h"

#include <cerrno>

namespace platform::progman {

std::string WriteStatus::Describe() const { return file.string() + ": " + error.message(); }

WriteStatus FailedWrite(const std::filesystem::path& file, int systemError) {
  return WriteStatus{file, std::error_code(systemError != 0 ? systemError : EIO, std::generic_category())};
}

WriteStatus ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                                SyncToDisk sync) {
  errno = 0;
  if (WriteFileAtomically(file, bytes, mode, sync)) return {};
  return FailedWrite(file, errno);
}

}  // namespace platform::progman
