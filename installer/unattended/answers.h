#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::dos {
class Machine;
}
namespace installer::engine {
class Installer;
}

// The answers file of an unattended installation: what each dialog of the install sequence
// is to answer. An INI-style host file; sections and keys in either case.
namespace installer::unattended {

enum class ComponentChoice { All, None, Listed };

// What an installation that fails or is cancelled leaves: everything it wrote (the default),
// or nothing, taken back through the uninstaller.
enum class FailureChoice { Keep, Remove };

struct Answers {
  std::optional<std::string> directory;  // DOS path; nothing keeps the script's proposal
  ComponentChoice components = ComponentChoice::All;
  std::vector<int> componentNumbers;  // with Listed
  std::optional<std::string> group;   // nothing keeps the script's group name
  bool skipGroup = false;
  int replaceButton = 1;    // the replace prompt's button: 1 yes, 10 all, 7 no, 2 cancel
  bool retry = false;       // answer Retry to the "file in use" dialog
  int maxRetries = 3;       // per file
  int retryDelayMs = 1000;  // before each retry, so that the other program can let go
  // Disk number as written in [Disks] and the DOS directory to answer with.
  std::vector<std::pair<std::string, std::string>> disks;
  FailureChoice onFailure = FailureChoice::Keep;
};

// The answers of a file's text. Host paths are made absolute against baseDir and turned into
// DOS paths of the machine. Nothing, with `error` naming the section and key, when a value is
// not understood.
std::optional<Answers> ParseAnswers(const platform::dos::Machine& machine, std::string_view text,
                                    const std::filesystem::path& baseDir, std::string& error);

// Why the answers cannot serve the script the installer has loaded: a [Disks] number that is
// not one of the script's disks, or, without a Directory answer, a DIRECTORY that the directory
// dialog would refuse. Empty when they can; checked before anything is written.
std::string AnswersScriptProblem(const Answers& answers, engine::Installer& installer);

// Reads and parses the answers file (a host path).
std::optional<Answers> LoadAnswers(const platform::dos::Machine& machine, const std::filesystem::path& file,
                                   std::string& error);

// The [Uninstall] section of an answers file: whether files changed since the installation stay
// (KeepChanged, default yes). Other sections are not looked at.
struct UninstallAnswers {
  bool keepChanged = true;
};
std::optional<UninstallAnswers> ParseUninstallAnswers(std::string_view text, std::string& error);
std::optional<UninstallAnswers> LoadUninstallAnswers(const std::filesystem::path& file, std::string& error);

// The DOS path of a host path as the installer will use it: empty when no drive reaches it, or
// when its 8.3 form would lead elsewhere (a long name shared by several entries).
std::string HostPathToDos(const platform::dos::Machine& machine, const std::filesystem::path& host);

// A value names a host path when it starts with "/", "./", "../" or "~/".
bool IsHostPath(std::string_view value);
// The host path a value names: "~/" from $HOME, a relative one from baseDir.
std::filesystem::path HostPathOf(std::string_view value, const std::filesystem::path& baseDir);

}  // namespace installer::unattended
