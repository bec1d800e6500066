#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/progman/ansi_text.h"
#include "platform/progman/desktop_entry.h"
#include "platform/progman/group_file.h"
#include "platform/progman/host_command.h"
#include "platform/progman/write_status.h"

// Turns program groups into entries of the desktop's applications menu: per group a
// .directory file and a menu file under applications-merged, per item a .desktop file (their
// texts come from desktop_entry.h), and the items' icons in the user's icon theme.
namespace platform::progman {

struct XdgDirectories {
  std::filesystem::path dataHome;    // .desktop files and .directory files go below it
  std::filesystem::path configHome;  // the menu files go below it
};

// XDG_DATA_HOME and XDG_CONFIG_HOME when they hold absolute paths, else the defaults below the
// home folder ($HOME when absolute, else the password database's); nothing without any.
std::optional<XdgDirectories> XdgDirectoriesFromEnvironment();

// Puts an item's icon into the user's icon theme. Reading images is an adapter's work.
class IconThemeWriter {
 public:
  virtual ~IconThemeWriter() = default;
  // Writes the images of an icon file (.ICO) or PNG file as "<name>.png" into
  // <themeRoot>/<size>x<size>/apps, one per square size it holds. False when it holds none
  // that can be read.
  virtual bool Write(const std::filesystem::path& iconFile, const std::string& name,
                     const std::filesystem::path& themeRoot) = 0;
};

// The file-name stem shared by a group's exported files: "varnholt-", an identifier of the
// prefix (made from the group file's directory, the prefix's Windows directory), "-" and the
// group file's name. Two prefixes with groups of the same name never share a file name.
std::string ExportStem(const std::filesystem::path& groupFile);

// Writes the files of one group, with the items' icons when `icons` is given, and removes the
// .desktop files and icons of items it no longer has; the files of other groups and other
// prefixes stay. The items' DOS paths are those of `machine`. Every file is tried; the first that
// could not be written is reported.
WriteStatus ExportGroup(const platform::dos::Machine& machine, const ProgramGroup& group,
                        const std::filesystem::path& groupFile, const XdgDirectories& xdg,
                        IconThemeWriter* icons = nullptr);

// Removes the files ExportGroup wrote for the group of that group file; the first that could
// not be removed is reported.
WriteStatus RemoveGroupExport(const std::filesystem::path& groupFile, const XdgDirectories& xdg);

// Lower-case letters, digits and single hyphens: the part of a file name made from a name.
std::string FileNameSlug(std::string_view name);

}  // namespace platform::progman
