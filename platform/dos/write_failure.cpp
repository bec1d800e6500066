/*
 * Turns a failed DOS write into the shared write status. The DOS code is first mapped to an errno
 * value for a general status; the state of the drive may then replace its error and reason, a
 * read-only drive being tested before a full one.
 */
#include "platform/dos/write_failure.h"

#include <cerrno>
#include <string>

#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"

namespace platform::dos {

int ErrnoFromError(ErrorCode code) {
  switch (code) {
    case kFileNotFound:
    case kPathNotFound: return ENOENT;
    case kTooManyOpenFiles: return EMFILE;
    case kAccessDenied:
    case kNetworkAccessDenied: return EACCES;
    case kInvalidHandle: return EBADF;
    case kNotEnoughMemory: return ENOMEM;
    case kInvalidFunction:
    case kInvalidAccessCode: return EINVAL;
    case kInvalidDrive:
    case kDriveNotReady: return ENODEV;
    case kNotSameDevice: return EXDEV;
    case kWriteProtected: return EROFS;
    case kSharingViolation: return EBUSY;
    default: return EIO;
  }
}

platform::files::WriteStatus DosWriteFailure(const Machine& machine, std::string_view dosPath, ErrorCode code,
                                             std::uint32_t bytesNeeded) {
  platform::files::WriteStatus status = platform::files::WriteFailure(std::string(dosPath), ErrnoFromError(code));
  const std::string full = machine.FullPath(dosPath);
  // Without a full path the current drive is taken to be the one written to.
  const char letter = full.empty() ? machine.CurrentDrive() : AnsiUpperChar(full[0]);
  const DriveConfig* drive = machine.Drive(letter);
  // The drive's setting outranks the code: kAccessDenied on a read-only drive is reported as
  // EROFS, not EACCES.
  if (code == kWriteProtected || (drive != nullptr && drive->readOnly)) {
    status.error = std::error_code(EROFS, std::generic_category());
    status.reason = std::string("drive ") + letter + ": is read-only";
    return status;
  }
  // Writes go out in larger pieces than what is left: a write error with this little room is a
  // full drive.
  constexpr std::uint32_t kNearlyFull = 64 * 1024;
  const std::optional<std::uint32_t> free = machine.BytesFree(letter);
  // With bytesNeeded at 0 the first comparison cannot hold, leaving the write-error rule: 40000
  // bytes free is a full drive for kWriteError but not for kAccessDenied.
  if (free && (*free < bytesNeeded || (code == kWriteError && *free < kNearlyFull))) {
    status.error = std::error_code(ENOSPC, std::generic_category());
    status.reason = "disk full (" + std::to_string(*free) + " bytes free on drive " + letter + ":)";
  }
  return status;
}

}  // namespace platform::dos
