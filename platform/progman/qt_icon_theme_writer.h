#pragma once

#include "platform/progman/desktop_export.h"

namespace platform::progman {

// Reads icon files and PNG images with Qt's image readers and writes them as PNG images.
// Works without a display.
class QtIconThemeWriter final : public IconThemeWriter {
 public:
  bool Write(const std::filesystem::path& iconFile, const std::string& name,
             const std::filesystem::path& themeRoot) override;
};

}  // namespace platform::progman
