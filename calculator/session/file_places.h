#pragma once

#include <optional>
#include <string>

// Where the calculator keeps its files. A calculator run from its own folder (the build tree, or
// a copy that the setup program put on the emulated drive C:) keeps its settings file, listing
// files and kept tally roll beside itself and finds its background bitmap and help document
// there. An installed copy, <prefix>/bin/tabulon beside <prefix>/share/tabulon/tabulon.hlp,
// never writes beside itself: the settings file goes to $XDG_CONFIG_HOME/tabulon/, the listing
// files and the kept tally roll to $XDG_DATA_HOME/tabulon/, and the bitmap and help document are
// read from <prefix>/share/tabulon/. Every directory below ends in '/'.
namespace calculator::session {

struct FilePlaces {
  std::string settingsDirectory;  // Tabulon.ini
  std::string dataDirectory;      // Listing.1 to Listing.9 and the kept tally roll
  std::string resourceDirectory;  // sandblst.bmp and tabulon.hlp
  bool installed = false;
  friend bool operator==(const FilePlaces&, const FilePlaces&) = default;
};

// The user's base directories as the environment gives them; empty when not set.
struct UserDirectories {
  std::string home;
  std::string xdgConfigHome;
  std::string xdgDataHome;
};

// $HOME (else the password database), $XDG_CONFIG_HOME and $XDG_DATA_HOME.
UserDirectories UserDirectoriesFromEnvironment();

// "<programDirectory>../share/tabulon/" when that directory holds tabulon.hlp: the program is an
// installed copy. Nothing for a program that runs from its own folder.
std::optional<std::string> InstalledDataDirectory(const std::string& programDirectory);

// Everything in the program's own directory.
FilePlaces PlacesBesideProgram(const std::string& programDirectory);

// The places of a program in programDirectory: beside it, or the user's directories for an
// installed copy. A relative or empty XDG variable counts as unset (XDG base directory rules).
FilePlaces FindFilePlaces(const std::string& programDirectory, const UserDirectories& user);

// Creates the settings and data directories when they are missing (private to the user, as the
// XDG rules ask for new base directories). 0 when both exist afterwards, else an errno value.
int MakeFilePlaces(const FilePlaces& places);
// Like mkdir -p, with every new directory private to the user. 0 when the directory exists
// afterwards, else the errno value of the step that failed.
int MakePrivateDirectories(const std::string& directory);

// Moves a file that could not be read out of the way, so that a new one can take its name without
// the old content being lost: to "<path>.damaged", or "<path>.damaged.2" and so on when that name
// is taken. An earlier copy is never replaced.
struct KeptAside {
  int status = 0;      // 0 when moved, else an errno value (the file is then where it was)
  std::string path;    // where the file went
};
KeptAside KeepDamagedFile(const std::string& path);

}  // namespace calculator::session
