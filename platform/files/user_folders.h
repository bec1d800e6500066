#pragma once

#include <filesystem>
#include <string_view>

// The user's own folders, found one way for every program: the home folder is $HOME when that is
// an absolute path, else the password database's entry for the user; an XDG base folder is its
// variable when that holds an absolute path (a relative or empty one counts as unset, as the XDG
// base directory rules ask), else its default below the home folder.
namespace platform::files {

// Empty when neither $HOME nor the password database gives an absolute path.
std::filesystem::path HomeFolder();

// $HOME when it is an absolute path, else empty: for a choice that a run without $HOME must make
// on purpose (the installer's prefix), rather than fall back to the account's home.
std::filesystem::path HomeFromEnvironment();

// `value` when it is an absolute path, else `home` / `defaultBelowHome`; empty when `value` is
// not absolute and `home` is empty.
std::filesystem::path XdgBaseFolder(std::string_view value, const std::filesystem::path& home,
                                    std::string_view defaultBelowHome);

// $XDG_DATA_HOME (default ~/.local/share) and $XDG_CONFIG_HOME (default ~/.config) by the rules
// above; empty when there is no home folder to put the default below.
std::filesystem::path XdgDataHome();
std::filesystem::path XdgConfigHome();

}  // namespace platform::files
