/*
 * Tests installing, listing and removing without a window, from the parsing of arguments and
 * answers to the files, groups and menu entries left on disk. The fixture builds a small two-disk
 * distribution inside a temporary prefix; Run writes an answers file beside the disks, installs
 * from disk 1 and collects the messages, which the tests then compare along with the prefix. Tests
 * that run several cases call Reset between them, because the prefix and the message stream are
 * shared within a test. The last tests start the built program itself and are compiled when
 * INSTALL_EXECUTABLE is defined.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "installer/core/script_store.h"
#include "installer/engine/installer.h"
#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/split_file.h"
#include "installer/unattended/answers.h"
#include "installer/unattended/installation_lock.h"
#include "installer/unattended/list_installed.h"
#include "installer/unattended/run_unattended.h"
#include "installer/unattended/run_uninstall.h"
#include "platform/dde/command_words.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/runnable.h"
#include "platform/dos/tests/dos_test_prefix.h"
#include "platform/profile/profile.h"
#include "tests/support/scratch_dir.h"

namespace installer::unattended {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The ELF signature makes this a program that gets execute bits. The literal is split after \x7f
// because the E would otherwise be read as another hex digit. 7 bytes and 2993 make the 3000 that
// the script states for TABULON.
const std::string kProgram = std::string(
                                 "\x7f"
                                 "ELF\x02\x01\x01",
                                 7) +
                             std::string(2993, 'p');
const std::string kRunme = "#!/bin/sh\necho tabulon\n";
const std::string kReadme = "Read me first.\r\n";

// Numbers each line with its own offset ("data 0", "data 7", "data 14"), so a piece that is lost,
// repeated or put in the wrong order changes the content. The last line is cut to reach the exact
// size.
std::string Content(const std::string& seed, std::size_t size) {
  std::string text;
  while (text.size() < size) text += seed + " " + std::to_string(text.size()) + "\n";
  text.resize(size);
  return text;
}

const std::string kData = Content("data", 5000);
const std::string kHelp = Content("help", 300);
const std::string kSample = Content("sample", 120);

// In a [FILES] line the first number is the size; the two numbers after the first A are the
// component and the disk. Component 0 is the base, so Help belongs to component 1 and Sample to
// component 2, both on disk 2. README.TX_ is marked C for compressed and DATA.DA0 is marked S for
// split. %d stands for the chosen directory.
const std::string kScript =
    "[APPLICATION]\nVERSION=2.0\nTITLE=Tabulon Setup\nNAME=Tabulon\nDIRECTORY=C:\\TABULON\nPM "
    "GROUP=Tabulon\n"
    "[DISKS]\n1=Tabulon disk 1\n2=Tabulon disk 2\n"
    "[COMPONENTS]\n1=Help files\n2=Samples\n"
    "[FILES]\n"
    "Program=TABULON 3000 0 A 0 1 0 - A\n"
    "Runme=RUNME 30 0 A 0 1 0 - A\n"
    "Readme=README.TX_ 16 0 A 0 1 0 C C\n"
    "Data=DATA.DA0 5000 0 A 0 1 0 S A\n"
    "Help=TABULON.HLP 300 0 A 1 2 0 - A\n"
    "Sample=SAMPLE.TXT 120 0 A 2 2 0 - A\n"
    "[INI ITEMS]\nHome=0 tabulon.ini Options Home %d\n"
    "[PM ITEMS]\nTabulon=0 %d\\TABULON\n";

// A temporary machine with a distribution on two disk folders outside its drives' own
// directories (reached through Z:), and XDG directories of its own.
class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::UseInstallerStrings();
    // Distribution folders must be reachable by 8.3 names: drive C: holds them.
    media_ = prefix_.c() / "MEDIA";
    fs::create_directories(media_ / "disk1");
    fs::create_directories(media_ / "disk2");
    // The in-process program manager writes menu entries below the XDG directories. Pointing them
    // into the prefix keeps the tests out of the user's own menu and lets TreeOf see the entries.
    SaveEnv("XDG_DATA_HOME", prefix_.root() / "xdg-data");
    SaveEnv("XDG_CONFIG_HOME", prefix_.root() / "xdg-config");
    WriteDistribution();
  }
  void TearDown() override {
    // A variable that was not set before is unset again rather than left empty, since programs may
    // tell the two apart.
    for (const auto& [name, value] : savedEnv_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  // Call it once for a name: a second call would record the test's own value as the old one, and
  // TearDown would restore that.
  void SaveEnv(const std::string& name, const fs::path& value) {
    const char* old = std::getenv(name.c_str());
    // The old text is copied before setenv runs, because setenv may invalidate the pointer that
    // getenv returned.
    savedEnv_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  static void WriteHost(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read by the next one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
  // A file that cannot be opened gives an empty string. Comparing the result with a text that is
  // not empty therefore also tests that the file exists.
  static std::string ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // Builds both disks in the forms the script declares. It runs within SetUp, where a failed
  // ASSERT leaves just this function, but the fatal failure keeps the test body from running.
  void WriteDistribution() {
    const fs::path disk1 = media_ / "disk1";
    const fs::path disk2 = media_ / "disk2";
    WriteScript(kScript);

    WriteHost(disk1 / "TABULON", kProgram);
    WriteHost(disk1 / "RUNME", kRunme);
    WriteHost(prefix_.root() / "readme.tmp", kReadme);
    namespace hostfmt = installer::formats::host;
    // The original name README.TXT is passed along because the packed file is called README.TX_;
    // the tests expect the installed file under the full name.
    ASSERT_EQ(hostfmt::CompressFile(prefix_.root() / "readme.tmp", disk1 / "README.TX_", "README.TXT"),
              0);
    WriteHost(prefix_.root() / "data.tmp", kData);
    hostfmt::SplitOptions options;
    // 5000 bytes do not fit into one piece of 3000, so a second piece, DATA.DA1, goes to disk 2.
    // Even an installation of the base component therefore needs the second disk.
    options.pieceSize = 3000;
    options.storedName = "DATA.DAT";
    options.disks = {disk1, disk2};
    ASSERT_EQ(hostfmt::SplitFile(prefix_.root() / "data.tmp", disk1 / "DATA.DA0", options, nullptr), 0);
    ASSERT_TRUE(fs::exists(disk2 / "DATA.DA1"));
    WriteHost(disk2 / "TABULON.HLP", kHelp);
    WriteHost(disk2 / "SAMPLE.TXT", kSample);
  }

  // Writes the script, scrambled, as disk 1's INSTALL.INF.
  void WriteScript(const std::string& text) {
    // This plain copy stays in the root of drive C:, which is why the tests that look for stray
    // folders there accept SCRIPT.TXT.
    const fs::path plain = prefix_.c() / "SCRIPT.TXT";
    std::string crlf;
    // The constants use bare line feeds; the script file gets DOS line ends.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteHost(plain, crlf);
    ScriptStore script;
    // Loaded with false as plain text and saved below with true, which writes the scrambled form.
    ASSERT_EQ(script.Load(HostPathToDos(prefix_.machine(), plain), false), 0);
    ASSERT_EQ(script.Save(HostPathToDos(prefix_.machine(), media_ / "disk1" / "INSTALL.INF"), true), 0);
  }

  // Writes the answers file beside the disks and installs the script of disk 1.
  int Run(const std::string& answers) {
    // Relative host paths in the answers start from the folder of the answers file. Since it lies
    // beside the disks, 2=./disk2 means media_/disk2, whatever the current directory of the test
    // is.
    WriteHost(media_ / "answers.ini", answers);
    return RunUnattended(prefix_.machine(), (media_ / "answers.ini").string(),
                         (media_ / "disk1" / "INSTALL.INF").string(), messages_);
  }

  // The host path of a file of the application directory C:\TABULON, whatever its case.
  fs::path App(const std::string& name) const {
    // Resolve finds the host file behind a DOS name, since the installer may have created it in
    // lower case. When the name does not resolve, the upper-case path is returned, so callers can
    // still ask whether it exists. An empty name gives the application directory itself.
    auto r = prefix_.machine().Resolve("C:\\TABULON\\" + name);
    return r.ok() ? r.value.host : prefix_.c() / "TABULON" / name;
  }
  Lines LogLines() const {
    Lines lines;
    std::istringstream in(ReadHost(App("INSTALL.LOG")));
    for (std::string line; std::getline(in, line);) {
      // The log has DOS line ends and getline removes just the line feed, so the carriage return
      // has to go before whole lines are compared.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  static bool HasLine(const Lines& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
  }
  std::string Messages() const { return messages_.str(); }
  fs::path Windows() const { return prefix_.c() / "WINDOWS"; }
  // Forgets an earlier installation: the application directory, the groups and the INI file.
  void Reset() {
    // Clears what the next case would trip over. Uninstall records, menu entries and applications
    // installed outside C:\TABULON stay, so a test that installs elsewhere has to clean up itself.
    messages_.str("");
    fs::remove_all(App(""));
    for (const auto& entry : fs::directory_iterator(Windows())) {
      if (entry.path().extension() == ".GRP" || entry.path().filename() == "TABULON.INI")
        fs::remove(entry.path());
    }
    // PROGMAN.INI is emptied along with the group files; otherwise its [Groups] section would
    // still name files that were just deleted.
    WriteHost(Windows() / "PROGMAN.INI", "");
  }

  platform::dos::testing::TempPrefix prefix_;
  fs::path media_;
  // Collects the messages of successive runs. A test that runs twice has to clear it first, or a
  // search could find text of the earlier run.
  std::ostringstream messages_;
  // The values from before SaveEnv; no value means that the variable was not set.
  std::map<std::string, std::optional<std::string>> savedEnv_;
};

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  // If stat fails, the expectation reports the path and the zeroed struct gives mode 0.
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Drops the file type and keeps the permission bits together with set-user-ID, set-group-ID and
  // sticky.
  return st.st_mode & 07777;
}

// Every kind of distribution file from two disks, the second found through a relative host
// path; the INI item, the log, the group through the in-process shell and the modes.
TEST_F(UnattendedTest, FullInstallFromTwoDisks) {
  // The lower-case section name, the value ALL and the comment after the group name are
  // deliberate: case must not matter here, and "; renamed" must not become part of the group's
  // name.
  ASSERT_EQ(
      Run("; answers for the test\n[install]\ncomponents=ALL\nGroup=Tabulon Tools  ; renamed\n"
          "[Disks]\n2=./disk2\n"),
      kExitSucceeded)
      << Messages();

  // Compared inside EXPECT_TRUE so that a failure prints the path instead of thousands of bytes.
  EXPECT_TRUE(ReadHost(App("TABULON")) == kProgram) << App("TABULON");
  EXPECT_EQ(ReadHost(App("RUNME")), kRunme);
  EXPECT_EQ(ReadHost(App("README.TXT")), kReadme);
  EXPECT_TRUE(ReadHost(App("DATA.DAT")) == kData) << App("DATA.DAT");
  EXPECT_TRUE(ReadHost(App("TABULON.HLP")) == kHelp) << App("TABULON.HLP");
  EXPECT_TRUE(ReadHost(App("SAMPLE.TXT")) == kSample) << App("SAMPLE.TXT");

  // Programs get the execute bits the umask allows; other files none.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With a umask of 022 the expected bits are 0111, with 077 they are 0100. The umask is read by
  // setting it and putting it back, as there is no plain call to query it.
  EXPECT_EQ(ModeOf(App("TABULON")) & 0111, 0111 & ~mask);
  EXPECT_EQ(ModeOf(App("RUNME")) & 0111, 0111 & ~mask);
  for (const char* name : {"README.TXT", "DATA.DAT", "TABULON.HLP", "SAMPLE.TXT"}) {
    EXPECT_EQ(ModeOf(App(name)) & 0111, 0u) << name;
  }

  const Lines log = LogLines();
  // The directory is logged in lower case. In the last line %d\TABULON became c:\tabulon\TABULON:
  // the directory was put in for %d, while the rest kept the script's spelling.
  for (const char* line :
       {"[INSTALLED FILES]", "Program=c:\\tabulon\\tabulon", "Data=c:\\tabulon\\data.dat",
        "Sample=c:\\tabulon\\sample.txt", "[PM GROUP]", "PM Group created=Tabulon Tools",
        "Tabulon=c:\\tabulon\\TABULON"}) {
    EXPECT_TRUE(HasLine(log, line)) << line << "\n" << ReadHost(App("INSTALL.LOG"));
  }
  // The script's line "tabulon.ini Options Home %d" names file, section, key and value in that
  // order.
  EXPECT_EQ(platform::profile::GetPrivateProfileString("Options", "Home", "", "TABULON.INI"), "c:\\tabulon");

  // The exact list shows that the answer replaced the script's group "Tabulon" rather than adding
  // a second one.
  EXPECT_EQ(engine::ExistingProgramGroups(prefix_.machine()), Lines{"Tabulon Tools"});
  EXPECT_NE(platform::profile::GetPrivateProfileString("Groups", "Group1", "", "PROGMAN.INI"), "");
  bool desktopEntry = false;
  // If the folder is missing, the iterator throws and the test fails, so an absent menu directory
  // is noticed too.
  for (const auto& entry : fs::directory_iterator(prefix_.root() / "xdg-data" / "applications")) {
    desktopEntry = desktopEntry || entry.path().extension() == ".desktop";
  }
  EXPECT_TRUE(desktopEntry);

  const std::string messages = Messages();
  // A message carries the program's name, then the script's title, then the text of the windowed
  // installer.
  EXPECT_NE(
      messages.find("varnholt-install: Tabulon Setup: The following disk is required: Tabulon disk 2\n"),
      std::string::npos)
      << messages;
  EXPECT_NE(messages.find(
                "varnholt-install: Tabulon Setup: The installation is complete and the application has been "
                "properly set up.\n"),
            std::string::npos)
      << messages;
}

// The answers that shape what is installed, and those that end the installation.
TEST_F(UnattendedTest, AnswersDecideWhatIsInstalled) {
  const std::string kComplete = "The installation is complete and the application has been properly set up.";
  struct Case {
    std::string name;
    std::string install;  // the [Install] section's lines
    bool oldReadme;       // an older README.TXT is already installed
    int status;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    bool group;
    std::string message;  // a part of the messages, never empty
    std::string readme;   // README.TXT afterwards, when given
  };
  // The script's file order explains the cancel case: Program and Runme come first, the existing
  // README.TXT raises the question, and Data comes after it. Cancelling there leaves TABULON in
  // place, DATA.DAT missing and no group made. Where a case has no Components line, the optional
  // files are expected as well, as "skip group" shows with SAMPLE.TXT.
  const std::vector<Case> cases = {
      {"base only",
       "Components=none\n",
       false,
       kExitSucceeded,
       {"TABULON", "DATA.DAT"},
       {"TABULON.HLP", "SAMPLE.TXT"},
       true,
       kComplete,
       ""},
      {"one component",
       "Components=2\n",
       false,
       kExitSucceeded,
       {"SAMPLE.TXT"},
       {"TABULON.HLP"},
       true,
       kComplete,
       ""},
      {"listed with spaces",
       "Components= 1 , 2\n",
       false,
       kExitSucceeded,
       {"SAMPLE.TXT", "TABULON.HLP"},
       {},
       true,
       kComplete,
       ""},
      {"skip group",
       "SkipGroup=yes\n",
       false,
       kExitSucceeded,
       {"SAMPLE.TXT"},
       {},
       false,
       kComplete,
       ""},
      {"keep the old file",
       "Replace=no\n",
       true,
       kExitSucceeded,
       {"DATA.DAT"},
       {},
       true,
       "replace: no",
       "old"},
      {"replace the old file",
       "Replace=all\n",
       true,
       kExitSucceeded,
       {"DATA.DAT"},
       {},
       true,
       "replace: all",
       kReadme},
      {"cancel at the old file",
       "Replace=cancel\n",
       true,
       kExitFailed,
       {"TABULON"},
       {"DATA.DAT"},
       false,
       "The application has not been properly set up.",
       "old"},
      {"too little space",
       "Directory=E:\\TABULON\n",
       false,
       kExitFailed,
       {},
       {"TABULON"},
       false,
       "Tabulon requires at least",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // Written after Reset, which deletes the whole application directory; WriteHost creates the
    // directory again for this one file.
    if (c.oldReadme) WriteHost(App("README.TXT"), "old");
    // The distribution lies in the first prefix, reached through Z:.
    EXPECT_EQ(Run("[Install]\n" + c.install + "[Disks]\n2=" + (media_ / "disk2").string() + "\n"),
              c.status)
        << Messages();
    for (const auto& name : c.present) EXPECT_TRUE(fs::exists(App(name))) << name;
    for (const auto& name : c.absent) EXPECT_FALSE(fs::exists(App(name))) << name;
    // Compares the complete list of groups, so a group left over from the previous case would fail
    // here as well.
    EXPECT_EQ(engine::ExistingProgramGroups(prefix_.machine()), c.group ? Lines{"Tabulon"} : Lines{});
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    if (!c.readme.empty()) {
      // Tells a kept file from a replaced one: "old" has to survive Replace=no and Replace=cancel,
      // while Replace=all has to bring the packed text.
      EXPECT_EQ(ReadHost(App("README.TXT")), c.readme);
    }
  }
}

// Without a [Disks] section the request for disk 2 finds no answer. That counts as cancelling,
// which gives status 1 and not the usage error, because the answers file itself is well formed.
TEST_F(UnattendedTest, DiskWithoutAnswerCancels) {
  EXPECT_EQ(Run("[Install]\nComponents=all\n"), kExitFailed);
  const std::string messages = Messages();
  EXPECT_NE(
      messages.find("varnholt-install: Tabulon Setup: The following disk is required: Tabulon disk 2\n"),
      std::string::npos)
      << messages;
  EXPECT_NE(messages.find("The application has not been properly set up."), std::string::npos)
      << messages;
  // The first piece of DATA.DAT is on disk 1, but the file must not be left behind half joined.
  EXPECT_FALSE(fs::exists(App("DATA.DAT")));
  // The log of what was done is still written.
  EXPECT_TRUE(HasLine(LogLines(), "Program=c:\\tabulon\\tabulon"));
}

// A syntax error names the line of the script, also when an earlier line has the same key; the
// line numbers are those of INSTALL.INF as saved (a blank line before each section).
TEST_F(UnattendedTest, SyntaxErrorsNameTheirScriptLine) {
  std::string script = kScript;
  // 28 is the length of the replaced text. The new line lacks its last field and reuses the key
  // Program, so looking the line up by its key would point to the wrong one.
  script.replace(script.find("Runme=RUNME 30 0 A 0 1 0 - A"), 28, "Program=RUNME 30 0 A 0 1 0 -");
  WriteScript(script);
  EXPECT_EQ(Run("[Install]\n"), kExitFailed);
  EXPECT_NE(Messages().find("varnholt-install: Tabulon Setup: Syntax error in INF file, section [FILES], with entry "
                            "\"Program\". (script line 18)\n"),
            std::string::npos)
      << Messages();

  // The search finds the end of the Home line, not its key, which is followed by "=". The cut
  // takes off [PM ITEMS] too, so it is added again after the surplus word.
  WriteScript(kScript.substr(0, kScript.find("Home %d")) + "Home %d more\n[PM ITEMS]\nTabulon=0 %d\\TABULON\n");
  EXPECT_EQ(Run("[Install]\n[Disks]\n2=./disk2\n"), kExitFailed);
  // The six file lines are 17 to 22, then a blank line, [INI ITEMS] at 24 and Home at 25.
  EXPECT_NE(Messages().find("section [INI ITEMS], with entry \"Home\". (script line 25)\n"), std::string::npos)
      << Messages();
}

// A disk answer that does not hold the disk's files is not given twice.
TEST_F(UnattendedTest, WrongDiskAnswerIsNotRepeated) {
  // The folder ./disk1 exists, so the answer passes the check made at the start; it turns out
  // wrong when the second piece of DATA is not there. Asking again would get the same answer, so
  // the run has to end.
  EXPECT_EQ(Run("[Install]\n[Disks]\n2=./disk1\n"), kExitFailed);
  EXPECT_NE(Messages().find("The disk's files are not in"), std::string::npos) << Messages();
}

// Mistakes in the answers file give status 2, a message that quotes the offending entry, and no
// installed file. Some can be seen in the file alone, others need the script to compare with.
TEST_F(UnattendedTest, BadAnswersFilesAreRefused) {
  struct Case {
    std::string answers;  // nothing: no answers file at all
    std::string message;
  };
  // Components=3 is refused because this script offers two components, while the message for 32
  // quotes the entry itself. Disk numbers are compared as numbers, so 02 repeats 2. Misspelt keys
  // and sections come back with the nearest known name.
  const std::vector<Case> cases = {
      {"[Install]\nReplace=maybe\n", "[Install] Replace=maybe: expected yes, all, no or cancel"},
      {"[Install]\nRetry=often\n", "[Install] Retry=often"},
      {"[Install]\nOnFailure=later\n", "[Install] OnFailure=later: expected keep or remove"},
      {"[Install]\nSkipGroup=perhaps\n", "SkipGroup"},
      {"[Install]\nComponents=1;2\n", "[Install] Components=1;2"},
      {"[Install]\nComponents=32\n", "Components=32"},
      {"[Install]\nComponents=3\n", "[Install] Components: the script offers no component 3"},
      {"[Install]\nDirectroy=C:\\X\n", "[Install] Directroy=C:\\X: unknown key; did you mean Directory?"},
      {"[Install]\nReplace=all\nReplace=no\n", "[Install] Replace: the key is given twice"},
      {"[Install]\n[Disks]\n2=./disk2\n02=./disk1\n", "[Disks] 02=./disk1: disk 2 is given twice"},
      {"[Install]\n[Install]\nReplace=no\n", "[Install]: the section is given twice"},
      {"[Install]\n[Disks]\ntwo=/tmp\n", "[Disks] two=/tmp: the key must be a disk number"},
      // A byte order mark is no part of the first section's name.
      {"\xEF\xBB\xBF[Install]\nReplace=maybe\n", "[Install] Replace=maybe: expected yes, all, no or cancel"},
      {"", "no [Install] section"},
      {"[Disks]\n2=./disk1\n", "no [Install] section"},
      {"[Install]\n[Instal]\nReplace=no\n", "[Instal]: unknown section; an answers file has [Install], [Disks] and "
                                             "[Uninstall]; did you mean Install?"},
      // Disks are checked against the script's set before anything is written.
      {"[Install]\n[Disks]\n7=./disk2\n", "the script's set has no disk 7 (it has 2 disks)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Reset();
    EXPECT_EQ(Run(c.answers), kExitBadUsage);
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    // The program is the script's first file, so its absence shows that copying had not begun.
    EXPECT_FALSE(fs::exists(App("TABULON")));
  }
  messages_.str("");
  // The script argument is empty here, but the answers file is judged first, so the default
  // INSTALL.INF does not come into play.
  EXPECT_EQ(RunUnattended(prefix_.machine(), (media_ / "missing.ini").string(), "", messages_), kExitBadUsage);
  EXPECT_NE(Messages().find("cannot read the answers file"), std::string::npos) << Messages();
  // A FIFO where the answers file should be is refused at once instead of waiting for a writer.
  ASSERT_EQ(::mkfifo((media_ / "fifo.ini").c_str(), 0600), 0);
  messages_.str("");
  EXPECT_EQ(RunUnattended(prefix_.machine(), (media_ / "fifo.ini").string(), "", messages_), kExitBadUsage);
  EXPECT_NE(Messages().find("is not a regular file"), std::string::npos) << Messages();
}

// A 1-bit bitmap file of 2 x 2 pixels with the 40-byte header.
std::string SmallBitmapFile() {
  // 14 bytes of file header, 40 of info header, two colours of 4 bytes and two rows of 4 bytes: 70
  // bytes. The colours start at 54 and the pixels at 62.
  std::string bytes(14 + 40 + 8 + 8, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  bytes[14] = 40;
  bytes[18] = 2;  // width
  bytes[22] = 2;  // height
  bytes[26] = 1;  // planes
  bytes[28] = 1;  // bits per pixel
  // The second colour starts at 54 + 4 = 58; its three colour bytes are set and the reserved
  // fourth stays zero.
  for (int i = 0; i < 3; ++i) bytes[58 + i] = '\xff';  // colour 1 is white
  // A row is padded to 4 bytes and the bottom row comes first. 0x80 sets the left pixel of the
  // bottom row, and 0x40 at offset 66 the right pixel of the top row.
  bytes[62] = '\x80';
  bytes[66] = '\x40';
  return bytes;
}

// The background bitmap is loaded and checked as the windowed installer does: message 7 and a
// failed installation when it cannot be used.
TEST_F(UnattendedTest, BackgroundBitmapIsChecked) {
  struct Case {
    const char* name;
    std::string file;  // nothing: no such file on the disk
    int status;
  };
  const std::vector<Case> cases = {
      {"missing", "", kExitFailed},
      {"not a bitmap", "just text, not a picture", kExitFailed},
      {"24 bits per pixel", [] {
         std::string deep = SmallBitmapFile();
         // Just the depth field changes, so the refusal comes from the depth and not from a
         // damaged file.
         deep[28] = 24;
         return deep;
       }(),
       kExitFailed},
      {"a bitmap", SmallBitmapFile(), kExitSucceeded},
  };
  std::string script = kScript;
  // Inserted directly before [DISKS], so both lines become the end of [APPLICATION].
  script.insert(script.find("[DISKS]"), "BACKGROUND=BITMAP\nBITMAP FILE=BACK.BMP\n");
  WriteScript(script);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // Takes away the bitmap of the case before, which the "missing" case and a fresh start depend
    // on.
    fs::remove(media_ / "disk1" / "BACK.BMP");
    if (!c.file.empty()) WriteHost(media_ / "disk1" / "BACK.BMP", c.file);
    EXPECT_EQ(Run("[Install]\nSkipGroup=yes\n[Disks]\n2=./disk2\n"), c.status) << Messages();
    const bool refused = Messages().find("Unable to locate or access bitmap file.") != std::string::npos;
    // Checked in both directions: the message appears with a failure and must be absent when the
    // bitmap is accepted.
    EXPECT_EQ(refused, c.status == kExitFailed) << Messages();
    // A refused bitmap ends the run before the first file is copied.
    EXPECT_EQ(fs::exists(App("TABULON")), c.status == kExitSucceeded);
  }
}

// Installed and removed again without a window: the group with its extra item goes too, a
// changed file stays unless the answers say otherwise, bad answers are a usage error.
TEST_F(UnattendedTest, RemovedAgainWithoutAWindow) {
  ASSERT_EQ(Run("[Install]\nComponents=all\n[Disks]\n2=./disk2\n"), kExitSucceeded) << Messages();
  // The record is kept in the prefix's private store, not in the application directory.
  EXPECT_FALSE(fs::exists(App("UNINSTAL.DAT")));
  EXPECT_FALSE(fs::is_empty(prefix_.root() / "records"));
  bool removeEntry = false;
  // The menu entry is recognised by its name and by the option followed by a space, which shows
  // that a directory was appended to the menu command.
  for (const auto& entry : fs::directory_iterator(prefix_.root() / "xdg-data" / "applications")) {
    const std::string text = ReadHost(entry.path());
    removeEntry = removeEntry || (text.find("Name=Remove Tabulon") != std::string::npos &&
                                  text.find(" --uninstall ") != std::string::npos);
  }
  EXPECT_TRUE(removeEntry);
  // Makes the file differ from what was installed, so the removal has to decide whether to keep
  // it.
  WriteHost(App("SAMPLE.TXT"), "my own notes");

  messages_.str("");
  WriteHost(media_ / "bad.ini", "[Uninstall]\nKeepChanged=perhaps\n");
  // Run before the real removal: it has to stop at the answers file, or the checks further down
  // would find nothing left to remove.
  EXPECT_EQ(RunUninstallUnattended(prefix_.machine(), "C:\\TABULON", (media_ / "bad.ini").string(), messages_),
            kExitBadUsage);
  EXPECT_NE(Messages().find("[Uninstall] KeepChanged=perhaps: expected yes or no"), std::string::npos) << Messages();

  messages_.str("");
  // Here the directory is given as a host path, which UninstallDirectory turns into C:\TABULON.
  // With no answers file the changed file is kept, and the status is still 0.
  EXPECT_EQ(RunUninstallUnattended(prefix_.machine(), App("").string(), "", messages_), kExitSucceeded) << Messages();
  EXPECT_NE(Messages().find("varnholt-install: Kept c:\\tabulon\\sample.txt: changed since the installation\n"),
            std::string::npos)
      << Messages();
  EXPECT_TRUE(fs::exists(App("SAMPLE.TXT")));
  EXPECT_FALSE(fs::exists(App("TABULON")));
  EXPECT_TRUE(engine::ExistingProgramGroups(prefix_.machine()).empty());
  // Getting the default "(none)" back shows that the key is gone; an empty value would come back
  // as an empty string.
  EXPECT_EQ(platform::profile::GetPrivateProfileString("Options", "Home", "(none)", "TABULON.INI"), "(none)");
  // The settings file the installation made is gone with its last key.
  EXPECT_FALSE(fs::exists(Windows() / "TABULON.INI"));
  // Host file names depend on case, so both spellings are checked.
  EXPECT_FALSE(fs::exists(Windows() / "tabulon.ini"));

  messages_.str("");
  // The folder still exists because of SAMPLE.TXT, yet the record went with the first removal.
  // What counts is the record, not the folder.
  EXPECT_EQ(RunUninstallUnattended(prefix_.machine(), "C:\\TABULON", "", messages_), kExitNothingToRemove);
  EXPECT_NE(Messages().find("holds no uninstall record"), std::string::npos) << Messages();
}

// Every file and its content under a folder, "/" after directories.
std::map<std::string, std::string> TreeOf(const fs::path& root) {
  // A map makes the comparison independent of the order in which the file system lists entries.
  // Directories are entered too, so an empty folder left behind shows up. Modes and times are not
  // compared.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    if (!entry.is_directory()) bytes << in.rdbuf();
    tree[entry.is_directory() ? name + "/" : name] = bytes.str();
  }
  return tree;
}

// A failed installation keeps what it installed and names the command that removes it, or,
// with OnFailure=remove, takes it back: the prefix and the menu folders as before.
TEST_F(UnattendedTest, AFailedInstallationIsKeptOrTakenBack) {
  // Taken before Run writes answers.ini, which is why that file is deleted before each comparison
  // below.
  const auto before = TreeOf(prefix_.root());
  // Disk 1 given as disk 2 makes the run fail part way: the files before DATA are installed by
  // then, so there is something to keep or take back.
  EXPECT_EQ(Run("[Install]\nOnFailure=keep\n[Disks]\n2=./disk1\n"), kExitFailed);
  EXPECT_NE(Messages().find("You must manually remove the files that were installed on your drive."),
            std::string::npos)
      << Messages();
  EXPECT_NE(Messages().find("varnholt-install: the installation did not finish; what it installed stays in "
                            "c:\\tabulon. To remove it, run: "),
            std::string::npos)
      << Messages();
  // The command ends the way RemovalCommand builds it, with the directory in single quotes and
  // --yes last.
  EXPECT_NE(Messages().find(" --uninstall 'c:\\tabulon' --yes\n"), std::string::npos) << Messages();
  EXPECT_TRUE(ReadHost(App("TABULON")) == kProgram);

  messages_.str("");
  // Does what the message advises, with the directory spelt as it was printed.
  ASSERT_EQ(RunUninstallUnattended(prefix_.machine(), "c:\\tabulon", "", messages_), kExitSucceeded) << Messages();
  fs::remove(media_ / "answers.ini");
  // Equality over the whole prefix also covers the uninstall records, the settings files and the
  // menu folders.
  EXPECT_EQ(TreeOf(prefix_.root()), before);

  messages_.str("");
  EXPECT_EQ(Run("[Install]\nOnFailure=remove\n[Disks]\n2=./disk1\n"), kExitFailed);
  EXPECT_NE(Messages().find("varnholt-install: the installation did not finish; removing what it installed"),
            std::string::npos)
      << Messages();
  // Nothing is left after taking it back, so the advice on removing it must not appear.
  EXPECT_EQ(Messages().find("To remove it"), std::string::npos) << Messages();
  fs::remove(media_ / "answers.ini");
  EXPECT_EQ(TreeOf(prefix_.root()), before);
}

// Paths in the answers file meet the rules of the directory dialog's field before anything is
// written: a clear message naming the cause, status 2, no folder made.
TEST_F(UnattendedTest, PathsThatTheFieldWouldRefuseEndBeforeAnythingIsWritten) {
  fs::create_directories(prefix_.c() / "Long Folder Name");
  struct Case {
    std::string answers;
    std::string message;
  };
  // The examples separate the rules: TAB.CALC has a short name but four letters in its extension,
  // nine letters A exceed the eight allowed before the dot, Q: does not exist and R: cannot be
  // written. "." in a relative path means the folder of the answers file, so ".." leads to the
  // root of C:.
  const std::vector<Case> cases = {
      {"[Install]\nDirectory=C:\\Program Files\\Tabulon Calculator\n", "a DOS path holds no spaces"},
      {"[Install]\nDirectory=C:\\TABULONCALC\n", "the name \"TABULONCALC\" is longer than 8.3"},
      {"[Install]\nDirectory=C:\\TAB.CALC\n", "the name \"TAB.CALC\" is longer than 8.3"},
      {"[Install]\nDirectory=C:\\TAB*\n", "a DOS path holds no \"*\""},
      {"[Install]\nDirectory=C:/TABULON\n", "\"/\" is no DOS path separator"},
      {"[Install]\nDirectory=Q:\\TABULON\n", "there is no drive Q:"},
      {"[Install]\nDirectory=R:\\TABULON\n", "drive R: is read-only"},
      {"[Install]\nDirectory=C:\\" + std::string(9, 'A') + "\n", "longer than 8.3"},
      {"[Install]\nDirectory=C:\\" + [] {
         std::string deep;
         // Ten names of eight letters with their backslashes make 90 characters, 93 with C:\. Each
         // name alone is a valid 8.3 name, so just the limit of 79 for the full path can refuse
         // this one.
         for (int i = 0; i < 10; ++i) deep += "ABCDEFGH\\";
         return deep;
       }() + "\n",
       "longer than 79 characters as a full path"},
      // Host folders: a new name must be 8.3 already, and the folder must be on a writable drive.
      {"[Install]\nDirectory=./Tabulon Calculator\n", "the name \"Tabulon Calculator\" holds a space"},
      {"[Install]\nDirectory=./kettlebrew\n", "the name \"kettlebrew\" is longer than 8.3"},
      {"[Install]\nDirectory=C:\\\n", "the drive root C:\\ cannot hold an application"},
      {"[Install]\nDirectory=..\n", "the drive root C:\\ cannot hold an application"},
      // A disk's folder is read: it must be there, whichever way it is named.
      {"[Install]\n[Disks]\n2=./missing\n", "[Disks] 2=./missing: the folder " + (prefix_.c() / "MEDIA" / "missing").string() + " does not exist"},
      {"[Install]\n[Disks]\n2=C:\\MEDIA\\MISSING\n", "[Disks] 2=C:\\MEDIA\\MISSING: the folder C:\\MEDIA\\MISSING does not exist"},
      {"[Install]\nDirectory=/varnholt-no-such-folder/app\n", "only drive Z: reaches /varnholt-no-such-folder/app, and it is read-only"},
      {"[Install]\n[Disks]\n2=C:\\MEDIA\\DISK 2\n", "[Disks] 2=C:\\MEDIA\\DISK 2: a DOS path holds no spaces"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Reset();
    EXPECT_EQ(Run(c.answers), kExitBadUsage);
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    EXPECT_FALSE(fs::exists(App("TABULON")));
    // Looks at the root of C: after each case, because a folder created before the refusal would
    // appear there under some new name.
    for (const auto& entry : fs::directory_iterator(prefix_.c())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "WINDOWS" || name == "MEDIA" || name == "SCRIPT.TXT" || name == "Long Folder Name") << name;
    }
  }
}

// A host folder reached by a writable drive is installed into, and the last line names both
// the DOS path and the host folder.
TEST_F(UnattendedTest, AHostFolderIsInstalledIntoAndNamedAtTheEnd) {
  fs::create_directories(prefix_.c() / "Apps Here");
  // From the answers file's folder, ../Apps Here/TAB is a folder in the root of C:. The existing
  // parent may have a long name with a space; the new part TAB has to be a valid DOS name itself.
  ASSERT_EQ(Run("[Install]\nDirectory=../Apps Here/TAB\nSkipGroup=yes\n[Disks]\n2=./disk2\n"), kExitSucceeded)
      << Messages();
  // The folder "Apps Here" is reached under the DOS name APPS HER, its first eight characters in
  // capitals.
  const auto installed = prefix_.machine().Resolve("C:\\APPS HER\\TAB");
  ASSERT_TRUE(installed.ok() && installed.value.exists) << Messages();
  // Compares the folders themselves rather than their spelling, since two different paths can lead
  // to the same folder.
  EXPECT_TRUE(fs::equivalent(installed.value.host.parent_path(), prefix_.c() / "Apps Here"));
  // The host file may have been created in either case.
  EXPECT_TRUE(fs::exists(installed.value.host / "TABULON") || fs::exists(installed.value.host / "tabulon"));
  const std::string host = installed.value.host.string();
  EXPECT_NE(Messages().find("varnholt-install: installed into C:\\APPS HER\\TAB (host folder " + host + ")\n"),
            std::string::npos)
      << Messages();
}

// A new host folder is named in any case; its DOS name is what it was called.
TEST_F(UnattendedTest, ANewLowerCaseHostFolderIsInstalledInto) {
  ASSERT_EQ(Run("[Install]\nDirectory=../kettle\nSkipGroup=yes\n[Disks]\n2=./disk2\n"), kExitSucceeded) << Messages();
  // ../kettle leads to C:\KETTLE. Six letters fit the 8.3 form, so lower case alone is no reason
  // to refuse the name.
  const auto installed = prefix_.machine().Resolve("C:\\KETTLE\\TABULON");
  EXPECT_TRUE(installed.ok() && installed.value.exists) << Messages();
}

// The script's own DIRECTORY meets the same rules when no answer replaces it: refused with the
// cause and status 2 before anything is written. One without a drive is a folder of C:.
TEST_F(UnattendedTest, TheScriptsDirectoryIsCheckedBeforeAnythingIsWritten) {
  struct Case {
    std::string directory;
    std::string message;  // empty: installs
  };
  // The first message quotes "program files" in lower case although the script has capitals. The
  // last entry has no drive and has to end up in C:\KETTLE.
  const Case cases[] = {
      {"C:\\PROGRAM FILES\\KETTLE", "the name \"program files\" holds a space"},
      {"C:\\", "the drive root C:\\ cannot hold an application"},
      {"C:\\X,Y\"Z", "holds the character \",\""},
      {"R:\\KETTLE", "drive R: is read-only"},
      {"KETTLE", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    Reset();
    std::string script = kScript;
    script.replace(script.find("DIRECTORY=C:\\TABULON"), std::string("DIRECTORY=C:\\TABULON").size(),
                   "DIRECTORY=" + c.directory);
    WriteScript(script);
    if (c.message.empty()) {
      EXPECT_EQ(Run("[Install]\nSkipGroup=yes\n[Disks]\n2=./disk2\n"), kExitSucceeded) << Messages();
      EXPECT_NE(Messages().find("installed into C:\\KETTLE"), std::string::npos) << Messages();
      // Reset clears C:\TABULON but not this folder, which would otherwise count as a stray one in
      // the root of C:.
      fs::remove_all(prefix_.c() / "kettle");
      continue;
    }
    EXPECT_EQ(Run("[Install]\nSkipGroup=yes\n[Disks]\n2=./disk2\n"), kExitBadUsage);
    // The message has to name the script as the source, so that the user does not search the
    // answers file for the mistake.
    EXPECT_NE(Messages().find("the script's DIRECTORY="), std::string::npos) << Messages();
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    for (const auto& entry : fs::directory_iterator(prefix_.c())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "WINDOWS" || name == "MEDIA" || name == "SCRIPT.TXT") << name;
    }
  }
}

// Texts of the script are in the Windows code page; a terminal gets them in UTF-8.
TEST_F(UnattendedTest, ScriptTextsReachTheTerminalInUtf8) {
  std::string script = kScript;
  // In the Windows code page \xFC is u with diaeresis and \x80 is the euro sign. In UTF-8 they
  // become the two bytes C3 BC and the three bytes E2 82 AC expected below.
  script.replace(script.find("TITLE=Tabulon Setup"), std::string("TITLE=Tabulon Setup").size(),
                 "TITLE=Gr\xFCner Tee \x80");
  WriteScript(script);
  ASSERT_EQ(Run("[Install]\nSkipGroup=yes\n[Disks]\n2=./disk2\n"), kExitSucceeded) << Messages();
  EXPECT_NE(Messages().find("varnholt-install: Gr\xC3\xBCner Tee \xE2\x82\xAC: The installation is complete"),
            std::string::npos)
      << Messages();
}

// --list: one TAB-separated line per installed application; a damaged record is named and
// makes the status 1 without hiding the others.
TEST_F(UnattendedTest, ListNamesWhatThePrefixHolds) {
  std::ostringstream out;
  std::ostringstream problems;
  // An empty prefix is no error: the list is empty and the status is 0.
  EXPECT_EQ(ListInstalled(prefix_.machine(), out, problems), kExitSucceeded);
  EXPECT_EQ(out.str(), "");
  ASSERT_EQ(Run("[Install]\nGroup=Tabulon Tools\n[Disks]\n2=./disk2\n"), kExitSucceeded) << Messages();
  EXPECT_EQ(ListInstalled(prefix_.machine(), out, problems), kExitSucceeded) << problems.str();
  std::vector<std::string> fields;
  std::istringstream line(out.str());
  for (std::string field; std::getline(line, field, '\t');) fields.push_back(field);
  // The fields are the name, the DOS directory, the host folder, the group and the time of
  // installation. The line feed is not a separator here, so it stays at the end of the last field.
  ASSERT_EQ(fields.size(), 5u) << out.str();
  EXPECT_EQ(fields[0], "Tabulon");
  EXPECT_EQ(fields[1], "C:\\TABULON");
  EXPECT_TRUE(fs::equivalent(fields[2], App(""))) << fields[2];
  EXPECT_EQ(fields[3], "Tabulon Tools");
  // The time differs from run to run, so just its length is checked: 16 characters and the line
  // feed.
  EXPECT_EQ(fields[4].size(), std::string("2026-12-18 04:30\n").size()) << fields[4];
  EXPECT_EQ(fields[4].back(), '\n');

  WriteHost(prefix_.root() / "records" / "0123456789abcdef0123456789abcdef.rec", "not a record\r\n");
  out.str("");
  // The damaged file turns the status to 1 and is named on the second stream, while the good
  // record still has its line on the first.
  EXPECT_EQ(ListInstalled(prefix_.machine(), out, problems), kExitFailed);
  EXPECT_NE(out.str().find("Tabulon\tC:\\TABULON\t"), std::string::npos) << out.str();
  EXPECT_NE(problems.str().find("0123456789abcdef0123456789abcdef.rec is damaged"), std::string::npos) << problems.str();
}

// The removal's answers follow the same rules: a slip is named with the key it was meant to be,
// and a key given twice is refused.
TEST(UninstallAnswersTest, SlipsAndRepeatsAreRefused) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The second text spells the repeated key in lower case: keys are compared without regard to
  // case, and the message quotes the repeated spelling.
  const Case cases[] = {
      {"[Uninstall]\nKeepChange=no\n", "[Uninstall] KeepChange=no: unknown key; did you mean KeepChanged?"},
      {"[Uninstall]\nKeepChanged=no\nkeepchanged=yes\n", "[Uninstall] keepchanged: the key is given twice"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseUninstallAnswers(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// A machine without the host-root drive: a folder outside every drive is named, with the
// drives.ini section that would reach it.
TEST(HostFolders, AFolderThatNoDriveReachesNamesTheSectionThatWould) {
  const test_support::ScratchDir scratch("varnholt-host-");
  const fs::path& root = scratch.path();
  fs::create_directories(root / "c");
  fs::create_directories(root / "elsewhere");
  // The single drive C: covers root/c, so root/elsewhere lies outside the drives of this machine.
  platform::dos::DriveConfig c;
  c.letter = 'C';
  c.hostRoot = root / "c";
  const auto machine = platform::dos::Machine::WithDrives({c}, root);
  const platform::dos::HostFolderInDos found = platform::dos::HostFolderToDos(*machine, root / "elsewhere", platform::dos::HostAccess::Read);
  EXPECT_FALSE(found.ok());
  EXPECT_NE(found.problem.find("no drive reaches " + (root / "elsewhere").string()), std::string::npos) << found.problem;
  // The problem text contains the section to add, with the folder as its path, and the drives.ini
  // file it belongs in. C: is taken, and the proposal is [D].
  EXPECT_NE(found.problem.find("[D] path=" + (root / "elsewhere").string() + " type=fixed in " +
                               (root / "drives.ini").string()),
            std::string::npos)
      << found.problem;
  // The folder NEW does not exist yet. Asking for write access to a new folder inside a drive is
  // accepted and gives its future DOS name.
  const platform::dos::HostFolderInDos inside = platform::dos::HostFolderToDos(*machine, root / "c" / "NEW", platform::dos::HostAccess::Write);
  EXPECT_TRUE(inside.ok()) << inside.problem;
  EXPECT_EQ(inside.dosPath, "C:\\NEW");
}

// The words of the uninstall command line come back as they were, whatever the folders hold.
TEST(UninstallCommandTest, WordsWithSpacesAndBracketsAreQuoted) {
  struct Case {
    std::string program;
    std::string prefix;
    std::string command;
  };
  // A space, comma, bracket or quote puts the whole word in double quotes, and a quote inside is
  // doubled. The prefix is one word together with its variable name, so the quotes enclose both.
  // The last program name has 301 characters and exceeds the 200 allowed, so the command is empty.
  const std::vector<Case> cases = {
      {"/usr/bin/varnholt-install", "", "/usr/bin/varnholt-install --uninstall"},
      {"/opt/My Tools/varnholt-install", "", "\"/opt/My Tools/varnholt-install\" --uninstall"},
      {"/opt/t)/vi", "/home/me/a]b", "/usr/bin/env \"VARNHOLT_PREFIX=/home/me/a]b\" \"/opt/t)/vi\" --uninstall"},
      {"/opt/a,b/vi", "/p q", "/usr/bin/env \"VARNHOLT_PREFIX=/p q\" \"/opt/a,b/vi\" --uninstall"},
      {"/opt/say \"hi\"/vi", "", "\"/opt/say \"\"hi\"\"/vi\" --uninstall"},
      {"/" + std::string(300, 'x'), "", ""},
  };
  for (const Case& c : cases) {
    const std::string command = UninstallCommandFor(c.program, c.prefix);
    EXPECT_EQ(command, c.command) << c.program;
    if (command.empty()) continue;
    std::vector<std::string> words = {c.program, "--uninstall"};
    if (!c.prefix.empty()) words.insert(words.begin(), {"/usr/bin/env", "VARNHOLT_PREFIX=" + c.prefix});
    // Splitting the command has to give back the same words; the expected text alone would not
    // show that the quoting can be undone.
    EXPECT_EQ(platform::dde::SplitCommandWords(command), words);
  }
}

// The window's messages stay as they are; standard error gets the cause beside them.
TEST_F(UnattendedTest, FailuresNameTheirCause) {
  // Sizes in the script that understate the files: the space check passes, the disk fills up.
  std::string script = kScript;
  for (const char* size : {"TABULON 3000", "RUNME 30", "DATA.DA0 5000"}) {
    const std::string from(size);
    // Turns "TABULON 3000" into "TABULON 1", and the other two likewise. The declared sizes fall
    // from 8466 to 439 bytes, so the shortage shows up while copying.
    script.replace(script.find(from), from.size(), from.substr(0, from.find(' ')) + " 1");
  }
  WriteScript(script);
  fs::create_directories(prefix_.root() / "ramdisk");
  EXPECT_EQ(Run("[Install]\nDirectory=E:\\TABULON\nSkipGroup=yes\n[Disks]\n2=./disk2\n"), kExitFailed);
  EXPECT_NE(Messages().find("Unable to copy"), std::string::npos) << Messages();
  EXPECT_NE(Messages().find("varnholt-install: cannot copy c:\\media\\disk1\\"), std::string::npos) << Messages();
  EXPECT_NE(Messages().find(" to e:\\tabulon"), std::string::npos) << Messages();
  // The number of free bytes is not fixed, so the text before and after it is checked separately.
  EXPECT_NE(Messages().find(": disk full ("), std::string::npos) << Messages();
  EXPECT_NE(Messages().find(" bytes free on drive E:)"), std::string::npos) << Messages();

  messages_.str("");
  fs::create_directories(media_ / "empty");
  // Uses the answers file of the run above, which is valid. A missing script is a failed
  // installation with status 1, not a usage error.
  EXPECT_EQ(RunUnattended(prefix_.machine(), (media_ / "answers.ini").string(),
                          (media_ / "empty" / "INSTALL.INF").string(), messages_),
            kExitFailed);
  EXPECT_NE(Messages().find("varnholt-install: no INSTALL.INF in C:\\MEDIA\\EMPTY (host folder " +
                            (media_ / "empty").string() + ")\n"),
            std::string::npos)
      << Messages();
}

// Covers the forms of the command line as a table. A wrong combination has to give Bad with a
// reason rather than fall back to another mode.
TEST(InstallArgumentsTest, Forms) {
  using Mode = InstallArguments::Mode;
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
    std::string answers;
    std::string script;  // the directory with the uninstall modes
  };
  // After "--" a word with a leading dash is the script. --yes belongs to --uninstall and is
  // refused without it; --answers with --uninstall also makes the removal unattended. An empty
  // value after "=" is treated like a missing one, and options without a value refuse one.
  const std::vector<Case> cases = {
      {{}, Mode::Interactive, "", ""},
      {{"A:\\INSTALL.INF"}, Mode::Interactive, "", "A:\\INSTALL.INF"},
      {{"--", "-ODD.INF"}, Mode::Interactive, "", "-ODD.INF"},
      {{"--uninstall", "C:\\TABULON"}, Mode::Uninstall, "", "C:\\TABULON"},
      {{"--uninstall=/x/tabulon", "--yes"}, Mode::UninstallUnattended, "", "/x/tabulon"},
      {{"--answers", "a.ini", "--uninstall", "C:\\T"}, Mode::UninstallUnattended, "a.ini", "C:\\T"},
      {{"--uninstall"}, Mode::Bad, "", ""},
      {{"--uninstall="}, Mode::Bad, "", ""},
      {{"--uninstall", "a", "--uninstall", "b"}, Mode::Bad, "", ""},
      {{"--uninstall", "a", "INSTALL.INF"}, Mode::Bad, "", ""},
      {{"--yes"}, Mode::Bad, "", ""},
      {{"--yes", "--answers", "a.ini"}, Mode::Bad, "", ""},
      {{"--answers", "a.ini"}, Mode::Unattended, "a.ini", ""},
      {{"--answers=a.ini", "dist/INSTALL.INF"}, Mode::Unattended, "a.ini", "dist/INSTALL.INF"},
      {{"dist/INSTALL.INF", "--answers", "a.ini"}, Mode::Unattended, "a.ini", "dist/INSTALL.INF"},
      {{"--help"}, Mode::Help, "", ""},
      {{"-h"}, Mode::Help, "", ""},
      {{"--version"}, Mode::Version, "", ""},
      {{"--list"}, Mode::List, "", ""},
      {{"--list", "INSTALL.INF"}, Mode::Bad, "", ""},
      {{"--list", "--uninstall", "C:\\T"}, Mode::Bad, "", ""},
      {{"--list=x"}, Mode::Bad, "", ""},
      {{"--answers"}, Mode::Bad, "", ""},
      {{"--answers="}, Mode::Bad, "", ""},
      {{"--answers", "a", "--answers", "b"}, Mode::Bad, "", ""},
      {{"--answers", "a", "x", "y"}, Mode::Bad, "", ""},
      {{"--answers", "a", "--quiet"}, Mode::Bad, "", ""},
      {{"--nonsense"}, Mode::Bad, "", ""},
      {{"-x", "INSTALL.INF"}, Mode::Bad, "", ""},
      {{"--version=2"}, Mode::Bad, "", ""},
      {{"A:\\INSTALL.INF", "B:\\INSTALL.INF"}, Mode::Bad, "", ""},
  };
  for (const Case& c : cases) {
    const InstallArguments parsed = ParseInstallArguments(c.arguments);
    EXPECT_EQ(parsed.mode, c.mode) << ::testing::PrintToString(c.arguments);
    // Fields are compared where the mode gives them a meaning; with Bad, for example, the paths
    // may hold whatever had been read so far.
    if (c.mode == Mode::Unattended) {
      EXPECT_EQ(parsed.answersPath, c.answers);
    }
    if (c.mode == Mode::Unattended || c.mode == Mode::Interactive) {
      EXPECT_EQ(parsed.script, c.script);
    }
    if (c.mode == Mode::Uninstall || c.mode == Mode::UninstallUnattended) {
      EXPECT_EQ(parsed.answersPath, c.answers);
      EXPECT_EQ(parsed.uninstallDirectory, c.script);
    }
    if (c.mode == Mode::Bad) {
      EXPECT_FALSE(parsed.error.empty());
    }
  }
}

// Content decides, not the file name. The fixed umask of 022 makes the expected modes plain
// numbers: 0644 with the execute bits 0111 gives 0755. It applies to the whole process and is put
// back at the end.
TEST(MakeRunnableTest, OnlyProgramsGetExecuteBits) {
  platform::dos::testing::TempPrefix prefix;
  const mode_t mask = ::umask(022);
  struct Case {
    std::string content;
    bool program;
  };
  // The two bytes "#!" are enough for a script, while the ELF signature has to be complete: three
  // of its four bytes do not count. An empty file is no program.
  const std::vector<Case> cases = {
      {std::string("\x7f"
                   "ELF",
                   4),
       true},
      {"#!/bin/sh\n", true},
      {"#!", true},
      {"# comment\n", false},
      {std::string("\x7f"
                   "EL",
                   3),
       false},
      {"", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path file = prefix.root() / ("file" + std::to_string(n++));
    std::ofstream(file, std::ios::binary) << c.content;
    // Set explicitly so that the starting mode does not depend on how the file was created.
    fs::permissions(file, fs::perms(0644));
    EXPECT_EQ(platform::dos::MakeRunnableIfProgram(file), c.program) << n;
    EXPECT_EQ(ModeOf(file), c.program ? 0755u : 0644u) << n;
  }
  // A file that does not exist gives false instead of an exception.
  EXPECT_FALSE(platform::dos::MakeRunnableIfProgram(prefix.root() / "missing"));
  ::umask(mask);
}

#ifdef INSTALL_EXECUTABLE
// The program itself, without any display: the answers path needs none.
TEST_F(UnattendedTest, ProgramRunsWithoutDisplay) {
  WriteHost(media_ / "answers.ini", "[Install]\nSkipGroup=yes\n[Disks]\n2=C:\\MEDIA\\DISK1\n");
  const fs::path err = prefix_.root() / "stderr.txt";
  // Runs the built program through the shell from the media folder, so that relative paths work as
  // a user would type them. Standard error goes to a file that each run overwrites; read it before
  // the next run.
  auto run = [&](const std::string& arguments) {
    const std::string command = "cd '" + media_.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"
                                " VARNHOLT_PREFIX='" +
                                prefix_.root().string() + "' '" INSTALL_EXECUTABLE "' " +
                                arguments + " 2>'" + err.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    // A program ended by a signal gives -1, which matches none of the expected statuses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // A DOS answer for disk 2 that does not hold it: the run fails after the first files.
  EXPECT_EQ(run("--answers answers.ini disk1/INSTALL.INF"), kExitFailed);
  EXPECT_NE(
      ReadHost(err).find("varnholt-install: Tabulon Setup: The following disk is required: Tabulon disk 2"),
      std::string::npos)
      << ReadHost(err);

  WriteHost(media_ / "answers.ini", "[Install]\nSkipGroup=yes\n[Disks]\n2=./disk2\n");
  // Uses the form with "=" where the first run had a separate word, so both ways of giving the
  // file are tried on the real program.
  EXPECT_EQ(run("--answers=answers.ini disk1/INSTALL.INF"), kExitSucceeded) << ReadHost(err);
  EXPECT_TRUE(ReadHost(App("DATA.DAT")) == kData) << App("DATA.DAT");

  EXPECT_EQ(run("--answers"), kExitBadUsage);
  EXPECT_EQ(run("--help"), 0);
  // Unknown options are usage errors before any window is opened.
  EXPECT_EQ(run("--nonsense"), kExitBadUsage);
  EXPECT_NE(ReadHost(err).find("unknown option --nonsense"), std::string::npos) << ReadHost(err);
  EXPECT_EQ(run("--version"), 0);

  EXPECT_EQ(run("--uninstall 'C:\\TABULON' --yes"), kExitSucceeded) << ReadHost(err);
  EXPECT_FALSE(fs::exists(App("DATA.DAT")));
  // The same command again finds no record and has to report that with its own status instead of
  // success.
  EXPECT_EQ(run("--uninstall 'C:\\TABULON' --yes"), kExitNothingToRemove);
}

// The modes without a window never load a Qt library, as the dynamic loader reports it.
TEST_F(UnattendedTest, ModesWithoutWindowLoadNoQt) {
  WriteHost(media_ / "answers.ini", "[Install]\nSkipGroup=yes\n[Disks]\n2=./disk2\n");
  const test_support::ScratchDir scratch("varnholt-libs-");
  struct Case {
    const char* arguments;
    int status;
  };
  // The order matters: the installation has to come before --list and --uninstall, as the removal
  // would otherwise end with the status for nothing to remove.
  const Case cases[] = {
      {"--version", kExitSucceeded},
      {"--help", kExitSucceeded},
      {"--nonsense", kExitBadUsage},
      {"--answers answers.ini disk1/INSTALL.INF", kExitSucceeded},
      {"--list", kExitSucceeded},
      {"--uninstall 'C:\\TABULON' --yes", kExitSucceeded},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const fs::path log = scratch / ("libs" + std::to_string(n++));
    // LD_DEBUG=libs makes the glibc loader report the libraries it looks for, and LD_DEBUG_OUTPUT
    // sends the report to a file with the process number added to its name.
    const std::string command = "cd '" + media_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=libs LD_DEBUG_OUTPUT='" +
                                log.string() + "' VARNHOLT_PREFIX='" + prefix_.root().string() + "' '" INSTALL_EXECUTABLE
                                "' " + c.arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
    std::string loaded;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      // The process number is not known here and child processes write reports of their own, so
      // the files that begin with this case's name and a dot are joined.
      if (entry.path().filename().string().starts_with(log.filename().string() + ".")) loaded += ReadHost(entry.path());
    }
    // Guards the check below: with no report at all, the search for Qt would find nothing and
    // pass.
    EXPECT_NE(loaded.find("libc.so"), std::string::npos) << "no loader report";
    EXPECT_EQ(loaded.find("libQt6"), std::string::npos) << loaded.substr(0, 2000);
  }
}

// While one installation holds the prefix, a second one, and a removal, are refused and write
// nothing; once it ends they run.
TEST_F(UnattendedTest, ASecondRunIntoThePrefixIsRefused) {
  WriteHost(media_ / "answers.ini", "[Install]\nSkipGroup=yes\n[Disks]\n2=./disk2\n");
  const test_support::ScratchDir scratch("varnholt-lock-");
  const fs::path err = scratch / "err.txt";
  auto run = [&](const std::string& arguments) {
    const std::string command = "cd '" + media_.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM VARNHOLT_PREFIX='" +
                                prefix_.root().string() + "' '" INSTALL_EXECUTABLE "' " + arguments + " 2>'" +
                                err.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string problem;
  // The test itself holds the lock, so no second program has to be kept running at the right
  // moment.
  std::optional<InstallationLock> held = InstallationLock::Take(prefix_.root(), problem);
  ASSERT_TRUE(held) << problem;
  EXPECT_FALSE(InstallationLock::Take(prefix_.root(), problem));
  EXPECT_EQ(problem, kAnotherInstallationRunning);
  // Taken once the lock is held, so whatever the lock puts into the prefix is part of both trees.
  // The captured standard error lies outside the prefix for the same reason.
  const auto before = TreeOf(prefix_.root());
  for (const std::string arguments : {"--answers answers.ini disk1/INSTALL.INF", "--uninstall 'C:\\TABULON' --yes"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(run(arguments), kExitBusy);
    // Compared as a whole: the refusal has to be the single line on standard error.
    EXPECT_EQ(ReadHost(err), "varnholt-install: another installation is running in that prefix\n");
    EXPECT_EQ(TreeOf(prefix_.root()), before);
  }
  // The windowed installer is started in the program's place and says the same.
  const std::string windowed = "cd '" + media_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen"
                               " VARNHOLT_PREFIX='" + prefix_.root().string() + "' '" INSTALL_EXECUTABLE "' 2>'" +
                               err.string() + "' >/dev/null";
  const int status = std::system(windowed.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, kExitBusy);
  // Here the windowed program may print lines of its own first, so the message just has to be the
  // last line.
  EXPECT_TRUE(ReadHost(err).ends_with("\nvarnholt-install: another installation is running in that prefix\n") ||
              ReadHost(err) == "varnholt-install: another installation is running in that prefix\n")
      << ReadHost(err);
  // Letting go of the lock is enough: the same installation that was refused above now has to
  // succeed.
  held.reset();
  EXPECT_EQ(run("--answers answers.ini disk1/INSTALL.INF"), kExitSucceeded) << ReadHost(err);
}
#endif

}  // namespace
}  // namespace installer::unattended
