#pragma once

#include "platform/progman/desktop_export.h"

namespace platform::progman {

// Writes the images of icon files and PNG images as PNG images of the icon theme, with no
// display library: a bitmap image is decoded (icon_bitmap.h) and encoded anew, a PNG image is
// written as it is once it proves whole (png_file.h). Images that cannot be read are left out.
class PngIconThemeWriter final : public IconThemeWriter {
 public:
  bool Write(const std::filesystem::path& iconFile, const std::string& name,
             const std::filesystem::path& themeRoot) override;
};

}  // namespace platform::progman
