/*
 * Runs one varnholt-prep command line and turns its outcome into an exit status. RunPrep hands the
 * words to a Runner, whose Run takes the first as the command and passes the rest on. mkdist and
 * check get both streams and report for themselves; the file commands return an optional Failure,
 * which Fail prints in one place. The streams are reached through the Console callbacks, so a file
 * command that succeeds in silence asks for neither. kCommands feeds both the tool's usage and
 * that of a single command.
 */
#include "tools/varnholt-prep/prep_commands.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <cstdint>
#include <optional>
#include <thread>

#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/file_info.h"
#include "installer/support/formats/host_file.h"
#include "installer/support/formats/result_codes.h"
#include "installer/support/formats/script_scramble.h"
#include "installer/support/formats/split_file.h"
#include "installer/support/messages.h"
#include "tools/varnholt-prep/mkdist.h"
#include "tools/varnholt-prep/prep_options.h"
#include "tools/varnholt-prep/script_check.h"

namespace installer::prep {
namespace {

using formats::ResultCode;
namespace fs = std::filesystem;

struct CommandForm {
  std::string_view name;
  std::string_view arguments;
};

// The dispatch in Run does not read this table: a new command needs a row here for its usage and a
// branch there to run.
constexpr CommandForm kCommands[] = {
    {"compress", "SOURCE DEST [--name NAME]"},
    {"expand", "SOURCE DEST"},
    {"split", "SOURCE FIRST-PIECE --piece-size BYTES [--name NAME] [--disks DIR1,DIR2,...]"},
    {"join", "FIRST-PIECE DEST-DIR"},
    {"scramble", "SOURCE DEST"},
    {"unscramble", "SOURCE DEST"},
    {"info", "FILE"},
    {"check", "SCRIPT [SOURCE-DIR [--disk-size SIZE]]"},
    {"mkdist", "SCRIPT SOURCE-DIR OUT-DIR --disk-size SIZE"},
};

std::string ToolUsage() {
  std::string usage = "usage: varnholt-prep COMMAND ARGUMENTS\n";
  for (const CommandForm& form : kCommands) {
    usage += "  ";
    usage += form.name;
    usage += ' ';
    usage += form.arguments;
    usage += '\n';
  }
  return usage;
}

std::string ErrorText(ResultCode code) { return installer::DosErrorText(static_cast<std::int16_t>(code)); }

struct Failure {
  ResultCode code;
  std::string subject;  // the file or value the failure is about, when there is one
  std::string usage{};  // lines shown after the message
  bool wrongCommandLine = false;  // exit status 2 rather than 1
};

class Runner {
 public:
  explicit Runner(const Console& console) : console_(console) {}

  // Help, --version and the empty command line are settled before the command word is looked up.
  // mkdist and check return their own exit status, so the failure handling at the end does not
  // apply to those two.
  int Run(const std::vector<std::string>& args) {
    if (args.empty()) return Fail({formats::kWrongParameterCount, "", ToolUsage(), true});
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
      Out() << ToolUsage()
           << "SIZE is a number of bytes or 360K, 720K, 1.2M, 1.44M, 2.88M. DEST \"-\" is standard output.\n"
              "The script format: varnholt-script(5); the commands: varnholt-prep(1).\n";
      return 0;
    }
    if (args[0] == "--version") {
      Out() << "varnholt-prep " << VARNHOLT_VERSION << '\n';
      return 0;
    }
    const std::string& command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "mkdist") return RunMkdist(rest, Out(), Err());
    if (command == "check") return RunCheck(rest, Out(), Err());
    std::optional<Failure> failure;
    if (command == "compress") failure = Compress(rest);
    else if (command == "expand") failure = Expand(rest);
    else if (command == "split") failure = Split(rest);
    else if (command == "join") failure = Join(rest);
    else if (command == "scramble") failure = Scramble(rest, formats::host::ScrambleDirection::kScramble);
    else if (command == "unscramble") failure = Scramble(rest, formats::host::ScrambleDirection::kUnscramble);
    else if (command == "info") failure = Info(rest);
    else failure = Failure{formats::kWrongParameter, command, ToolUsage(), true};
    // Parse finds a wrong word count without knowing the command, so the usage is added here. A
    // bad option or value has another code and gets no usage lines.
    if (failure && failure->code == formats::kWrongParameterCount && failure->usage.empty()) {
      failure->usage = CommandUsage(command);
    }
    return failure ? Fail(*failure) : 0;
  }

