/*
 * Builds a set of distribution disks from a plain script and a source tree, or only works out
 * their layout for a check. The application files, the [FILES] lines and the rewritten script each
 * become an item with a payload, a disk and a size. Placing the items fills the layout, and
 * writing then moves, copies or splits the payloads into staged disk folders. The output folder
 * swaps those in as the last step, so a failure before that leaves the earlier disks where they
 * were. Compressing runs ahead on worker threads in a scratch folder, which may only be removed
 * once the workers have stopped.
 */
#include "tools/varnholt-prep/mkdist.h"


#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include <stdlib.h>

#include "installer/core/files_line.h"
#include "installer/core/script_fields.h"
#include "installer/core/script_store.h"
#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/split_file.h"
#include "installer/support/messages.h"
#include "tools/varnholt-prep/compression_pool.h"
#include "tools/varnholt-prep/disk_layout.h"
#include "tools/varnholt-prep/output_folder.h"
#include "tools/varnholt-prep/prep_commands.h"
#include "tools/varnholt-prep/prep_options.h"
#include "tools/varnholt-prep/script_check.h"
#include "tools/varnholt-prep/script_source.h"
#include "tools/varnholt-prep/source_files.h"

namespace installer::prep {
namespace {

namespace fs = std::filesystem;

constexpr const char kScriptName[] = "INSTALL.INF";
// Byte counts in the script are signed 32-bit numbers.
constexpr std::uint64_t kLargestFile = 0x7FFFFFFF;
// Holds for the whole rewritten line, with the key and the equals sign.
constexpr std::size_t kLongestLine = 255;

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string FilesLine(std::string_view key) { return "[FILES] " + std::string(key); }

// One file of the distribution: where it goes, and where its bytes come from.
struct Item : DiskItem {
  fs::path payload;        // the bytes that go onto the disks
  fs::path times;          // the file whose modification time the disk files carry
  bool move = false;       // payload is a scratch file that may be moved
  std::string split_name;  // the name in the split header
};

// One object serves one run, since the items, the notes and the scratch file counter are not
// reset. Run and CheckLayout share LayOut; they differ in where the work folder lies and in what
// becomes of a fault at a script line.
class Builder {
 public:
  Builder(std::ostream& out, std::ostream& findings) : out_(out), findings_(findings) {}

  std::optional<Failure> Run(const std::vector<std::string>& words) {
    // Each failure passes through the clean-up, even a wrong option; before Prepare has run, the
    // output folder has nothing to remove.
    std::optional<Failure> failure = Build(words);
    if (failure) RemoveCreatedOutput();
    return failure;
  }

 private:
  std::optional<Failure> Build(const std::vector<std::string>& words) {
    // The words and the script are checked before the output folder is touched, so a refused
    // script changes nothing there.
    if (auto f = ParseWords(words)) return f;
    if (auto f = LoadScript()) return f;
    if (auto f = output_.Prepare(outDir_)) return f;
    work_ = output_.work() / "work";
    std::error_code ec;
    fs::create_directory(work_, ec);
    if (ec) return Failure{"cannot create " + work_.string() + ": " + ec.message()};
    std::optional<Failure> laidOut = LayOut();
    // Printed before the result is looked at, so that a layout that fails still shows the notes
    // gathered up to then.
    PrintNotes();
    if (auto f = AsFinding(laidOut)) return f;
    if (auto f = WriteDisks()) return f;
    std::vector<std::string> folders;
    for (const auto& [disk, contents] : disks_->disks()) folders.push_back(DiskFolder(disk));
    if (auto f = output_.Commit(folders)) return f;
    Summary();
    return std::nullopt;
  }

  // A failed run leaves no folder behind that it made itself (an empty OUT-DIR and its parents).
  void RemoveCreatedOutput() {
    compressions_.Stop();  // no worker may write into the work folder while it goes
    output_.Abandon();
  }

