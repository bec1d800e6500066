/*
 * Keeps a group's files in the XDG directories in step with the group. All of them share a stem
 * computed from the group file's path, and that stem is the only record of ownership: ExportGroup
 * uses it to find leftovers of dropped items, RemoveGroupExport to find everything. ExportGroup
 * first makes the folders, then writes items with their icons, clears leftovers, and ends with the
 * directory entry and the menu.
 */
#include "platform/progman/desktop_export.h"

#include <cctype>
#include <cstdint>
#include <set>

#include "platform/files/user_folders.h"
#include "platform/progman/host_bridge.h"

namespace platform::progman {

namespace {

// Part of every exported file name. After a change here, files exported earlier are no longer
// found for clearing or removal.
constexpr std::string_view kIdPrefix = "varnholt-";

std::filesystem::path ApplicationsFolder(const XdgDirectories& xdg) { return xdg.dataHome / "applications"; }
std::filesystem::path DirectoriesFolder(const XdgDirectories& xdg) { return xdg.dataHome / "desktop-directories"; }
std::filesystem::path MenusFolder(const XdgDirectories& xdg) { return xdg.configHome / "menus" / "applications-merged"; }
std::filesystem::path IconTheme(const XdgDirectories& xdg) { return xdg.dataHome / "icons" / "hicolor"; }

// Files in the directories <themeRoot>/<size>/apps.
std::vector<std::filesystem::path> IconThemeFiles(const std::filesystem::path& themeRoot) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator size(themeRoot, ec), end; !ec && size != end; size.increment(ec)) {
    // A separate error code for the inner loop: a size directory without "apps" is passed over
    // without ending the outer walk. A missing theme root gives an empty list, not an exception.
    std::error_code inner;
    const std::filesystem::path apps = size->path() / "apps";
    for (std::filesystem::directory_iterator it(apps, inner), stop; !inner && it != stop; it.increment(inner)) {
      files.push_back(it->path());
    }
  }
  return files;
}

// The item files of the group with that stem, its .desktop files and theme icons, other than
// those named in `keep`. Only files of this prefix's group carry its stem: other groups and
// prefixes keep theirs.
std::vector<std::filesystem::path> ItemFilesOtherThan(const std::string& stem, const XdgDirectories& xdg,
                                                      const std::set<std::string>& keep) {
  // The closing hyphen keeps the stem of a group "app" from matching files of a group "app2". It
  // works because ExportStem lets no hyphen into the group's part of the stem.
  const std::string itemPrefix = stem + "-";
  std::vector<std::filesystem::path> found;
  const auto consider = [&](const std::filesystem::path& file, std::string_view extension) {
    const std::string name = file.filename().string();
    if (name.starts_with(itemPrefix) && name.ends_with(extension) && keep.count(name) == 0) found.push_back(file);
  };
  std::error_code ec;
  for (std::filesystem::directory_iterator it(ApplicationsFolder(xdg), ec), end; !ec && it != end; it.increment(ec)) {
    consider(it->path(), ".desktop");
  }
  for (const std::filesystem::path& file : IconThemeFiles(IconTheme(xdg))) consider(file, ".png");
  return found;
}

// 32 bits of the FNV-1a hash of the text, as 8 hexadecimal digits.
std::string ShortHash(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Folds the upper half of the 64-bit hash into the lower and prints those 32 bits, highest digit
  // first. The result must stay the same from run to run, since file names are found again by it.
  for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[((hash ^ (hash >> 32)) >> shift) & 0xF];
  return out;
}

}  // namespace

// Runs of other characters shrink to one hyphen, and none stands at either end: "Paint & Draw 2"
// gives "paint-draw-2". Bytes of 128 and above count as separators, so a name without ASCII
// letters or digits gives an empty slug, and the caller must supply a substitute.
std::string FileNameSlug(std::string_view name) {
  std::string slug;
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 128 && std::isalnum(u)) {
      slug += static_cast<char>(std::tolower(u));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
    // The cut at 40 characters can fall just after a hyphen, which is why trimming follows the
    // loop.
    if (slug.size() >= 40) break;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

std::optional<XdgDirectories> XdgDirectoriesFromEnvironment() {
  std::filesystem::path data = platform::files::XdgDataHome();
  std::filesystem::path config = platform::files::XdgConfigHome();
  if (data.empty() || config.empty()) return std::nullopt;
  return XdgDirectories{std::move(data), std::move(config)};
}

std::string ExportStem(const std::filesystem::path& groupFile) {
  std::string key;
  for (const char c : groupFile.stem().string()) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Drops other characters instead of replacing them: MY_APP.GRP yields "myapp".
    if (u < 128 && std::isalnum(u)) key += static_cast<char>(std::tolower(u));
  }
  std::error_code ec;
  // Resolving links and dots makes different spellings of one directory hash alike. If that fails,
  // the path is tidied as text only.
  std::filesystem::path directory = std::filesystem::weakly_canonical(groupFile.parent_path(), ec);
  if (ec) directory = groupFile.parent_path().lexically_normal();
  return std::string(kIdPrefix) + ShortHash(directory.string()) + "-" + (key.empty() ? "group" : key);
}

