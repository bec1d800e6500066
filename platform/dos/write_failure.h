#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/dos_codes.h"
#include "platform/files/write_status.h"

// A DOS write that failed, told as the shared write status: the errno value that stands for the
// DOS code, and the drive's own reason where the code alone would mislead. A drive whose free
// space runs out (its configured figure, or the file system's) reads "disk full (N bytes free on
// drive C:)", a write-protected one "drive C: is read-only".
namespace platform::dos {

class Machine;

// The errno value a DOS code stands for (EIO for a code without a closer one).
int ErrnoFromError(ErrorCode code);

// Why writing `bytesNeeded` bytes at `dosPath` failed with `code`. A write error with less room
// left than that, or with almost none, is a full drive.
platform::files::WriteStatus DosWriteFailure(const Machine& machine, std::string_view dosPath, ErrorCode code,
                                             std::uint32_t bytesNeeded = 0);

}  // namespace platform::dos