  std::optional<Failure> ParseWords(const std::vector<std::string>& words) {
    std::string bad;
    std::optional<Arguments> parsed = ParseArguments(words, {"disk-size"}, bad);
    // The `true` marks a usage error, for which RunMkdist returns 2; a missing source directory or
    // script, further down, gives 1.
    if (!parsed) return Failure{bad, true};
    const std::vector<std::string>& positional = parsed->positional;
    if (positional.size() != 3) {
      std::string usage = CommandUsage("mkdist");
      usage.pop_back();  // the line end comes with the message
      return Failure{installer::DosErrorText(static_cast<std::int16_t>(formats::kWrongParameterCount)) + "\n" +
                         usage,
                     true};
    }
    std::optional<std::string> sizeText;
    if (parsed->options.count("disk-size")) sizeText = parsed->options.at("disk-size");
    if (!sizeText) return Failure{"--disk-size missing", true};
    auto size = ParseDiskSize(*sizeText, bad);
    if (!size) return Failure{bad, true};
    MakeLayout(*size);
    scriptPath_ = positional[0];
    sourceDir_ = positional[1];
    outDir_ = positional[2];
    std::error_code ec;
    if (!fs::is_directory(sourceDir_, ec)) return Failure{"source directory not found: " + sourceDir_.string()};
    if (!fs::is_regular_file(scriptPath_, ec)) return Failure{"script not found: " + scriptPath_.string()};
    return std::nullopt;
  }

  void MakeLayout(std::uint64_t diskSize) {
    // The lambda reads script_ when the layout calls it, not now, so ParseWords can make the
    // layout before the script is loaded. It holds `this`, so the Builder must stay in place while
    // the layout is in use. A [DISKS] entry with an empty value counts the same as none.
    disks_.emplace(diskSize, [this](const std::string& key) { return !script_.GetValue("DISKS", key, "").empty(); });
  }

  // Reads the script and runs the author's check on it: warnings are printed, errors refuse it.
  std::optional<Failure> LoadScript() {
    PlainScript plain;
    std::string why;
    if (!ReadPlainScript(scriptPath_, plain, why)) return Failure{why};
    const std::vector<Finding> findings = CheckPlainScript(plain, &sourceDir_);
    for (const Finding& f : findings) findings_ << FindingText(scriptPath_.string(), f) << '\n';
    // Warnings alone let the run go on. The closing message counts errors only: two errors and
    // three warnings give "2 errors".
    if (HasErrors(findings)) {
      const auto errors = std::count_if(findings.begin(), findings.end(),
                                        [](const Finding& f) { return f.severity == Severity::kError; });
      return Failure{scriptPath_.string() + ": " + std::to_string(errors) + (errors == 1 ? " error" : " errors") +
                     "; no disks were made"};
    }
    Take(plain);
    return std::nullopt;
  }

  void Take(const PlainScript& plain) {
    // script_ keeps the values as the author wrote them, and look-ups go there; lines_ is the copy
    // that PrepareFileLines rewrites and SaveScript writes out.
    script_ = installer::ScriptStore(plain.lines);
    origins_ = plain.origins;
    lines_ = script_.Lines();
  }

