// Find-first and find-next: the entries of one directory that match a DOS pattern and the
// attributes asked for, listed once and handed out one at a time.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/machine_internal.h"

namespace platform::dos {

using namespace internal;

namespace {

// The error-code overloads do not throw: an unreadable directory gives an empty list, and an error
// halfway keeps the names read so far. The host's order is arbitrary, so sorting makes the results
// repeatable.
std::vector<std::string> SortedEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string LabelAsName(const std::string& label) {
  // A longer label gets a dot after its eighth character, so it matches like an 8.3 name:
  // "DISTRIBUTIO" becomes "DISTRIBU.TIO".
  if (label.size() <= 8) return label;
  return label.substr(0, 8) + "." + label.substr(8);
}

}  // namespace

// Only narrows the choice; FindFirst still matches each candidate's short name against the
// pattern.
std::vector<std::string> Machine::FindCandidates(const HeldDirectory& dir, const std::string& namePart) const {
  if (HasWildcardChars(namePart)) return SortedEntries(dir.Self());
  return names_.SameFields(dir.Self(), dir.st, namePart);
}

// Collects all matches into `state` at once and FindNext only walks that list, so files made or
// deleted between the calls do not change what is handed out.
Result<FindData> Machine::FindFirst(std::string_view pattern, std::uint8_t attributes, FindState& state) const {
  using R = Result<FindData>;
  state = FindState{};
  std::string full = FullPath(pattern);
  bool endsWithSeparator = !pattern.empty() && (pattern.back() == '\\' || pattern.back() == '/');
  std::size_t cut = full.rfind('\\');
  // A cut at 2 is the backslash of the root and must be kept: C:\*.* searches "C:\", while
  // C:\APPS\*.* searches "C:\APPS".
  std::string dirPart = endsWithSeparator ? full : full.substr(0, cut == 2 ? 3 : cut);
  std::string namePart = endsWithSeparator ? std::string{} : full.substr(cut + 1);
  auto held = LocateDirectory(dirPart);
  if (!held.ok()) return R::Fail(held.error == kFileNotFound ? kPathNotFound : held.error);
  const HeldDirectory& dir = *held.value;
  if (namePart.empty()) return R::Fail(kNoMoreFiles);
  const bool isDriveRoot = dirPart.size() <= 3;
  const char drive = PhysicalDrive(AnsiUpperChar(full[0]));

  // Only the volume bit by itself asks for the label; together with other bits the search lists
  // files.
  if (attributes == kAttrVolume) {
    const DriveConfig* d = Drive(drive);
    if (isDriveRoot && d != nullptr && !d->label.empty()) {
      std::string label = LabelAsName(d->label);
      if (MatchesPattern(namePart, label)) {
        state.matches.push_back(FindData{kAttrVolume, FromHostTime(0), 0, label});
      }
    }
  } else {
    std::vector<std::string> names = FindCandidates(dir, namePart);
    // The directory iterator leaves these two out, and a drive root has none. They go in after the
    // sort and so come first.
    if (!isDriveRoot) names.insert(names.begin(), {".", ".."});
    std::uint8_t allowed = attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
    for (const std::string& n : names) {
      const bool dots = n == "." || n == "..";
      std::string shortName = dots ? n : ShortNameOf(n);
      if (!MatchesPattern(namePart, shortName)) continue;
      struct stat st {};
      // The dots are followed, other names are not, so that a link goes through FollowLink and its
      // target's data replaces its own. An entry that has vanished since the listing is skipped.
      if (::fstatat(dir.fd.get(), n.c_str(), &st, dots ? 0 : AT_SYMLINK_NOFOLLOW) != 0) continue;
      std::string xattrPath = dir.Entry(n);
      // Declared outside the branch because xattrPath may refer to this descriptor, which must
      // stay open until AttributesOf has run.
      UniqueFd target;
      if (S_ISLNK(st.st_mode)) {
        auto followed = FollowLink(dir, n, drive);
        if (!followed.ok()) continue;
        st = followed.value.st;
        target = std::move(followed.value.fd);
        xattrPath = SelfPath(target.get());
      }
      std::uint8_t a = dots ? kAttrDirectory : AttributesOf(n, st, xattrPath);
      // Hidden, system and directory entries appear only when each such bit was asked for: a
      // search with kAttrHidden lists a hidden file but not a hidden directory. Read-only and
      // archive bits exclude nothing.
      if ((a & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~allowed) != 0) continue;
      FindData fd;
      fd.attributes = a;
      fd.stamp = FromHostTime(st.st_mtime);
      fd.size = S_ISDIR(st.st_mode) ? 0 : Clamp32(static_cast<std::uint64_t>(st.st_size));
      fd.name = shortName;
      state.matches.push_back(std::move(fd));
    }
  }
  if (state.matches.empty()) return R::Fail(kNoMoreFiles);
  // The first match is returned here, so FindNext starts at the second.
  state.next = 1;
  return R::Of(state.matches.front());
}

Result<FindData> Machine::FindNext(FindState& state) const {
  // A fresh or exhausted state ends here, and asking again gives the same answer.
  if (state.next >= state.matches.size()) return Result<FindData>::Fail(kNoMoreFiles);
  return Result<FindData>::Of(state.matches[state.next++]);
}

}  // namespace platform::dos
