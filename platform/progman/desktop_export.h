#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/progman/group_file.h"

// Turns program groups into entries of the desktop's applications menu: per group a
// .directory file and a menu file under applications-merged, per item a .desktop file.
namespace platform::progman {

struct XdgDirectories {
  std::filesystem::path dataHome;    // .desktop files and .directory files go below it
  std::filesystem::path configHome;  // the menu files go below it
};

// XDG_DATA_HOME and XDG_CONFIG_HOME when they hold absolute paths, else the defaults below
// $HOME; nothing without either.
std::optional<XdgDirectories> XdgDirectoriesFromEnvironment();

// A DOS command line as a host program and its arguments. Absolute DOS paths, the program
// and arguments alike, become host paths; a program "X.EXE" that does not exist while "X"
// does is taken as "X".
struct HostCommand {
  std::string program;
  std::vector<std::string> arguments;
};
HostCommand HostCommandOf(std::string_view dosCommandLine);

// True when the command line's first word names a document rather than a program: a file
// with an extension other than .EXE, .COM, .BAT and .PIF. A word without an extension is a
// program, as DOS would look for it.
bool NamesDocument(std::string_view dosCommandLine);

// The program that opens a document with the desktop's handler for its type.
inline constexpr std::string_view kDocumentOpener = "xdg-open";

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

// The icon writer of the program, installed at its start (programs that read images have
// one); ProgmanService uses it unless given another. Nothing by default.
void InstallIconThemeWriter(IconThemeWriter* writer);
IconThemeWriter* InstalledIconThemeWriter();

// The host file of an item's icon: its icon file when that is an icon file (.ICO) or PNG,
// else the icon file (.ICO) of the same name beside the program it names (the item's icon
// file, else the program of its command line). Nothing when there is no such regular file.
std::optional<std::filesystem::path> IconSourceOf(const ProgramItem& item);

// The categories of every exported item.
inline constexpr std::string_view kItemCategories = "Utility;";

// The texts of the exported files. `iconName` is the item's name in the icon theme, when
// it has an icon there.
std::string DesktopEntryText(const ProgramItem& item, const std::string& groupName,
                             const std::optional<std::string>& iconName = std::nullopt);
std::string DirectoryEntryText(const std::string& groupName);
std::string MenuFileText(const std::string& menuId, const std::vector<std::string>& desktopIds);

// The file-name stem shared by a group's exported files: "varnholt-", an identifier of the
// prefix (made from the group file's directory, the prefix's Windows directory), "-" and the
// group file's name. Two prefixes with groups of the same name never share a file name.
std::string ExportStem(const std::filesystem::path& groupFile);

// Writes the files of one group, with the items' icons when `icons` is given, and removes the
// .desktop files and icons of items it no longer has; the files of other groups and other
// prefixes stay.
bool ExportGroup(const ProgramGroup& group, const std::filesystem::path& groupFile, const XdgDirectories& xdg,
                 IconThemeWriter* icons = nullptr);

// Removes the files ExportGroup wrote for the group of that group file.
bool RemoveGroupExport(const std::filesystem::path& groupFile, const XdgDirectories& xdg);

// Lower-case letters, digits and single hyphens: the part of a file name made from a name.
std::string FileNameSlug(std::string_view name);

// The text as UTF-8: kept when it already is, else read as Windows ANSI; control
// characters become spaces.
std::string ToUtf8(std::string_view text);

}  // namespace platform::progman
