#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/progman/group_file.h"

// The texts of the files that put a group into the desktop's applications menu: a desktop
// entry per item, a directory entry and a menu file per group. Names become UTF-8 and are
// escaped by the desktop entry and XML rules; an item's DOS paths become host paths of `machine`.
namespace platform::dos {
class Machine;
}

namespace platform::progman {

// The categories of every exported item.
inline constexpr std::string_view kItemCategories = "Utility;";

// `iconName` is the item's name in the icon theme, when it has an icon there.
std::string DesktopEntryText(const platform::dos::Machine& machine, const ProgramItem& item,
                             const std::string& groupName,
                             const std::optional<std::string>& iconName = std::nullopt);
std::string DirectoryEntryText(const std::string& groupName);
std::string MenuFileText(const std::string& menuId, const std::vector<std::string>& desktopIds);

}  // namespace platform::progman
