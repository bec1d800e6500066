#pragma once

#include <filesystem>

#include "platform/bitmap/bitmap_decoder.h"
#include "platform/files/regular_file.h"

// A bitmap file read from the host and decoded. Only a regular file is read (a FIFO or device
// under the picture's name would block or never end), and only what the picture can use: the
// header first, then the colour table and at most one image's rows, so a huge file that is no
// bitmap is never read whole.
namespace platform::bitmap {

struct FileReadResult {
  platform::files::OpenStatus open = platform::files::OpenStatus::Failed;  // the decode is set only when Ok
  bool readFailed = false;                             // a read failed; the decode has what came before
  DecodeResult decoded;
};

FileReadResult ReadBitmapFile(const std::filesystem::path& path, const HeaderRules& rules);

}  // namespace platform::bitmap
