/*
 * Translates host errno values into DOS codes through one switch, consulting the context only
 * where the number alone does not settle the result, and defines the shared last-error variable.
 */
#include "platform/dos/dos_codes.h"

#include <cerrno>

namespace platform::dos {

std::uint16_t LastDosError = 0;

ErrorCode ErrorFromErrno(int err, IoContext context) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY: return kAccessDenied;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kNotEnoughMemory;
    case EROFS: return kWriteProtected;
    case EXDEV: return kNotSameDevice;
    case ETXTBSY:
    case EBUSY:
    // On Linux this equals EAGAIN, so that also becomes a sharing violation.
    case EWOULDBLOCK: return kSharingViolation;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return kDriveNotReady;
    case EINVAL: return kInvalidFunction;
    case ENOSPC:
    // Counts as a write error unless the caller was reading, so the default context gives 30, not
    // 31.
    case EDQUOT: return context == IoContext::Read ? kReadError : kWriteError;
    case EIO:
      if (context == IoContext::Read) return kReadError;
      if (context == IoContext::Write) return kWriteError;
      return kGeneralFailure;
    default: return kGeneralFailure;
  }
}

}  // namespace platform::dos