WriteStatus ExportGroup(const platform::dos::Machine& machine, const ProgramGroup& group,
                        const std::filesystem::path& groupFile, const XdgDirectories& xdg,
                        IconThemeWriter* icons) {
  const std::string stem = ExportStem(groupFile);
  const std::filesystem::path applications = ApplicationsFolder(xdg);
  std::error_code ec;
  for (const auto& dir : {applications, DirectoriesFolder(xdg), MenusFolder(xdg)}) {
    std::filesystem::create_directories(dir, ec);
    // Saved because is_directory overwrites ec. Whether the directory is there decides, not what
    // create_directories reported; the saved error only explains a failure.
    const std::error_code made = ec;
    if (!std::filesystem::is_directory(dir, ec)) {
      return WriteStatus{dir, made ? made : std::make_error_code(std::errc::not_a_directory)};
    }
  }

  WriteStatus status;
  std::set<std::string> written;  // the .desktop files and icons of the items
  std::vector<std::string> ids;
  for (const ProgramItem& item : group.items) {
    const std::string slug = FileNameSlug(item.name);
    const std::string base = stem + "-" + (slug.empty() ? "item" : slug);
    std::string id = base + ".desktop";
    // Items whose names give the same slug are numbered in group order: two called Notes end in
    // "-notes.desktop" and "-notes-2.desktop". Reordering such items therefore swaps their files.
    for (int n = 2; written.count(id) != 0; ++n) id = base + "-" + std::to_string(n) + ".desktop";
    // Recorded before the write is tried, so a failed write does not get the item's earlier file
    // cleared below.
    written.insert(id);
    ids.push_back(id);
    std::optional<std::string> iconName;
    if (icons) {
      // The icon takes its name from the finished id, so it carries the same number as its entry
      // and stays unique.
      const std::string name = id.substr(0, id.size() - std::string_view(".desktop").size());
      const std::optional<std::filesystem::path> source = IconSourceOf(machine, item);
      // The icon goes first because the entry may name it only once it has been written.
      if (source && icons->Write(*source, name, IconTheme(xdg))) iconName = name;
      // Without this the clearing step would delete the icon just made. Icons not recorded here,
      // as when no writer is given, are cleared.
      if (iconName) written.insert(name + ".png");
    }
    KeepFirstFailure(status, WriteIfChanged(applications / id,
                                            DesktopEntryText(machine, item, group.name, iconName)));
  }
  // Runs after the loop, when the set of names to keep is complete. A failed removal here does not
  // affect the status.
  for (const std::filesystem::path& file : ItemFilesOtherThan(stem, xdg, written)) std::filesystem::remove(file, ec);
  KeepFirstFailure(status, WriteIfChanged(DirectoriesFolder(xdg) / (stem + ".directory"),
                                          DirectoryEntryText(group.name)));
  KeepFirstFailure(status,
                   WriteIfChanged(MenusFolder(xdg) / (stem + ".menu"), MenuFileText(stem, ids)));
  return status;
}

WriteStatus RemoveGroupExport(const std::filesystem::path& groupFile, const XdgDirectories& xdg) {
  const std::string stem = ExportStem(groupFile);
  // Nothing is kept, so this yields every item file with the stem. Only the path of the group file
  // is used, not its contents.
  std::vector<std::filesystem::path> files = ItemFilesOtherThan(stem, xdg, {});
  files.push_back(DirectoriesFolder(xdg) / (stem + ".directory"));
  files.push_back(MenusFolder(xdg) / (stem + ".menu"));
  WriteStatus status;
  for (const std::filesystem::path& file : files) {
    std::error_code ec;
    // Removing a file that is already gone sets no error, so repeating the call or running it
    // after a partial export still succeeds.
    std::filesystem::remove(file, ec);
    if (ec) KeepFirstFailure(status, WriteStatus{file, ec, WriteStatus::Step::Remove});
  }
  return status;
}

}  // namespace platform::progman