 public:
  // check --disk-size: the layout as mkdist would make it, in a scratch folder that goes again.
  // The script's faults become findings; a failure is one that is not the script's.
  std::optional<Failure> CheckLayout(const PlainScript& plain, const fs::path& sourceDir, std::uint64_t diskSize,
                                     std::vector<Finding>& findings) {
    Take(plain);
    sourceDir_ = sourceDir;
    MakeLayout(diskSize);
    std::error_code ec;
    std::string scratch = (fs::temp_directory_path(ec) / "varnholt-check-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so `scratch` holds the real folder name
    // afterwards.
    if (ec || ::mkdtemp(scratch.data()) == nullptr) return Failure{"cannot create a scratch folder in " + scratch};
    work_ = scratch;
    std::optional<Failure> failure = LayOut();
    // LayOut can return early with files still being compressed, so the workers stop before their
    // folder is removed.
    compressions_.Stop();
    fs::remove_all(work_, ec);
    if (failure && failure->line != 0) {
      findings.push_back({failure->line, Severity::kError, failure->text});
      failure.reset();
    }
    // The notes count lines of the expanded script, so they are added before PlaceFindings goes
    // over the list. It covers the whole list, also the findings the caller handed in.
    findings.insert(findings.end(), notes_.begin(), notes_.end());
    PlaceFindings(findings, origins_);
    return failure;
  }

 private:
  // Everything up to the layout of the disks, with the scratch files in work_.
  std::optional<Failure> LayOut() {
    // The order matters: SaveScript writes the lines that PrepareFileLines has rewritten, and
    // Layout needs the final size of each item, the saved script included.
    StartCompressions();
    if (auto f = PrepareApplicationFiles()) return f;
    if (auto f = PrepareFileLines()) return f;
    if (auto f = SaveScript()) return f;
    return Layout();
  }

  // A layout failure at a script line is told as a finding, like those of the check.
  std::optional<Failure> AsFinding(std::optional<Failure> failure) {
    if (!failure || failure->line == 0) return failure;
    std::vector<Finding> finding = {{failure->line, Severity::kError, failure->text}};
    PlaceFindings(finding, origins_);
    findings_ << FindingText(scriptPath_.string(), finding.front()) << '\n';
    // The finding just printed tells the fault and its place, so the returned text only closes the
    // run and does not repeat it.
    return Failure{scriptPath_.string() + ": 1 error; no disks were made"};
  }

  void PrintNotes() {
    // A copy is placed, so notes_ itself stays in lines of the expanded script.
    std::vector<Finding> notes = notes_;
    PlaceFindings(notes, origins_);
    for (const Finding& f : notes) findings_ << FindingText(scriptPath_.string(), f) << '\n';
  }

  // Starts compressing, on worker threads, the files that the [FILES] lines will want compressed,
  // so that the lines can then be handled one by one as before. A line that would fail is left
  // out: its own handling reports it.
  void StartCompressions() {
    const int count = script_.EntryCount("FILES");
    for (int i = 0; i < count; ++i) {
      auto line = installer::ParseFilesLine(script_.GetIndexedValue("FILES", i, ""));
      if (!line || !installer::IsCompressed(line->Storage())) continue;
      std::string subdir;
      // Directory and name are resolved as PrepareFileLine does it, so that Compress later asks
      // for the same source and stored name and finds the job.
      if (line->HasDirectory()) subdir = script_.GetValue("DIRECTORIES", line->directory, "");
      std::string why;
      auto parts = RelativeParts(subdir, why);
      auto name_parts = RelativeParts(line->file, why);
      if (!parts || !name_parts || name_parts->size() != 1) continue;
      auto source = FindSource(sourceDir_, *parts, line->file);
      if (!source) continue;
      // P1, P2 and so on follow the position of the line, while Compress names its own files F1,
      // F2; the two kinds cannot overwrite each other in the work folder.
      compressions_.Add(*source, work_ / ("P" + std::to_string(i + 1)), Upper(line->file));
    }
    // hardware_concurrency may return 0 when the number is unknown, which becomes one worker; 16
    // becomes 8.
    compressions_.Start(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  }

  // Compresses `source` into a scratch file that stores `storedName`, or takes the file that
  // StartCompressions made of it.
  std::optional<Failure> Compress(const fs::path source, const std::string& storedName, const std::string& line,
                                  fs::path& packed) {
    formats::ResultCode code = formats::kOk;
    // A file that was not queued is compressed here on the calling thread, such as a compressed
    // INSTALL DLL that no [FILES] line names. Either way `packed` names the result and `code`
    // tells how it went.
    if (auto done = compressions_.Take(source, storedName)) {
      packed = done->packed;
      code = done->code;
    } else {
      packed = work_ / ("F" + std::to_string(++scratchFiles_));
      code = formats::host::CompressFile(source, packed, storedName);
    }
    if (code != formats::kOk) {
      return Failure{line + ": cannot compress " + source.string() + ": " +
                     installer::DosErrorText(static_cast<int>(code))};
    }
    return std::nullopt;
  }

  static std::uint64_t SizeOf(const fs::path& p) {
    // A file whose size cannot be read counts as 0 bytes, like an empty one.
    std::error_code ec;
    auto size = fs::file_size(p, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
  }

  std::optional<Failure> FindFile(const std::vector<std::string>& parts, const std::string& name,
                                  const std::string& line, fs::path& found) {
    auto source = FindSource(sourceDir_, parts, name);
    if (!source) return Failure{line + ": source file not found: " + (sourceDir_ / JoinParts(parts, name)).string()};
    // The limit is tested before any compressing: 2147483647 bytes still pass, one more is
    // refused.
    if (SizeOf(*source) > kLargestFile) return Failure{line + ": " + source->string() + " is larger than 2 GB"};
    found = *source;
    return std::nullopt;
  }

  // BITMAP FILE and INSTALL DLL go onto disk 1 under the names the script gives them.
  std::optional<Failure> PrepareApplicationFiles() {
    const std::string bitmap = script_.GetValue("APPLICATION", "BITMAP FILE", "");
    if (!bitmap.empty()) {
      if (auto f = ApplicationFile("[APPLICATION] BITMAP FILE", bitmap, false, KeyLine("BITMAP FILE"))) return f;
    }
    auto dll = installer::SplitFields(script_.GetValue("APPLICATION", "INSTALL DLL", ""));
    if (dll) {
      // The second field asks for compression with Y or y; with one field, or any other value, the
      // file goes onto the disk as it is.
      bool compressed = dll->size() > 1 && Upper((*dll)[1]) == "Y";
      if (auto f = ApplicationFile("[APPLICATION] INSTALL DLL", (*dll)[0], compressed, KeyLine("INSTALL DLL"))) {
        return f;
      }
    }
    return std::nullopt;
  }

  // The file line of the [APPLICATION] key that varnholt-install reads.
  int KeyLine(std::string_view key) const {
    const int count = script_.EntryCount("APPLICATION");
    for (int i = 0; i < count; ++i) {
      // The script's key may be in any case, but the caller must pass `key` in upper case. The
      // first match wins, and 0 stands for no such key.
      if (Upper(script_.GetIndexedKey("APPLICATION", i)) == key) return script_.IndexedLineNumber("APPLICATION", i);
    }
    return 0;
  }

  std::optional<Failure> ApplicationFile(const std::string& line, const std::string& path, bool compressed,
                                         int number) {
    std::string why;
    auto parts = RelativeParts(path, why);
    if (!parts) return Failure{line + ": " + why};
    if (parts->empty()) return Failure{line + ": no file name"};
    Item item;
    item.line = line;
    item.number = number;
    // The last part of the path is the file name; once it is popped, the parts that remain are the
    // folder on the disk.
    item.diskName = parts->back();
    parts->pop_back();
    item.parts = *parts;
    if (auto f = FindFile(item.parts, item.diskName, line, item.payload)) return f;
    item.times = item.payload;
    // Built from the source path, so it has to come before Compress puts a scratch file into
    // payload. For a plain file it has the form that PrepareFileLine gives a plain [FILES] line,
    // so both count as one file; the C keeps a compressed copy apart.
    item.owner = item.payload.string() + (compressed ? "|C" : "|");
    if (compressed) {
      // The payload is input and result at once. This works because Compress takes `source` by
      // value: its own copy still names the original after `packed` has been overwritten.
      if (auto f = Compress(item.payload, Upper(item.diskName), line, item.payload)) return f;
      item.move = true;
    }
    item.size = SizeOf(item.payload);
    items_.push_back(std::move(item));
    return std::nullopt;
  }

  std::optional<Failure> PrepareFileLines() {
    const int header = script_.FindSection("FILES");
    const int count = script_.EntryCount("FILES");
    for (int i = 0; i < count; ++i) {
      const std::string key = script_.GetIndexedKey("FILES", i);
      const std::string value = script_.GetIndexedValue("FILES", i, "");
      std::string newValue;
      if (auto f = PrepareFileLine(key, value, script_.IndexedLineNumber("FILES", i), newValue)) return f;
      // Entry i is taken to lie i + 1 lines below the section header: with the header at index 10,
      // entry 0 is at 11 and entry 3 at 14. This needs each line below the header to count as an
      // entry.
      std::string& text = lines_[static_cast<std::size_t>(header + 1 + i)];
      text = key + "=" + newValue;
      // The sizes put into the fields can make a line longer than the author wrote it, so the
      // final text is measured: 255 characters pass, 256 do not.
      if (text.size() > kLongestLine) {
        return Failure{FilesLine(key) + ": the line would be longer than " + std::to_string(kLongestLine) +
                       " characters"};
      }
    }
    return std::nullopt;
  }

  std::optional<Failure> PrepareFileLine(const std::string& key, const std::string& value, int number,
                                         std::string& newValue) {
    const std::string line = FilesLine(key);
    std::optional<installer::FilesLine> fields = installer::ParseFilesLine(value);
    if (!fields) {
      return Failure{line + ": " + std::to_string(installer::CountFields(value)) + " fields instead of nine"};
    }
    const installer::FilesLine& f = *fields;

    if (!f.Destination()) {
      return Failure{line + ": destination " + Quote(f.destination) + " is not " +
                     installer::DestinationChoices(installer::ChoiceWording::Codes)};
    }
    Item item;
    item.line = line;
    item.number = number;
    item.disk = installer::TextToLong(f.disk);
    // A value below 1 cannot name a disk, and split pieces count upwards from this number.
    if (item.disk < 1) return Failure{line + ": disk number " + Quote(f.disk) + " is not 1 or more"};
    item.diskKey = f.disk;

    std::string subdir;
    if (f.HasDirectory()) subdir = script_.GetValue("DIRECTORIES", f.directory, "");
    std::string why;
    auto parts = RelativeParts(subdir, why);
    if (!parts) return Failure{line + ": directory " + f.directory + ": " + why};
    item.parts = *parts;
    auto name_parts = RelativeParts(f.file, why);
    if (!name_parts) return Failure{line + ": " + why};
    // The file field must be a bare name. A path with a folder gives more than one part and is
    // refused, as the folder comes from [DIRECTORIES].
    if (name_parts->size() != 1) return Failure{line + ": " + Quote(f.file) + " is not a valid 8.3 name"};

    fs::path source;
    if (auto failure = FindFile(item.parts, f.file, line, source)) return failure;
    // Taken from the original before payload may turn into the packed file. It goes into field 2
    // and is what the packed size is compared with below.
    const std::uint64_t installed_size = SizeOf(source);
    const std::string installed = Upper(f.file);
    const installer::FileStorage storage = f.Storage();
    item.times = source;
    item.payload = source;
    // Lines that name one source with one storage share one file on the disk.
    item.owner = source.string() + "|" +
                 (storage == installer::FileStorage::Plain ? std::string() : std::string(installer::CodeOf(storage)));
    std::uint64_t staged = 0;
    if (installer::IsCompressed(storage)) {
      // The stored name is the upper-case installed name, the same that StartCompressions queued
      // the file under.
      if (auto failure = Compress(source, installed, line, item.payload)) return failure;
      item.move = true;
    }
    switch (storage) {
      case installer::FileStorage::Compressed:
        item.diskName = CompressedDiskName(installed);
        break;
      case installer::FileStorage::Split:
      case installer::FileStorage::SplitCompressed:
        // The test is on the source, so an empty file is refused whatever size its packed form
        // has.
        if (installed_size == 0) return Failure{line + ": cannot split the empty file " + source.string()};
        item.split = true;
        item.diskName = FirstPieceName(installed);
        // For TABULON.EXE the first piece is TABULON.EX0 either way, but the split header names
        // TABULON.EXE for a plain file and TABULON.EX_ for a compressed one, because joining the
        // pieces gives the packed file back.
        item.split_name = storage == installer::FileStorage::Split ? installed : CompressedDiskName(installed);
        // The joined compressed file lies on the destination drive until it is expanded.
        if (storage == installer::FileStorage::SplitCompressed) staged = SizeOf(item.payload);
        break;
      case installer::FileStorage::Plain:
        item.diskName = installed;
        break;
    }
    item.size = SizeOf(item.payload);
    // FindFile has already limited the source, so only a file that grew in compression can fail
    // here.
    if (item.size > kLargestFile) return Failure{line + ": " + source.string() + " is too large"};
    // In this method `move` is set for compressed files only. A file of 1000 bytes that packs to
    // 1012 gets the note, one that stays at 1000 does not; the packed form is used in both cases.
    if (item.move && item.size > installed_size) {
      notes_.push_back({number, Severity::kNote, "compressed, " + installed + " grows from " +
                                                     std::to_string(installed_size) + " to " +
                                                     std::to_string(item.size) + " bytes; store it plain (-)"});
    }

    auto rewritten = RewrittenFilesValue(f, item.diskName, installed_size, staged);
    if (!rewritten) return Failure{line + ": its fields cannot be written back (a field holds quotes and spaces)"};
    newValue = *rewritten;
    items_.push_back(std::move(item));
    return std::nullopt;
  }

  // INSTALL.INF: the rewritten lines, scrambled as the script store saves them.
  std::optional<Failure> SaveScript() {
    const std::vector<std::uint8_t> bytes = installer::ScriptFileBytes(lines_, true);
    {
      // The inner block closes the file before its size is taken and before WriteDisks moves it.
      std::ofstream file(work_ / kScriptName, std::ios::binary);
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!file.flush()) return Failure{"cannot write " + (work_ / kScriptName).string()};
    }
    Item inf;
    inf.line = kScriptName;
    inf.owner = kScriptName;
    inf.diskName = kScriptName;
    inf.payload = work_ / kScriptName;
    // The disk copy carries the time of the author's script, not that of this run.
    inf.times = scriptPath_;
    inf.move = true;
    inf.size = SizeOf(inf.payload);
    // Put in front so that Layout places the script before any other file can take up its room.
    items_.insert(items_.begin(), std::move(inf));
    return std::nullopt;
  }

  std::optional<Failure> Layout() {
    // Items are placed in list order: the script, the application files, then the [FILES] lines.
    // Place works on the list's own items, as WriteDisks later reads the piece sizes and the
    // `again` mark from them.
    for (Item& item : items_) {
      if (auto f = disks_->Place(item)) return f;
    }
    return std::nullopt;
  }

  fs::path Stage(long disk) const { return output_.Stage(DiskFolder(disk)); }

  std::optional<Failure> MakeDir(const fs::path& dir) {
    std::error_code ec;
    // A folder that is already there is no error, so this can be called for one item after
    // another.
    fs::create_directories(dir, ec);
    if (ec) return Failure{"cannot create " + dir.string() + ": " + ec.message()};
    return std::nullopt;
  }

  std::optional<Failure> WriteDisks() {
    // Commit renames one folder for each disk of the layout, so all of them are made first,
    // whatever the items then put into them.
    for (const auto& [disk, contents] : disks_->disks()) {
      if (auto f = MakeDir(Stage(disk))) return f;
    }
    for (const Item& item : items_) {
      // Such an item shares the disk file of an earlier one; copy_file would fail on the target
      // that is already there.
      if (item.again) continue;
      fs::path dir = Stage(item.disk);
      for (const auto& p : item.parts) dir /= p;
      if (auto f = MakeDir(dir)) return f;
      const fs::path target = dir / item.diskName;
      std::error_code ec;
      if (item.split) {
        formats::host::SplitOptions options;
        options.storedName = item.split_name;
        options.pieceSizes = item.pieceSizes;
        for (std::size_t n = 0; n < item.pieceSizes.size(); ++n) {
          // Piece n goes to disk item.disk + n, in the same subfolder: three pieces starting at
          // disk 2 lie on disks 2, 3 and 4.
          fs::path piece_dir = Stage(item.disk + static_cast<long>(n));
          for (const auto& p : item.parts) piece_dir /= p;
          if (auto f = MakeDir(piece_dir)) return f;
          options.disks.push_back(piece_dir);
        }
        formats::ResultCode code = formats::host::SplitFile(item.payload, target, options, nullptr);
        if (code != formats::kOk) {
          return Failure{item.line + ": cannot split " + item.payload.string() + ": " +
                         installer::DosErrorText(static_cast<int>(code))};
        }
        continue;
      }
      // Scratch files are moved, but the author's source files have to stay and are copied.
      if (item.move) {
        fs::rename(item.payload, target, ec);
      } else {
        fs::copy_file(item.payload, target, ec);
      }
      // The time comes from item.times, because a compressed payload is a scratch file that bears
      // the time of this run.
      if (!ec) fs::last_write_time(target, fs::last_write_time(item.times, ec), ec);
      if (ec) return Failure{item.line + ": cannot write " + target.string() + ": " + ec.message()};
    }
    return std::nullopt;
  }

  void Summary() { out_ << disks_->Summary(); }

  std::ostream& out_;
  std::ostream& findings_;
  fs::path scriptPath_, sourceDir_, outDir_, work_;
  // Empty until MakeLayout, because the disk size is only known then.
  std::optional<DiskLayout> disks_;
  OutputFolder output_;
  CompressionPool compressions_;  // after output_: its workers stop before the work files go
  installer::ScriptStore script_;
  std::vector<SourceLine> origins_;
  std::vector<std::string> lines_;
  std::vector<Item> items_;
  std::vector<Finding> notes_;  // at lines of the expanded script
  int scratchFiles_ = 0;
};

}  // namespace

std::optional<Failure> CheckLayout(const PlainScript& script, const fs::path& sourceDir, std::uint64_t diskSize,
                                   std::vector<Finding>& findings) {
  // The Builder needs two streams, but its CheckLayout prints nothing and answers through
  // `findings` and the returned failure.
  std::ostringstream unused;
  return Builder(unused, unused).CheckLayout(script, sourceDir, diskSize, findings);
}

int RunMkdist(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  std::ostringstream summary;
  // The Builder is a temporary, destroyed at the end of this statement, so its scratch folder is
  // removed before the summary or the failure is printed.
  std::optional<Failure> failure = Builder(summary, err).Run(words);
  if (failure) {
    err << "varnholt-prep: " << failure->text << '\n';
    return failure->usage ? 2 : 1;
  }
  out << summary.str();
  return 0;
}

}  // namespace installer::prep
