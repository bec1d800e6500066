/*
 * Turns the text of an answers file into Answers or UninstallAnswers. The Load functions read the
 * file under a size limit and hand its text to the matching Parse function, which walks the keys,
 * cleans each value and applies that key's rule. The first problem ends the parse: the message
 * goes into error and no partial result is returned. Paths go through PathAnswer, so that Answers
 * holds DOS paths only. AnswersScriptProblem is a later, separate check, because it needs an
 * installer that has its script loaded.
 */
#include "installer/unattended/answers.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <span>
#include <sstream>

#include "installer/core/script_fields.h"
#include "installer/engine/installer.h"
#include "installer/unattended/path_checks.h"
#include "platform/dos/dos_machine.h"
#include "platform/files/regular_file.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/host_paths.h"
#include "platform/profile/ini_document.h"

namespace installer::unattended {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInstall = "Install";
constexpr std::string_view kDisks = "Disks";
constexpr std::string_view kUninstall = "Uninstall";
// Editors on other systems often begin a UTF-8 file with a byte order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// An answers file is a dozen lines; anything far larger is not one.
constexpr std::size_t kMaxAnswersFileBytes = 1 << 20;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The value without a trailing comment (";" after white space) and without enclosing quotes.
std::string CleanValue(std::string_view value) {
  // Starts at 1 because the character before the ";" decides: "C:\A;B" stays whole, while "C:\APP
  // ; main" is cut to "C:\APP ", which the trim below tidies.
  for (std::size_t i = 1; i < value.size(); ++i) {
    if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t')) {
      value = value.substr(0, i);
      break;
    }
  }
  value = Trim(value);
  // Only a matching pair is removed, and the length check keeps a single quote character from
  // serving as both ends. Spaces inside the quotes survive because trimming is done before.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string Upper(std::string_view text) { return platform::dos::AnsiUpper(text); }

// The whole text must be one decimal number: "12x", "+3", an empty text and a value too big for
// long all give nothing. "-1" is accepted, so callers check the range themselves.
std::optional<long> Number(std::string_view text) {
  text = Trim(text);
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// An empty value gives nothing too, so "Retry=" is reported as an error and does not fall back to
// a default.
std::optional<bool> YesNo(std::string_view text) {
  const std::string v = Upper(text);
  if (v == "YES" || v == "TRUE" || v == "ON" || v == "1") return true;
  if (v == "NO" || v == "FALSE" || v == "OFF" || v == "0") return false;
  return std::nullopt;
}

// Used only for suggestions. ParseInstallKey compares the names on its own, so a new key has to be
// added in both places.
constexpr std::string_view kInstallKeys[] = {"Directory", "Components", "Group", "SkipGroup",
                                             "Replace",   "OnFailure",  "Retry"};
constexpr std::string_view kUninstallKeys[] = {"KeepChanged"};
constexpr std::string_view kSections[] = {kInstall, kDisks, kUninstall};

// Edit distance with transpositions of neighbours, without regard to case.
std::size_t Distance(std::string_view a, std::string_view b) {
  const std::string x = Upper(a);
  const std::string y = Upper(b);
  // d[i][j] is the cost of turning the first i characters of x into the first j of y. The first
  // row and column are pure insertions and deletions.
  std::vector<std::vector<std::size_t>> d(x.size() + 1, std::vector<std::size_t>(y.size() + 1));
  for (std::size_t i = 0; i <= x.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= y.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    for (std::size_t j = 1; j <= y.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
      // Two swapped neighbours cost one edit, not two: "Gruop" is at distance 1 from "Group".
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[x.size()][y.size()];
}

// "; did you mean X?" for the known name a slip of the keyboard would give, else nothing.
std::string DidYouMean(std::string_view name, std::span<const std::string_view> known) {
  // The table in Distance grows with the length of the name, so a very long name gets no
  // suggestion.
  if (name.size() > 64) return {};
  std::string_view best;
  // One more than the greatest distance accepted, since the test below is strict. A name of up to
  // 8 characters may be 2 edits off, one of 12 characters 4. On a tie the earlier candidate stays.
  std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 3) + 1;
  for (const std::string_view candidate : known) {
    const std::size_t d = Distance(name, candidate);
    if (d < bestDistance) {
      best = candidate;
      bestDistance = d;
    }
  }
  return best.empty() ? std::string() : "; did you mean " + std::string(best) + "?";
}

// Always returns false, so that a bool function can report and leave in one statement. Callers
// that return an optional ignore the result and return nullopt themselves.
bool Bad(std::string& error, std::string_view section, std::string_view key, std::string_view value,
         std::string_view expected) {
  error = "[" + std::string(section) + "] " + std::string(key) + "=" + std::string(value) + ": " +
          std::string(expected);
  return false;
}

std::string Twice(std::string_view section, std::string_view key) {
  return "[" + std::string(section) + "] " + std::string(key) + ": the key is given twice; write each answer once";
}

// An empty value means all components. When this returns false, answers may already hold some of
// the numbers, so the caller has to discard it.
bool ParseComponents(std::string_view value, Answers& answers) {
  const std::string v = Upper(value);
  if (v == "ALL" || v.empty()) {
    answers.components = ComponentChoice::All;
    return true;
  }
  if (v == "NONE") {
    answers.components = ComponentChoice::None;
    return true;
  }
  answers.components = ComponentChoice::Listed;
  std::string_view rest = value;
  // For "1,3" the first pass reads "1" and leaves "3"; the second finds no comma, reads the rest
  // and stops. "1,,3" and "1," fail because Number rejects an empty item, while "1, 3" passes
  // because it trims.
  while (true) {
    std::size_t comma = rest.find(',');
    auto n = Number(rest.substr(0, comma));
    if (!n || *n < 0 || *n > 31) return false;
    answers.componentNumbers.push_back(static_cast<int>(*n));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return true;
}

// A DOS path as written, or the DOS form of a host path; false with `problem` saying why the
// path cannot serve, by the rules of the dialog's path field.
bool PathAnswer(const platform::dos::Machine& machine, std::string_view value, const fs::path& baseDir, PathUse use,
                std::string& out, std::string& problem) {
  if (!IsHostPath(value)) {
    out = std::string(value);
    problem = DosPathProblem(machine, out, use);
    return problem.empty();
  }
  // Folds "." and ".." by text alone, without following symbolic links.
  const fs::path host = HostPathOf(value, baseDir).lexically_normal();
  std::error_code ec;
  // A disk folder is read from, so it must exist already. An install directory may still have to
  // be created, so its absence is not an error at this point.
  if (use == PathUse::Disk && !fs::is_directory(host, ec)) {
    problem = fs::exists(host, ec) ? host.string() + " is a file, not a folder" : "the folder " + host.string() + " does not exist";
    return false;
  }
  const platform::dos::HostFolderInDos found = platform::dos::HostFolderToDos(
      machine, host, use == PathUse::Install ? platform::dos::HostAccess::Write : platform::dos::HostAccess::Read);
  out = found.dosPath;
  // The DOS path is judged only when a drive reaches the folder; otherwise the reason from the
  // mapping is passed on. out is set in both cases, so it counts only when the result is true.
  problem = found.ok() ? ResolvedPathProblem(machine, out, use) : found.problem;
  return problem.empty();
}

// Expects a value that CleanValue has been through. An empty Directory or Group counts as not
// answered and leaves the script's proposal in place, and empty Components means all. The other
// keys reject an empty value, because no accepted word matches it.
bool ParseInstallKey(const platform::dos::Machine& machine, std::string_view key, const std::string& value,
                     const fs::path& baseDir, Answers& answers, std::string& error) {
  const std::string k = Upper(key);
  if (k == "DIRECTORY") {
    if (value.empty()) return true;
    std::string dos;
    std::string problem;
    if (!PathAnswer(machine, value, baseDir, PathUse::Install, dos, problem)) {
      return Bad(error, kInstall, key, value, problem);
    }
    answers.directory = dos;
  } else if (k == "COMPONENTS") {
    if (!ParseComponents(value, answers)) {
      return Bad(error, kInstall, key, value,
                 "expected all, none or component numbers 0 to 31 such as 1,3");
    }
  } else if (k == "GROUP") {
    if (!value.empty()) answers.group = value;
  } else if (k == "SKIPGROUP") {
    auto b = YesNo(value);
    if (!b) return Bad(error, kInstall, key, value, "expected yes or no");
    answers.skipGroup = *b;
  } else if (k == "REPLACE") {
    // The answer is stored as the number of the button to press, which ReplacePrompt returns
    // unchanged.
    const std::string v = Upper(value);
    if (v == "YES") {
      answers.replaceButton = 1;
    } else if (v == "ALL") {
      answers.replaceButton = 10;
    } else if (v == "NO") {
      answers.replaceButton = 7;
    } else if (v == "CANCEL") {
      answers.replaceButton = 2;
    } else {
      return Bad(error, kInstall, key, value, "expected yes, all, no or cancel");
    }
  } else if (k == "ONFAILURE") {
    const std::string v = Upper(value);
    if (v == "KEEP") {
      answers.onFailure = FailureChoice::Keep;
    } else if (v == "REMOVE") {
      answers.onFailure = FailureChoice::Remove;
    } else {
      return Bad(error, kInstall, key, value, "expected keep or remove");
    }
  } else if (k == "RETRY") {
    auto b = YesNo(value);
    if (!b) return Bad(error, kInstall, key, value, "expected yes or no");
    answers.retry = *b;
  } else {
    // The suggestion is added to the message only when a known key is close enough: "Gruop" brings
    // up Group.
    return Bad(error, kInstall, key, value, "unknown key" + DidYouMean(key, kInstallKeys));
  }
  return true;
}

}  // namespace

// The bare forms ".", ".." and "~" count as well. "~name" and "folder/sub" do not, and are treated
// as DOS paths.
bool IsHostPath(std::string_view value) {
  return value.starts_with("/") || value.starts_with("./") || value.starts_with("../") ||
         value.starts_with("~/") || value == "." || value == ".." || value == "~";
}

// The value must not be empty, since its first character is read. PathAnswer keeps to this by
// asking IsHostPath first, which is false for an empty value.
fs::path HostPathOf(std::string_view value, const fs::path& baseDir) {
  if (value.starts_with("~")) return platform::dos::ExpandHome(value);
  return value.front() == '/' ? fs::path(value) : baseDir / fs::path(value);
}

std::string HostPathToDos(const platform::dos::Machine& machine, const fs::path& host) {
  const platform::dos::HostFolderInDos found = platform::dos::HostFolderToDos(machine, host, platform::dos::HostAccess::Read);
  return found.dosPath;
}

std::optional<Answers> ParseAnswers(const platform::dos::Machine& machine, std::string_view text, const fs::path& baseDir,
                                    std::string& error) {
  // Left in place, the mark would become part of the first line and stand before its section name.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const platform::profile::IniDocument doc = platform::profile::IniDocument::Parse(text);
  // A file that is not an answers file must not install with every default answer.
  std::vector<std::string> sections;
  for (const std::string& section : doc.Sections()) {
    // [Uninstall] is accepted so that one file can serve both jobs, but its keys are not read
    // here; ParseUninstallAnswers does that.
    if (Upper(section) != Upper(kInstall) && Upper(section) != Upper(kDisks) && Upper(section) != Upper(kUninstall)) {
      error = "[" + section + "]: unknown section; an answers file has [Install], [Disks] and [Uninstall]" +
              DidYouMean(section, kSections);
      return std::nullopt;
    }
    if (std::find(sections.begin(), sections.end(), Upper(section)) != sections.end()) {
      error = "[" + section + "]: the section is given twice; write each answer once";
      return std::nullopt;
    }
    sections.push_back(Upper(section));
  }
  // An [Install] section without keys is enough, and then every default applies.
  if (!doc.HasSection(kInstall)) {
    error = "no [Install] section";
    return std::nullopt;
  }
  Answers answers;
  std::vector<std::string> seen;
  for (const std::string& key : doc.Keys(kInstall)) {
    // Two answers to one question are a slip; neither may win unnoticed.
    if (std::find(seen.begin(), seen.end(), Upper(key)) != seen.end()) {
      error = Twice(kInstall, key);
      return std::nullopt;
    }
    seen.push_back(Upper(key));
    std::string value = CleanValue(doc.Value(kInstall, key).value_or(""));
    if (!ParseInstallKey(machine, key, value, baseDir, answers, error)) return std::nullopt;
  }
  for (const std::string& key : doc.Keys(kDisks)) {
    std::string value = CleanValue(doc.Value(kDisks, key).value_or(""));
    auto number = Number(key);
    if (!number || *number < 0) {
      Bad(error, kDisks, key, value, "the key must be a disk number");
      return std::nullopt;
    }
    // Writing the number back as text gives one spelling: "01" and "1" both become "1", so they
    // count as the same disk here and match the numbers that AnswersScriptProblem and DiskNumberOf
    // build from the script.
    const std::string disk = std::to_string(*number);
    if (std::any_of(answers.disks.begin(), answers.disks.end(), [&](const auto& d) { return d.first == disk; })) {
      Bad(error, kDisks, key, value, "disk " + disk + " is given twice; write each answer once");
      return std::nullopt;
    }
    // A disk without a path is left out of the list, as if the line were not there. DiskDialog
    // cancels if the installer then asks for that disk.
    if (value.empty()) continue;
    std::string dos;
    std::string problem;
    if (!PathAnswer(machine, value, baseDir, PathUse::Disk, dos, problem)) {
      Bad(error, kDisks, key, value, problem);
      return std::nullopt;
    }
    answers.disks.emplace_back(disk, dos);
  }
  return answers;
}

std::string AnswersScriptProblem(const Answers& answers, engine::Installer& installer) {
  const ScriptStore& script = installer.Script();
  const int disks = script.EntryCount("DISKS");
  for (const auto& [number, path] : answers.disks) {
    bool inSet = false;
    // The script's key is turned into a number and back, the same spelling that ParseAnswers
    // stores, so the texts can be compared directly.
    for (int i = 0; i < disks && !inSet; ++i) inSet = std::to_string(TextToLong(script.GetIndexedKey("DISKS", i))) == number;
    if (!inSet) {
      return "[Disks] " + number + "=" + path + ": the script's set has no disk " + number + " (it has " +
             std::to_string(disks) + (disks == 1 ? " disk)" : " disks)");
    }
  }
  // A directory from the answers file has passed PathAnswer already, so only the script's own
  // proposal is left to check.
  if (answers.directory) return {};
  const std::string& proposed = installer.DestDir();
  if (proposed.empty()) return "the script proposes no DIRECTORY; give one as [Install] Directory=";
  if (std::string problem = installer.DirectoryProblem(proposed); !problem.empty()) {
    return "the script's DIRECTORY=" + platform::dos::AnsiUpper(proposed) + " cannot be used: " + problem +
           "; give another as [Install] Directory=";
  }
  return {};
}

namespace {

std::optional<std::string> ReadAnswersText(const fs::path& file, std::string& error) {
  // The size limit goes into the read itself, so an oversized file is reported as TooLarge and its
  // content is never parsed.
  platform::files::ReadResult read = platform::files::ReadRegularFile(file, kMaxAnswersFileBytes);
  switch (read.status) {
    case platform::files::OpenStatus::Ok: return std::move(read.content);
    case platform::files::OpenStatus::NotRegular: error = "the answers file " + file.string() + " is not a regular file"; break;
    case platform::files::OpenStatus::TooLarge: error = "the answers file " + file.string() + " is too large"; break;
    default: error = "cannot read the answers file " + file.string(); break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Answers> LoadAnswers(const platform::dos::Machine& machine, const fs::path& file, std::string& error) {
  const std::optional<std::string> text = ReadAnswersText(file, error);
  if (!text) return std::nullopt;
  std::error_code ec;
  // Relative paths in the answers count from the folder that holds the file, whatever the current
  // directory is. The file name is made absolute first because a bare "answers.ini" has an empty
  // parent.
  fs::path base = fs::absolute(file, ec).parent_path();
  return ParseAnswers(machine, *text, base, error);
}

// Unlike ParseAnswers, this neither requires its section nor complains about others. Without keys
// in [Uninstall] the default answers are returned.
std::optional<UninstallAnswers> ParseUninstallAnswers(std::string_view text, std::string& error) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const platform::profile::IniDocument doc = platform::profile::IniDocument::Parse(text);
  UninstallAnswers answers;
  std::vector<std::string> seen;
  for (const std::string& key : doc.Keys(kUninstall)) {
    const std::string value = CleanValue(doc.Value(kUninstall, key).value_or(""));
    if (std::find(seen.begin(), seen.end(), Upper(key)) != seen.end()) {
      error = Twice(kUninstall, key);
      return std::nullopt;
    }
    seen.push_back(Upper(key));
    if (Upper(key) != "KEEPCHANGED") {
      Bad(error, kUninstall, key, value, "unknown key" + DidYouMean(key, kUninstallKeys));
      return std::nullopt;
    }
    const std::optional<bool> keep = YesNo(value);
    if (!keep) {
      Bad(error, kUninstall, key, value, "expected yes or no");
      return std::nullopt;
    }
    answers.keepChanged = *keep;
  }
  return answers;
}

// No base folder is needed, as no [Uninstall] answer is a path.
std::optional<UninstallAnswers> LoadUninstallAnswers(const fs::path& file, std::string& error) {
  const std::optional<std::string> text = ReadAnswersText(file, error);
  if (!text) return std::nullopt;
  return ParseUninstallAnswers(*text, error);
}

}  // namespace installer::unattended