 private:
  // Builds `varnholt-prep: TEXT: SUBJECT` and then the usage lines, if the failure has some. The
  // status is 2 for a wrong command line and 1 for a command that failed on its files.
  int Fail(const Failure& failure) {
    std::ostream& err = Err();
    err << "varnholt-prep: " << ErrorText(failure.code);
    if (!failure.subject.empty()) err << ": " << failure.subject;
    err << '\n' << failure.usage;
    return failure.wrongCommandLine ? 2 : 1;
  }

  // An output that is a link to nothing: writing through it would make a file where nobody said.
  static std::optional<Failure> LinkToNothing(const std::string& dest) {
    std::error_code ec;
    // is_symlink looks at the link itself and exists at its target, so the two tests together
    // single out a dangling link. An ordinary path that does not exist yet passes, and the error
    // code argument keeps either call from throwing on a file system error.
    if (!fs::is_symlink(dest, ec) || fs::exists(dest, ec)) return std::nullopt;
    return Failure{formats::kAccessDenied, dest + " is a link to nothing; not followed"};
  }

  static std::optional<Failure> Check(ResultCode code, const std::string& subject) {
    if (code == formats::kOk) return std::nullopt;
    return Failure{code, subject};
  }

  // Gives the parsed words, or nothing with `failure` filled in. Callers index `positional`
  // without a test of their own, which holds because the count is compared exactly here.
  static std::optional<Arguments> Parse(const std::vector<std::string>& words, std::size_t positional,
                                        const std::vector<std::string>& options, Failure& failure) {
    std::string bad;
    std::optional<Arguments> parsed = ParseArguments(words, options, bad);
    if (!parsed) {
      failure = {formats::kWrongParameter, bad, "", true};
    } else if (parsed->positional.size() != positional) {
      failure = {formats::kWrongParameterCount, "", "", true};
      parsed.reset();
    }
    return parsed;
  }

  std::optional<Failure> Compress(const std::vector<std::string>& words) {
    Failure failure{};
    auto a = Parse(words, 2, {"name"}, failure);
    if (!a) return failure;
    const fs::path source = a->positional[0];
    // Without --name the stored name is derived from the source's file name; either way it must
    // pass the test below. Twelve characters are 8 + 1 + 3, a full DOS name with its dot.
    std::string name = a->options.count("name") ? a->options["name"]
                                                : formats::DosNameOf(source.filename().string());
    if (name.size() > 12 || !formats::IsPlainFileName(name)) {
      return Failure{formats::kWrongParameter, name + " is not a DOS file name (at most 8.3 characters)", "", true};
    }
    if (auto refused = LinkToNothing(a->positional[1])) return refused;
    // One file alone: its blocks are searched on every processor (mkdist keeps them busy with
    // a file each instead).
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // hardware_concurrency may give 0 when the count is unknown; the clamp makes that 1, and 16
    // processors become 8 threads.
    return Check(formats::host::CompressFile(source, a->positional[1], name, threads),
                 a->positional[0]);
  }

  std::optional<Failure> Expand(const std::vector<std::string>& words) {
    Failure failure{};
    auto a = Parse(words, 2, {}, failure);
    if (!a) return failure;
    if (auto refused = LinkToNothing(a->positional[1])) return refused;
    return Check(formats::host::ExpandFile(a->positional[0], a->positional[1]), a->positional[0]);
  }

