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

// The texts of the exported files.
std::string DesktopEntryText(const ProgramItem& item);
std::string DirectoryEntryText(const std::string& groupName);
std::string MenuFileText(const std::string& menuId, const std::vector<std::string>& desktopIds);

// The file-name stem shared by a group's exported files, from its group file's name.
std::string ExportStem(const std::filesystem::path& groupFile);

// Writes the files of one group and removes the .desktop files of items it no longer has.
bool ExportGroup(const ProgramGroup& group, const std::filesystem::path& groupFile, const XdgDirectories& xdg);

// Removes the files ExportGroup wrote for the group of that group file.
bool RemoveGroupExport(const std::filesystem::path& groupFile, const XdgDirectories& xdg);

// Lower-case letters, digits and single hyphens: the part of a file name made from a name.
std::string FileNameSlug(std::string_view name);

// The text as UTF-8: kept when it already is, else read as Windows ANSI; control
// characters become spaces.
std::string ToUtf8(std::string_view text);

}  // namespace platform::progman
