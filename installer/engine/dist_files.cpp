#include "installer/engine/dist_files.h"

#include "installer/support/date_format.h"
#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/file_info.h"
#include "installer/support/formats/split_file.h"
#include "installer/support/path_ops.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_time.h"
#include "platform/profile/profile.h"

namespace installer::engine {
namespace fmt = varnholt::formats;

namespace {

dos::Result<dos::ResolvedPath> Resolve(std::string_view path) { return dos::CurrentMachine().Resolve(path); }

class LocatorFinder final : public fmt::PieceFinder {
 public:
  explicit LocatorFinder(const PieceLocator& locate) : locate_(locate) {}
  bool Find(int number, std::string& sought, std::filesystem::path& hostPath) override {
    sought = locate_(number);
    if (sought.empty()) return false;
    auto r = Resolve(sought);
    if (!r.ok() || !r.value.exists || r.value.isDirectory) return false;
    hostPath = r.value.host;
    return true;
  }

 private:
  const PieceLocator& locate_;
};

}  // namespace

std::uint16_t ExpandDosFile(std::string_view source, std::string_view dest) {
  auto from = Resolve(source);
  if (!from.ok()) return from.error;
  if (!from.value.exists) return 2;
  auto to = Resolve(dest);
  if (!to.ok()) return to.error;
  return fmt::host::ExpandFile(from.value.host, to.value.host);
}

std::string ReadCompressedDosName(std::string_view path) {
  std::string name = NamePart(path);
  auto r = Resolve(path);
  if (!r.ok() || !r.value.exists) return name;
  std::string stored;
  if (fmt::host::ReadCompressedName(stored, r.value.host) == fmt::kOk && !stored.empty()) return stored;
  return name;
}

std::string PieceName(std::string_view path, int number) {
  return NamePart(fmt::PieceFileName(std::string(path), number));
}

std::uint16_t JoinSplitDosFile(std::string& source, std::string_view destDir, const PieceLocator& locate) {
  auto first = Resolve(source);
  if (!first.ok()) return first.error;
  if (!first.value.exists) return 29;
  LocatorFinder finder(locate);
  auto joinedPath = [&](const std::string& name) -> std::optional<std::filesystem::path> {
    std::string path(destDir);
    AppendPath(path, name);
    auto r = Resolve(path);
    if (!r.ok()) return std::nullopt;
    return r.value.host;
  };
  fmt::JoinOutcome outcome = fmt::JoinPieces(first.value.host, joinedPath, finder);
  if (outcome.code == fmt::kOk) {
    source = std::string(destDir);
    AppendPath(source, outcome.joined_name);
  } else if (outcome.code == fmt::kFileNotFound && !outcome.missing_piece.empty()) {
    source = outcome.missing_piece;
  }
  return outcome.code;
}

std::string DosFileInfoText(std::string_view path) {
  auto r = Resolve(path);
  if (!r.ok() || !r.value.exists) return {};
  fmt::FileInfo info;
  if (!fmt::host::GetFileInfo(r.value.host, info)) return {};
  fmt::IntlSettings intl;
  intl.i_time = profile::GetProfileInt("intl", "iTime", 0);
  intl.s1159 = profile::GetProfileString("intl", "s1159", "AM");
  intl.s2359 = profile::GetProfileString("intl", "s2359", "PM");
  intl.i_tlzero = profile::GetProfileInt("intl", "iTLZero", 0);
  intl.s_time = profile::GetProfileString("intl", "sTime", ":");
  intl.s_short_date = profile::GetProfileString("intl", "sShortDate", "MM-dd-yy");
  return fmt::FileInfoText(DirPart(path), info, intl);
}

}  // namespace installer::engine