  std::optional<Failure> Split(const std::vector<std::string>& words) {
    Failure failure{};
    auto a = Parse(words, 2, {"piece-size", "name", "disks"}, failure);
    if (!a) return failure;
    formats::host::SplitOptions options;
    const std::string sizeText = a->options["piece-size"];
    auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(),
                                     options.pieceSize);
    // from_chars stops at the first character that is no digit, so `end` must be the end of the
    // text: `1440K` stops at the K and is refused. A number too large for pieceSize comes back in
    // `ec`, and a missing option arrives here as an empty text.
    if (sizeText.empty() || ec != std::errc() || end != sizeText.data() + sizeText.size()) {
      return Failure{formats::kWrongParameter, "--piece-size " + sizeText + " is not a number of bytes", "", true};
    }
    // The first piece holds the split header and at least one byte of the file.
    const std::uint64_t smallest = formats::kSplitHeaderSize + 1;
    if (options.pieceSize < smallest) {
      return Failure{formats::kWrongParameter,
                     "--piece-size " + sizeText + " is too small (at least " + std::to_string(smallest) + " bytes)",
                     "", true};
    }
    if (a->positional[1] == "-") {
      return Failure{formats::kWrongParameter, "split writes files named after FIRST-PIECE, not -", "", true};
    }
    const fs::path source = a->positional[0];
    options.storedName = a->options.count("name") ? a->options["name"]
                                                   : formats::DosNameOf(source.filename().string());
    if (a->options.count("disks")) {
      std::string list = a->options["disks"];
      // Cuts the list at its commas. For `A,B` the first pass takes one character from 0 and moves
      // on to 2; the second finds no comma, and substr clips the huge length to what is left, `B`.
      // An empty part stays in the list: `A,` gives `A` and an empty folder name.
      for (std::size_t start = 0;;) {
        std::size_t comma = list.find(',', start);
        options.disks.emplace_back(list.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    return Check(formats::host::SplitFile(source, a->positional[1], options, nullptr),
                 a->positional[0]);
  }

  std::optional<Failure> Join(const std::vector<std::string>& words) {
    Failure failure{};
    auto a = Parse(words, 2, {}, failure);
    if (!a) return failure;
    std::string path = a->positional[0];
    // The message names `path` as it stands after the call, while the other file commands name the
    // word that was typed.
    ResultCode code = formats::host::JoinSplitFile(path, a->positional[1]);
    return Check(code, path);
  }

  std::optional<Failure> Scramble(const std::vector<std::string>& words,
                                  formats::host::ScrambleDirection direction) {
    Failure failure{};
    auto a = Parse(words, 2, {}, failure);
    if (!a) return failure;
    if (auto refused = LinkToNothing(a->positional[1])) return refused;
    return Check(formats::host::ConvertScriptFile(a->positional[0], a->positional[1], direction),
                 a->positional[0]);
  }

  std::optional<Failure> Info(const std::vector<std::string>& words) {
    Failure failure{};
    auto a = Parse(words, 1, {}, failure);
    if (!a) return failure;
    std::string text = formats::host::FileInfoText(a->positional[0]);
    // FileInfoText gives no result code, so an empty text is taken as the sign of failure and
    // shown as a missing file, whatever the cause.
    if (text.empty()) return Failure{formats::kFileNotFound, a->positional[0]};
    // Carriage returns become line feeds one for one, so a pair of the two in the text would show
    // as a blank line.
    for (char& c : text) {
      if (c == '\r') c = '\n';
    }
    Out() << text << '\n';
    return std::nullopt;
  }

  std::ostream& Out() const { return console_.out(); }
  std::ostream& Err() const { return console_.err(); }

  // Held by reference, so the Console must outlive the Runner. A temporary one, as RunPrep makes
  // for two plain streams, lives until that call returns.
  const Console& console_;
};

}  // namespace

std::string CommandUsage(std::string_view command) {
  for (const CommandForm& form : kCommands) {
    if (form.name == command) {
      return "usage: varnholt-prep " + std::string(form.name) + " " + std::string(form.arguments) + "\n";
    }
  }
  return ToolUsage();
}

int RunPrep(const std::vector<std::string>& args, const Console& console) {
  return Runner(console).Run(args);
}

int RunPrep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunPrep(args, Console{[&out]() -> std::ostream& { return out; },
                              [&err]() -> std::ostream& { return err; }});
}

}  // namespace installer::prep
