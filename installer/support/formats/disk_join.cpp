/*
 * Supplies the continuation pieces of a split file and asks the user for a disk when one is not in
 * the source directory. JoinSplitFile hands JoinPieces a finder and a function that places the
 * joined name in the destination directory, then turns the outcome into the caller's new path. A
 * directory entered at the prompt is kept in the shared JoinContext, so later pieces are sought
 * there first.
 */
#include "installer/support/formats/disk_join.h"

#include "installer/support/formats/host_file.h"
#include "installer/support/formats/split_file.h"

namespace installer::formats {
namespace {

class PromptingPieceFinder final : public PieceFinder {
 public:
  PromptingPieceFinder(const std::string& first_piece, JoinContext& context)
      : firstPiece_(first_piece), context_(context) {}

  void Busy(bool on) override { context_.prompt.SetBusy(on); }

  bool Find(int number, std::string& sought) override {
    const std::string name = NamePartOf(PieceFileName(firstPiece_, number));
    InstallerPaths& paths = context_.paths;
    std::string candidate = Candidate(name);
    while (!paths.IsExistingFile(candidate)) {
      std::string label = context_.diskLabel
                              ? context_.diskLabel(std::to_string(context_.diskNumber + number))
                              : std::string();
      // The prompt edits a copy of at most 255 characters, so Cancel leaves the source directory
      // as it was.
      std::string dir = context_.sourcePath.substr(0, 255);
      if (context_.prompt.AskForDisk(context_.caption, label, dir) != 1) break;
      context_.sourcePath = dir;
      candidate = Candidate(name);
    }
    context_.prompt.PumpMessages();
    // `sought` is set even when the piece is missing, so the caller can learn the path that was
    // tried.
    sought = paths.ExpandPath(candidate);
    return paths.IsExistingFile(sought);
  }

 private:
  std::string Candidate(const std::string& name) {
    InstallerPaths& paths = context_.paths;
    std::string dir = context_.sourcePath;
    if (!context_.subdirectory.empty()) dir = paths.Join(dir, context_.subdirectory);
    return paths.Join(dir, name);
  }

  std::string firstPiece_;
  JoinContext& context_;
};

}  // namespace

ResultCode JoinSplitFile(std::string& first_piece, const std::string& dest_dir, JoinContext& context) {
  InstallerPaths& paths = context.paths;
  PromptingPieceFinder finder(first_piece, context);
  JoinOutcome outcome =
      JoinPieces(paths, PieceFileName(first_piece, 0),
                 [&](const std::string& name) { return paths.Join(dest_dir, name); }, finder);
  if (outcome.code == kOk) {
    first_piece = paths.Join(dest_dir, outcome.joinedName);
  } else if (outcome.code == kFileNotFound && !outcome.missingPiece.empty()) {
    first_piece = outcome.missingPiece;
  }
  return outcome.code;
}

}  // namespace installer::formats
