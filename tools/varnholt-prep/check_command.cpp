/*
 * Reads a plain script with its includes and prints the findings about it, on request also trying
 * out how the source files fit on disks of a given size. RunCheck validates the words, lets
 * ReadPlainScript fill the script and passes it to the checks. It returns 2 for bad arguments, 1
 * for a path, script or layout that fails or for findings with errors, and 0 otherwise. Findings
 * go to out, refusals to err.
 */
#include "tools/varnholt-prep/script_check.h"
#include "tools/varnholt-prep/script_source.h"

#include "tools/varnholt-prep/disk_layout.h"
#include "tools/varnholt-prep/mkdist.h"
#include "tools/varnholt-prep/prep_commands.h"
#include "tools/varnholt-prep/prep_options.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <system_error>

// The check command and the reading of a plain script from a host file.
namespace installer::prep {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> ReadHostFile(const fs::path& path, std::string& why) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    why = "file not found: " + path.string();
    return std::nullopt;
  }
  // Binary mode keeps the line ends as they are in the file.
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A stream that did not open yields an empty text, just as an empty file does; is_open tells the
  // two apart.
  if (!in.is_open() || in.bad()) {
    why = "cannot read " + path.string();
    return std::nullopt;
  }
  return text;
}

}  // namespace

bool ReadPlainScript(const fs::path& path, PlainScript& script, std::string& why) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    why = "script not found: " + path.string();
    return false;
  }
  std::optional<std::string> text = ReadHostFile(path, why);
  if (!text) {
    // Replaces the reader's reason, so that the message says it is the script itself that failed
    // and not an included file.
    why = "cannot read script " + path.string();
    return false;
  }
  // Includes get the script's own folder as their base and are read by the same function as the
  // script; a failed one hands its reason to ExpandScript.
  ExpandedScript expanded =
      ExpandScript(*text, path.parent_path().string(),
                   [](const std::string& included, std::string& reason) { return ReadHostFile(included, reason); });
  script.lines = installer::ParseScriptLines(
      std::span(reinterpret_cast<const std::uint8_t*>(expanded.text.data()), expanded.text.size()), false);
  script.origins = std::move(expanded.origins);
  script.findings = std::move(expanded.findings);
  return true;
}

int RunCheck(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  const std::string usage = CommandUsage("check");
  std::string bad;
  std::optional<Arguments> parsed = ParseArguments(words, {"disk-size"}, bad);
  if (!parsed) {
    err << "varnholt-prep: " << bad << '\n' << usage;
    return 2;
  }
  const std::vector<std::string>& positional = parsed->positional;
  if (positional.empty() || positional.size() > 2) {
    err << "varnholt-prep: Incorrect number of parameter(s)\n" << usage;
    return 2;
  }
  std::optional<std::uint64_t> diskSize;
  if (parsed->options.count("disk-size")) {
    diskSize = ParseDiskSize(parsed->options.at("disk-size"), bad);
    if (!diskSize) {
      err << "varnholt-prep: " << bad << '\n';
      return 2;
    }
    // This test also guarantees that source is set wherever diskSize is, which the CheckLayout
    // call below relies on.
    if (positional.size() < 2) {
      err << "varnholt-prep: --disk-size lays out the files of SOURCE-DIR; give it\n" << usage;
      return 2;
    }
  }
  std::optional<fs::path> source;
  if (positional.size() == 2) {
    source = positional[1];
    std::error_code ec;
    if (!fs::is_directory(*source, ec)) {
      err << "varnholt-prep: source directory not found: " << source->string() << '\n';
      return 1;
    }
  }
  PlainScript script;
  std::string why;
  if (!ReadPlainScript(positional[0], script, why)) {
    err << "varnholt-prep: " << why << '\n';
    return 1;
  }
  std::vector<Finding> findings = CheckPlainScript(script, source ? &*source : nullptr);
  // The layout is tried only on a script without errors; warnings alone do not prevent it.
  if (diskSize && !HasErrors(findings)) {
    std::vector<Finding> layout;
    if (std::optional<Failure> failure = CheckLayout(script, *source, *diskSize, layout)) {
      // The findings made so far are still printed before the failure ends the command.
      for (const Finding& f : findings) out << FindingText(positional[0], f) << '\n';
      err << "varnholt-prep: " << failure->text << '\n';
      return 1;
    }
    findings.insert(findings.end(), layout.begin(), layout.end());
    // The layout's findings were appended at the end, so sorting merges them with the earlier
    // ones.
    SortFindings(findings);
  }
  for (const Finding& f : findings) out << FindingText(positional[0], f) << '\n';
  return HasErrors(findings) ? 1 : 0;
}

}  // namespace installer::prep
