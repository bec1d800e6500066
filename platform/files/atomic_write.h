#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

// Replacing a host file in one step: the new content is written to a fresh temporary file beside
// the target and renamed over it, so a reader, a crash or a full disk never leaves a half-written
// file under the target's name. The temporary is created exclusively (a link or file already at
// its name makes the attempt pick another name, never followed), and removed when anything fails.
namespace platform::files {

enum class SyncToDisk { Yes, No };

// 0 once `target` holds `bytes` with the permission bits `mode`, else the errno value of the step
// that failed (the target is then as it was). With SyncToDisk::Yes the content reaches the disk
// before the rename; files that can be made again at any time may skip that.
int WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode,
                        SyncToDisk sync = SyncToDisk::Yes);

// The mode a new file gets under the process's umask (0666 less the mask).
mode_t NewFileMode();

}  // namespace platform::files
