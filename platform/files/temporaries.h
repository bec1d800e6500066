#pragma once

#include <filesystem>
#include <string_view>

// Temporary files and work folders of a running program: the half-written file beside a file
// being replaced, a copied library, a folder where pieces are joined. Each is marked as this
// program's (an extended attribute with the program's name and process id) and kept in a list
// while it exists, so that
//   - SIGINT, SIGTERM and SIGHUP remove every listed one before the program ends, and
//   - a later run of the same program that works in the same folder removes the ones that a run
//     killed outright left behind: same program, a process that no longer exists.
// An entry that is not marked, or whose process still runs, is never touched.
namespace platform::files {

// From now on SIGINT, SIGTERM and SIGHUP remove the listed temporaries and then end the program
// by that signal. Call it once, early in main.
void CleanUpTemporariesOnSignals();

// Marks an existing temporary file or folder and lists it.
void AddTemporary(const std::filesystem::path& path);
// The same for a temporary held open: the mark goes on the descriptor, not through the path.
void AddTemporary(const std::filesystem::path& path, int fd);
// Takes it off the list and removes its mark: it is about to become a real file, or to go.
void DropTemporary(const std::filesystem::path& path);
// The same, the mark removed at `entry`: another path to the same entry (through a held
// directory), and only when `path` was listed.
void DropTemporary(const std::filesystem::path& path, const std::filesystem::path& entry);
// Takes it off the list only: the entry has gone.
void ForgetTemporary(const std::filesystem::path& path);

// Removes, once per folder and run, the marked leftovers of dead runs of this program among
// the folder's entries whose names begin with `namePrefix`. The folder is opened once; each
// entry is checked and removed relative to it, never through a link.
void RemoveLeftovers(const std::filesystem::path& folder, std::string_view namePrefix);
// The same in a folder already held open; `folderName` tells the folders apart for the
// once-per-run rule.
void RemoveLeftovers(int folder, const std::filesystem::path& folderName, std::string_view namePrefix);

}  // namespace platform::files
