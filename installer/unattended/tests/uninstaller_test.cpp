#include "installer/uninstall/uninstaller.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>

#include "installer/engine/progman_groups.h"
#include "installer/engine/tests/engine_fixture.h"
#include "installer/unattended/in_process_progman.h"
#include "installer/uninstall/installed_state.h"
#include "installer/uninstall/record_keeper.h"
#include "installer/uninstall/record_store.h"
#include "platform/dde/dde_protocol.h"
#include "platform/dos/dos_names.h"
#include "platform/profile/profile.h"
#include "platform/progman/group_store.h"

namespace installer::uninstall {
namespace {

namespace fs = std::filesystem;

// A scripted uninstall UI that records what it is shown.
class FakeUninstallUi : public UninstallUi {
 public:
  bool answer = true;
  std::optional<UninstallPlan> plan;
  std::vector<std::string> steps;
  std::optional<UninstallOutcome> outcome;
  std::string refusal;

  bool Confirm(const UninstallPlan& shown) override {
    plan = shown;
    return answer;
  }
  void Progress(std::string_view step, int) override { steps.emplace_back(step); }
  void Finished(const UninstallOutcome& result) override { outcome = result; }
  void Refused(std::string_view reason) override { refusal = reason; }
};

bool Mentions(const std::vector<std::string>& lines, std::string_view text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Files of a folder tree with their content, and directories, relative to it.
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      tree[name + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      tree[name] = bytes.str();
    }
  }
  return tree;
}

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Differences(const Tree& before, const Tree& after) {
  std::string out;
  for (const auto& [name, bytes] : before) {
    auto found = after.find(name);
    if (found == after.end())
      out += "gone: " + name + "\n";
    else if (found->second != bytes)
      out += "changed: " + name + "\n";
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) == 0) out += "new: " + name + "\n";
  }
  return out;
}

const std::string kScript =
    "[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\APPS\\DEMO\nPM "
    "GROUP=Demo\n"
    "[DIRECTORIES]\n1=SAMPLES\n"
    "[FILES]\n"
    "Base=BASE.TXT 10 0 A 0 1 0 - A\n"
    "Sample=SAMPLE.TXT 6 0 A 0 1 1 - A\n"
    "Keep=KEEP.TXT 3 0 W 0 1 0 - B\n"
    "Shared=SHARED.DLL 4 0 S 0 1 0 - S\n"
    "[INI ITEMS]\n"
    "Home=0 WIN.INI Demo Home %d\n"
    "Wall=0 WIN.INI Desktop Wallpaper demo.bmp\n"
    "Gone=0 DEMO.INI Old Key\n"
    "[PM ITEMS]\nDemo=0 %d\\BASE.TXT\n";

class UninstallerTest : public engine::testing::EngineTest {
 protected:
  explicit UninstallerTest(Made made = Made::Current) : EngineTest(made) {}

  void SetUp() override {
    EngineTest::SetUp();
    // The menu folders a desktop has; the group's files come and go in them.
    fs::create_directories(xdg_.dataHome / "applications");
    fs::create_directories(xdg_.dataHome / "desktop-directories");
    fs::create_directories(xdg_.configHome / "menus" / "applications-merged");
    WriteDos("C:\\DISK1\\BASE.TXT", "0123456789");
    WriteDos("C:\\DISK1\\SAMPLES\\SAMPLE.TXT", "sample");
    WriteDos("C:\\DISK1\\KEEP.TXT", "new");
    WriteDos("C:\\DISK1\\SHARED.DLL", "dll!");
    WriteDos("C:\\WINDOWS\\KEEP.TXT", "old");
    EXPECT_TRUE(platform::profile::WritePrivateProfileString(machine(), "Desktop", "Wallpaper", "old.bmp", "WIN.INI"));
    EXPECT_TRUE(platform::profile::WritePrivateProfileString(machine(), "Old", "Key", "1", "DEMO.INI"));
    WriteScript(kScript);
    ui.directorySteps = {{engine::kButtonContinue, std::string("C:\\APPS\\DEMO")}};
  }

  void Install() {
    engine::ShellProgramGroups groups(shell_, 50);
    groups.OfferUninstall("/opt/bin/varnholt-install --uninstall");
    engine::Installer grouped(machine(), ui, &groups);
    ASSERT_TRUE(StartOf(grouped));
    grouped.RunSequence();
    ASSERT_TRUE(grouped.Succeeded()) << (ui.errors.empty() ? std::string() : ui.errors[0].text);
  }

  UninstallStatus Remove(UninstallOptions options = {}) {
    return Uninstall(prefix.machine(), "C:\\APPS\\DEMO", options, &shell_, uninstallUi);
  }

  // The record the installation keeps in the store for C:\APPS\DEMO.
  std::optional<UninstallRecord> StoredRecord() {
    const StoreRead read = ReadStoredRecord(prefix.root(), "c:\\apps\\demo");
    UninstallRecord record;
    if (read.status != StoreStatus::kOk || !ParseRecord(read.bytes, record).ok()) return std::nullopt;
    return record;
  }

  std::vector<std::string> GroupItems(const std::string& name) {
    platform::progman::GroupStore store(prefix.machine());
    store.Load();
    for (const auto& g : store.Groups()) {
      if (g.group.name != name) continue;
      std::vector<std::string> items;
      for (const auto& item : g.group.items) items.push_back(item.name);
      return items;
    }
    return {"(no group)"};
  }

  std::string Ini(const std::string& section, const std::string& key,
                  const std::string& file = "WIN.INI") {
    return platform::profile::GetPrivateProfileString(machine(), section, key, "(none)", file);
  }

  platform::progman::XdgDirectories xdg_{prefix.root() / "xdg" / "data",
                                         prefix.root() / "xdg" / "config"};
  unattended::InProcessProgman shell_{prefix.machine(), xdg_};
  FakeUninstallUi uninstallUi;
};

TEST_F(UninstallerTest, TheInstallationWritesItsRecordAsItGoes) {
  Install();
  // Nothing the uninstaller trusts lies in the application directory.
  EXPECT_FALSE(ExistsDos("C:\\APPS\\DEMO\\UNINSTAL.DAT"));
  EXPECT_EQ(fs::status(RecordStoreDirectory(prefix.root())).permissions(), fs::perms::owner_all);
  const std::optional<UninstallRecord> stored = StoredRecord();
  ASSERT_TRUE(stored);
  const UninstallRecord& record = *stored;
  EXPECT_EQ(record.application, "Demo");
  EXPECT_EQ(record.directory, "c:\\apps\\demo");
  EXPECT_EQ(record.createdDirectories,
            (std::vector<std::string>{"c:\\apps", "c:\\apps\\demo", "c:\\apps\\demo\\samples"}));
  ASSERT_EQ(record.files.size(), 4u);
  EXPECT_EQ(record.files[0].path, "c:\\apps\\demo\\base.txt");
  EXPECT_EQ(record.files[0].sha256, Sha256Hex("0123456789"));
  EXPECT_TRUE(record.files[2].replaced);
  EXPECT_TRUE(record.files[3].shared);
  ASSERT_EQ(record.backups.size(), 1u);
  EXPECT_EQ(record.backups[0].original, "c:\\windows\\keep.txt");
  EXPECT_EQ(record.backups[0].sha256, Sha256Hex("old"));
  ASSERT_EQ(record.iniChanges.size(), 3u);
  EXPECT_TRUE(record.iniChanges[0].sectionCreated);
  EXPECT_EQ(record.iniChanges[0].written, "c:\\apps\\demo");
  EXPECT_EQ(record.iniChanges[1].previous, "old.bmp");
  EXPECT_EQ(record.iniChanges[2].written, std::nullopt);
  EXPECT_EQ(record.iniChanges[2].previous, "1");
  ASSERT_TRUE(record.group);
  EXPECT_FALSE(record.group->existedBefore);
  EXPECT_EQ(record.group->items,
            (std::vector<GroupItemRecord>{
                {"Demo", "c:\\apps\\demo\\BASE.TXT"},
                {"Remove Demo", "/opt/bin/varnholt-install --uninstall c:\\apps\\demo"}}));
  EXPECT_EQ(GroupItems("Demo"), (std::vector<std::string>{"Demo", "Remove Demo"}));
  // INSTALL.LOG names only what the script asked for.
  EXPECT_FALSE(Mentions(LinesDos("C:\\APPS\\DEMO\\INSTALL.LOG"), "Remove Demo"));
}

TEST_F(UninstallerTest, RemovingPutsTheMachineBackAsItWasAndASecondRunChangesNothing) {
  const Tree before = Snapshot(prefix.root());
  Install();
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved) << uninstallUi.refusal;
  ASSERT_TRUE(uninstallUi.plan);
  EXPECT_TRUE(Mentions(uninstallUi.plan->removals, "c:\\apps\\demo\\base.txt"));
  EXPECT_TRUE(Mentions(uninstallUi.plan->removals, "keep.txt (the version before is put back)"));
  EXPECT_TRUE(Mentions(uninstallUi.plan->keeps, "shared.dll: shared with other programs"));
  EXPECT_TRUE(Mentions(uninstallUi.steps, "Put back c:\\windows\\keep.txt"));
  ASSERT_TRUE(uninstallUi.outcome);
  EXPECT_TRUE(uninstallUi.outcome->complete);

  // The shared file stays where it was installed; everything else is as before.
  Tree after = Snapshot(prefix.root());
  EXPECT_EQ(after.erase("drive_c/WINDOWS/SYSTEM/shared.dll") +
                after.erase("drive_c/WINDOWS/SYSTEM/SHARED.DLL"),
            1u);
  EXPECT_EQ(Differences(before, after), "") << after["drive_c/WINDOWS/WIN.INI"];
  EXPECT_EQ(Ini("Desktop", "Wallpaper"), "old.bmp");
  EXPECT_EQ(Ini("Old", "Key", "DEMO.INI"), "1");

  const Tree once = Snapshot(prefix.root());
  FakeUninstallUi again;
  EXPECT_EQ(Uninstall(prefix.machine(), "C:\\APPS\\DEMO", {}, &shell_, again), UninstallStatus::kNothingToRemove);
  EXPECT_NE(again.refusal.find("no uninstall record"), std::string::npos);
  EXPECT_EQ(Differences(once, Snapshot(prefix.root())), "");
}

TEST_F(UninstallerTest, WhatTheUserChangedStaysAndIsNamedUnlessToldOtherwise) {
  Install();
  WriteDos("C:\\APPS\\DEMO\\BASE.TXT", "edited by the user");
  EXPECT_TRUE(platform::profile::WritePrivateProfileString("Desktop", "Wallpaper", "mine.bmp", "WIN.INI"));
  WriteDos("C:\\APPS\\DEMO\\NOTES.TXT", "the user's own");

  // A file the installation did not make stays, named, and the removal is not complete.
  ASSERT_EQ(Remove(), UninstallStatus::kIncomplete);
  EXPECT_TRUE(Mentions(uninstallUi.outcome->leftovers, "NOTES.TXT: not made by the installation"));
  EXPECT_TRUE(Mentions(uninstallUi.plan->keeps, "base.txt: changed since the installation"));
  EXPECT_TRUE(Mentions(uninstallUi.outcome->kept, "base.txt: changed since the installation"));
  EXPECT_TRUE(Mentions(uninstallUi.outcome->kept,
                       "[Desktop] Wallpaper in WIN.INI: changed since the installation"));
  // The directory that stays says what keeps it, in the preview as in the report.
  for (const auto* lines : {&uninstallUi.plan->keeps, &uninstallUi.outcome->kept})
    EXPECT_TRUE(Mentions(*lines, "c:\\apps\\demo: not empty, it holds BASE.TXT, NOTES.TXT"))
        << ::testing::PrintToString(*lines);
  EXPECT_EQ(ReadDos("C:\\APPS\\DEMO\\BASE.TXT"), "edited by the user");
  EXPECT_EQ(ReadDos("C:\\APPS\\DEMO\\NOTES.TXT"), "the user's own");
  EXPECT_EQ(Ini("Desktop", "Wallpaper"), "mine.bmp");
  EXPECT_EQ(Ini("Demo", "Home"), "(none)");
  EXPECT_FALSE(ExistsDos("C:\\APPS\\DEMO\\SAMPLES"));
  EXPECT_FALSE(ExistsDos("C:\\APPS\\DEMO\\INSTALL.LOG"));
  EXPECT_FALSE(StoredRecord());
}

// A changed file of its own goes when asked; a changed file with a backup stays with it, since
// a backup is only ever put back over the very file that was installed.
TEST_F(UninstallerTest, KeepChangedNoRemovesChangedFilesToo) {
  Install();
  WriteDos("C:\\APPS\\DEMO\\BASE.TXT", "edited by the user");
  WriteDos("C:\\WINDOWS\\KEEP.TXT", "edited too");
  ASSERT_EQ(Remove(UninstallOptions{false}), UninstallStatus::kRemoved);
  EXPECT_FALSE(ExistsDos("C:\\APPS\\DEMO\\BASE.TXT"));
  EXPECT_FALSE(ExistsDos("C:\\APPS"));
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.TXT"), "edited too");
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.OLD"), "old");
  EXPECT_TRUE(Mentions(uninstallUi.outcome->kept, "keep.txt: changed since the installation"));
}

TEST_F(UninstallerTest, AGroupThatWasThereBeforeKeepsItsOtherItems) {
  shell_.StartMinimized();
  shell_.Execute("[CreateGroup(Demo)][AddItem(C:\\OTHER.EXE, Other)]");
  Install();
  EXPECT_EQ(GroupItems("Demo"), (std::vector<std::string>{"Other", "Demo", "Remove Demo"}));
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved);
  EXPECT_EQ(GroupItems("Demo"), std::vector<std::string>{"Other"});
  EXPECT_TRUE(Mentions(uninstallUi.plan->keeps, "Program group Demo"));
}

TEST_F(UninstallerTest, AnInstallationOverAnEarlierOneAddsToItsRecord) {
  Install();
  ui.directorySteps = {{engine::kButtonContinue, std::string("C:\\APPS\\DEMO")}};
  Install();
  // The repair's backup step found the first run's file: the backup of the user's own stays.
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.OLD"), "old");
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved);
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.TXT"), "old");
  EXPECT_EQ(GroupItems("Demo"), std::vector<std::string>{"(no group)"});
  EXPECT_EQ(Ini("Desktop", "Wallpaper"), "old.bmp");
  EXPECT_EQ(Ini("Demo", "Home"), "(none)");
  EXPECT_EQ(Ini("Old", "Key", "DEMO.INI"), "1");
  EXPECT_FALSE(ExistsDos("C:\\APPS"));
}

// Installed again into the same directory under another group: the second group takes over the
// first one's items, and one removal takes every entry of both runs.
TEST_F(UninstallerTest, ASecondGroupTakesOverTheFirstOnesItems) {
  std::string script = kScript;
  script += "Old only=0 %d\\BASE.TXT /old\n";
  script.replace(script.find("GROUP=Demo"), 10, "GROUP=First");
  WriteScript(script);
  Install();
  ASSERT_EQ(GroupItems("First"), (std::vector<std::string>{"Demo", "Old only", "Remove Demo"}));
  ui = engine::testing::FakeUi{};
  ui.directorySteps = {{engine::kButtonContinue, std::string("C:\\APPS\\DEMO")}};
  script = kScript;
  script.replace(script.find("GROUP=Demo"), 10, "GROUP=Second, (new)");
  WriteScript(script);
  Install();
  EXPECT_EQ(GroupItems("First"), std::vector<std::string>{"(no group)"});
  EXPECT_EQ(GroupItems("Second, (new)"), (std::vector<std::string>{"Demo", "Remove Demo", "Old only"}));

  ASSERT_EQ(Remove(), UninstallStatus::kRemoved) << uninstallUi.refusal;
  EXPECT_EQ(GroupItems("Second, (new)"), std::vector<std::string>{"(no group)"});
  EXPECT_FALSE(ExistsDos("C:\\APPS"));
}

// Earlier versions sent a command line that was one quoted word without its own quotes, and the
// program manager kept it unquoted: such an item is still known as the installation's own.
TEST_F(UninstallerTest, AnItemAnEarlierVersionSentUnquotedIsKnownAgain) {
  Install();
  UninstallRecord record = *StoredRecord();
  for (GroupItemRecord& item : record.group->items) {
    if (item.name == "Demo") item.commandLine = "\"" + *item.commandLine + "\"";
  }
  ASSERT_FALSE(WriteStoredRecord(prefix.root(), "c:\\apps\\demo", SerializeRecord(record)));
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved) << uninstallUi.refusal;
  EXPECT_EQ(GroupItems("Demo"), std::vector<std::string>{"(no group)"});
}

TEST_F(UninstallerTest, AFileAtTheBackupsNameIsNeverOverwritten) {
  WriteDos("C:\\WINDOWS\\KEEP.OLD", "the user's own");
  Install();
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.OLD"), "the user's own");
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved);
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.OLD"), "the user's own");
}

// A folder or file of the application, or the application directory itself, that leads by a
// link to a folder of the user's on the same drive: neither a reinstallation nor the removal
// writes, deletes or restores anything through it, and both name the link.
TEST_F(UninstallerTest, LinksAtAndBelowTheApplicationDirectoryAreNeverFollowed) {
  struct Case {
    std::string link;    // DOS path replaced by a link to C:\MYDATA (or a file in it)
    std::string target;  // the link's text
  };
  const std::vector<Case> cases = {
      {"C:\\APPS\\DEMO\\SAMPLES", "../../MYDATA"},
      {"C:\\APPS\\DEMO\\BASE.TXT", "../../MYDATA/BASE.TXT"},
      {"C:\\APPS\\DEMO", "../MYDATA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::remove_all(prefix.c() / "APPS");
    fs::remove_all(prefix.c() / "MYDATA");
    shell_.Execute("[CreateGroup(Demo)][DeleteGroup(Demo)]");
    shell_.Terminate();
    WriteDos("C:\\WINDOWS\\KEEP.TXT", "old");
    machine().DeleteFile("C:\\WINDOWS\\KEEP.OLD");
    RemoveStoredRecord(prefix.root(), "c:\\apps\\demo");
    ui = engine::testing::FakeUi{};
    ui.directorySteps = {{engine::kButtonContinue, std::string("C:\\APPS\\DEMO")}};
    Install();
    // The user's folder holds files of the names and contents the installation has.
    WriteDos("C:\\MYDATA\\BASE.TXT", "0123456789");
    WriteDos("C:\\MYDATA\\SAMPLE.TXT", "sample");
    WriteDos("C:\\MYDATA\\MINE.TXT", "the user's");
    const fs::path link = Host(c.link);
    fs::remove_all(link);
    fs::create_symlink(c.target, link);
    const Tree mine = Snapshot(prefix.c() / "MYDATA");

    ui = engine::testing::FakeUi{};
    ui.directorySteps = {{engine::kButtonContinue, std::string("C:\\APPS\\DEMO")}};
    engine::Installer again(machine(), ui);
    ASSERT_TRUE(StartOf(again));
    again.RunSequence();
    EXPECT_FALSE(again.Succeeded());
    const std::string named = platform::dos::AnsiUpper(c.link) + " IS A LINK; NOT FOLLOWED";
    const auto upper = [](std::vector<std::string> lines) {
      for (std::string& line : lines) line = platform::dos::AnsiUpper(line);
      return lines;
    };
    EXPECT_TRUE(Mentions(upper(ui.failureDetails), named)) << ::testing::PrintToString(ui.failureDetails);
    EXPECT_EQ(Differences(mine, Snapshot(prefix.c() / "MYDATA")), "");

    uninstallUi = FakeUninstallUi{};
    Remove();
    ASSERT_TRUE(uninstallUi.outcome);
    EXPECT_TRUE(Mentions(upper(uninstallUi.outcome->kept), named));
    EXPECT_EQ(Differences(mine, Snapshot(prefix.c() / "MYDATA")), "");
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

TEST_F(UninstallerTest, CancelTouchesNothing) {
  Install();
  const Tree installed = Snapshot(prefix.root());
  uninstallUi.answer = false;
  EXPECT_EQ(Remove(), UninstallStatus::kCancelled);
  EXPECT_TRUE(uninstallUi.steps.empty());
  EXPECT_EQ(Differences(installed, Snapshot(prefix.root())), "");
}

TEST_F(UninstallerTest, DamagedOrHostileRecordsAreRefusedWithNothingChanged) {
  Install();
  UninstallRecord record = *StoredRecord();
  const std::string good = SerializeRecord(record);
  ASSERT_EQ(RemoveStoredRecord(prefix.root(), "c:\\apps\\demo"), StoreStatus::kOk);
  WriteDos("C:\\PRECIOUS.TXT", "precious");
  const InstalledFile precious{"c:\\precious.txt", 8, Sha256Hex("precious"), false, false};

  std::string damaged = good;
  damaged[damaged.find("base.txt")] = 'B';
  struct Case {
    std::string name;
    std::function<void(UninstallRecord&)> change;
  };
  const std::vector<Case> hostile = {
      {"file outside the places installations write",
       [&](UninstallRecord& r) { r.files.push_back(precious); }},
      {"file on the host root drive",
       [&](UninstallRecord& r) {
         r.files.push_back({"z:\\etc\\hostname", 1, std::string(64, 'a'), false, false});
       }},
      {"file climbing out",
       [&](UninstallRecord& r) { r.files.back().path = "c:\\apps\\demo\\..\\..\\precious.txt"; }},
      {"record of another directory", [&](UninstallRecord& r) { r.directory = "c:\\other"; }},
      {"created directory elsewhere",
       [&](UninstallRecord& r) { r.createdDirectories.push_back("c:\\disk1"); }},
      {"backup elsewhere",
       [&](UninstallRecord& r) {
         r.backups.push_back({"c:\\apps\\demo\\x.old", "c:\\windows\\x", std::nullopt, ""});
       }},
      {"settings file that is no INI",
       [&](UninstallRecord& r) { r.iniChanges[0].file = "c:\\precious.txt"; }},
      {"program item name with a line break",
       [&](UninstallRecord& r) { r.group->items.push_back({"x\r\n[DeleteGroup(Main)]", {}}); }},
      {"settings value with a line break",
       [&](UninstallRecord& r) { r.iniChanges[0].written = "x\r\n[Injected]\r\nRun=evil"; }},
  };
  std::vector<std::pair<std::string, std::string>> records = {{"damaged", damaged}};
  for (const Case& c : hostile) {
    UninstallRecord changed = record;
    c.change(changed);
    records.emplace_back(c.name, SerializeRecord(changed));
  }
  for (const auto& [name, bytes] : records) {
    WriteDos("C:\\APPS\\DEMO\\UNINSTAL.DAT", bytes);
    const Tree before = Snapshot(prefix.root());
    FakeUninstallUi refusedUi;
    EXPECT_EQ(Uninstall(prefix.machine(), "C:\\APPS\\DEMO", UninstallOptions{false}, &shell_, refusedUi),
              UninstallStatus::kRefused)
        << name;
    EXPECT_FALSE(refusedUi.plan) << name;
    EXPECT_NE(refusedUi.refusal.find("nothing was changed"), std::string::npos)
        << name << ": " << refusedUi.refusal;
    EXPECT_EQ(Differences(before, Snapshot(prefix.root())), "") << name;
  }
}

// Attacks through a record planted in a directory the attacker can write (the record layout of
// earlier versions), and later changes to what a real installation left: whatever the record
// says, the uninstaller touches nothing that is not as the installation left it, inside the
// place the record may speak for.
TEST_F(UninstallerTest, HostileRecordsAndLaterStatesLeaveOthersAlone) {
  Install();
  // Another application and the user's own things beside the installation.
  shell_.Execute("[CreateGroup(Other)][AddItem(c:\\other\\other.exe, Other)]"
                 "[AddItem(/opt/bin/varnholt-install --uninstall c:\\other, Remove Other)]");
  shell_.Terminate();
  WriteDos("C:\\WINDOWS\\NOTES.TXT", "the user's notes");
  EXPECT_TRUE(platform::profile::WritePrivateProfileString("Settings", "Size", "1", "OTHER.INI"));
  WriteDos("C:\\EVIL\\EVIL.EXE", "evil");
  WriteDos("C:\\MYSTUFF\\NOTES.TXT", "the user's notes");
  WriteDos("C:\\MYSTUFF\\MY.INI", "[Run]\r\nLoad=evil.exe\r\n");
  fs::create_directories(prefix.c() / "MYSTUFF" / "EMPTY");
  const fs::path evil = prefix.c() / "EVIL";
  const auto digest = [&](const std::string& path) { return *DigestOfDosFile(machine(), path); };

  struct Case {
    std::string name;
    std::function<void(UninstallRecord&)> plant;  // a record in C:\EVIL, or nothing
    std::function<void()> later;                  // a change after the installation, or nothing
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"a backup without its file is not put back",
       [&](UninstallRecord& r) {
         const FileDigest ini = digest("C:\\WINDOWS\\PROGMAN.INI");
         const FileDigest win = digest("C:\\WINDOWS\\WIN.INI");
         r.backups = {{"c:\\windows\\progman.ini", "c:\\windows\\notes.txt", ini.size, ini.sha256},
                      {"c:\\windows\\win.ini", "c:\\windows\\other.ini", win.size, win.sha256}};
       },
       nullptr, nullptr},
      {"a backup with a made-up file line is not put back",
       [&](UninstallRecord& r) {
         const FileDigest notes = digest("C:\\WINDOWS\\NOTES.TXT");
         const FileDigest ini = digest("C:\\WINDOWS\\PROGMAN.INI");
         r.files = {{"c:\\windows\\notes.txt", notes.size, notes.sha256, false, false},
                    {"c:\\windows\\win.ini", digest("C:\\WINDOWS\\WIN.INI").size,
                     digest("C:\\WINDOWS\\WIN.INI").sha256, false, false}};
         r.backups = {{"c:\\windows\\progman.ini", "c:\\windows\\notes.txt", ini.size, ini.sha256}};
       },
       nullptr, nullptr},
      {"a deleted key is not put into another application's settings",
       [&](UninstallRecord& r) {
         r.iniChanges = {{"OTHER.INI", "Injected", "Run", std::nullopt, "evil.exe", true, false},
                         {"PROGMAN.INI", "Groups", "Group9", std::nullopt, "c:\\evil\\evil.grp", false, false}};
       },
       nullptr, nullptr},
      {"links in the record's folder lead nowhere else",
       [&](UninstallRecord& r) {
         fs::create_directories(evil);
         fs::create_directory_symlink("../WINDOWS", evil / "WIN");
         fs::create_directory_symlink("../MYSTUFF", evil / "LNK");
         const FileDigest win = digest("C:\\WINDOWS\\WIN.INI");
         const FileDigest notes = digest("C:\\MYSTUFF\\NOTES.TXT");
         r.files = {{"c:\\evil\\win\\win.ini", win.size, win.sha256, false, false},
                    {"c:\\evil\\lnk\\notes.txt", notes.size, notes.sha256, false, false}};
         r.iniChanges = {{"c:\\evil\\lnk\\my.ini", "Run", "Load", "evil.exe", std::nullopt, false, false},
                         {"c:\\evil\\lnk\\my.ini", "Colors", "Back", std::nullopt, "red", false, false}};
         r.createdDirectories = {"c:\\windows\\system", "c:\\evil\\lnk\\empty"};
       },
       nullptr, nullptr},
      {"a value with line breaks refuses the record",
       [&](UninstallRecord& r) {
         r.iniChanges = {{"c:\\evil\\evil.ini", "A", "B", std::nullopt,
                          "x\r\n[Injected]\r\nRun=evil.exe", false, false}};
       },
       nullptr, nullptr},
      {"another application's group called new is left alone",
       [&](UninstallRecord& r) {
         r.group = GroupRecord{"Other", false, {{"Other", std::nullopt}, {"Remove Other", std::nullopt}}};
       },
       nullptr, nullptr},
      {"this installation's group named by a record elsewhere is left alone",
       [&](UninstallRecord& r) { r.group = StoredRecord()->group; },
       nullptr, nullptr},
      {"an installed file changed later keeps its backup where it is", nullptr,
       [&] { WriteDos("C:\\WINDOWS\\KEEP.TXT", "the user's own"); },
       [&] {
         EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.TXT"), "the user's own");
         EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.OLD"), "old");
       }},
      {"a backup changed since it was made is not put back", nullptr,
       [&] { WriteDos("C:\\WINDOWS\\KEEP.OLD", "planted"); },
       [&] {
         EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.TXT"), "new");
         EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.OLD"), "planted");
         EXPECT_TRUE(Mentions(uninstallUi.outcome->kept, "keep.txt: its backup is not what the installation saved"))
             << ::testing::PrintToString(uninstallUi.outcome->kept);
       }},
      {"a deleted key that is there again stays", nullptr,
       [&] { EXPECT_TRUE(platform::profile::WritePrivateProfileString("Old", "Key", "mine", "DEMO.INI")); },
       [&] {
         EXPECT_EQ(Ini("Old", "Key", "DEMO.INI"), "mine");
         EXPECT_TRUE(Mentions(uninstallUi.outcome->kept, "[Old] Key in DEMO.INI: the key is there again"));
       }},
      {"a program item with another command line and the group stay", nullptr,
       [&] {
         shell_.Execute("[CreateGroup(Demo)][ReplaceItem(Demo)][AddItem(c:\\mine\\mine.exe, Demo)]");
         shell_.Terminate();
       },
       [&] {
         EXPECT_EQ(GroupItems("Demo"), std::vector<std::string>{"Demo"});
         EXPECT_TRUE(Mentions(uninstallUi.outcome->kept,
                              "Program item Demo: its command line is not the one the installation added"));
       }},
  };
  const Tree installed = Snapshot(prefix.root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uninstallUi = FakeUninstallUi{};
    if (c.plant) {
      UninstallRecord planted;
      planted.application = "Evil";
      planted.directory = "c:\\evil";
      c.plant(planted);
      WriteDos("C:\\EVIL\\UNINSTAL.DAT", SerializeRecord(planted));
      const Tree before = Snapshot(prefix.root());
      const UninstallStatus status =
          Uninstall(prefix.machine(), "C:\\EVIL", UninstallOptions{false}, &shell_, uninstallUi);
      // Only line breaks refuse the record; every other case goes through the checks of the steps.
      EXPECT_EQ(status == UninstallStatus::kRefused, c.name.find("line breaks") != std::string::npos)
          << uninstallUi.refusal;
      Tree after = Snapshot(prefix.root());
      std::erase_if(after, [](const auto& entry) { return entry.first.starts_with("drive_c/EVIL"); });
      Tree expected = before;
      std::erase_if(expected, [](const auto& entry) { return entry.first.starts_with("drive_c/EVIL"); });
      EXPECT_EQ(Differences(expected, after), "");
      fs::remove_all(evil);
      WriteDos("C:\\EVIL\\EVIL.EXE", "evil");
      EXPECT_EQ(Differences(installed, Snapshot(prefix.root())), "");
      continue;
    }
    c.later();
    ASSERT_EQ(Remove(), UninstallStatus::kRemoved) << uninstallUi.refusal;
    c.check();
    // Others' things stay whatever the case.
    EXPECT_EQ(ReadDos("C:\\WINDOWS\\NOTES.TXT"), "the user's notes");
    EXPECT_EQ(Ini("Settings", "Size", "OTHER.INI"), "1");
    EXPECT_EQ(GroupItems("Other"), (std::vector<std::string>{"Other", "Remove Other"}));
    // Back to the installed state for the next case.
    fs::remove_all(prefix.c() / "APPS");
    machine().DeleteFile("C:\\WINDOWS\\KEEP.OLD");
    ui = engine::testing::FakeUi{};
    ui.directorySteps = {{engine::kButtonContinue, std::string("C:\\APPS\\DEMO")}};
    WriteDos("C:\\WINDOWS\\KEEP.TXT", "old");
    EXPECT_TRUE(platform::profile::WritePrivateProfileString(machine(), "Desktop", "Wallpaper", "old.bmp", "WIN.INI"));
    EXPECT_TRUE(platform::profile::WritePrivateProfileString(machine(), "Old", "Key", "1", "DEMO.INI"));
    shell_.Execute("[CreateGroup(Demo)][DeleteGroup(Demo)]");
    shell_.Terminate();
    Install();
  }
}

// A record planted in the application directory of an installation that has its record in the
// store is not read: the store's record decides.
TEST_F(UninstallerTest, TheStoresRecordWinsOverOneInTheApplicationDirectory) {
  Install();
  WriteDos("C:\\WINDOWS\\NOTES.TXT", "the user's notes");
  const FileDigest win = *DigestOfDosFile(machine(), "C:\\WINDOWS\\WIN.INI");
  UninstallRecord planted = *StoredRecord();
  planted.backups = {{"c:\\windows\\win.ini", "c:\\windows\\notes.txt", win.size, win.sha256}};
  WriteDos("C:\\APPS\\DEMO\\UNINSTAL.DAT", SerializeRecord(planted));
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved) << uninstallUi.refusal;
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\NOTES.TXT"), "the user's notes");
  EXPECT_EQ(Ini("Desktop", "Wallpaper"), "old.bmp");
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.TXT"), "old");
  EXPECT_FALSE(ExistsDos("C:\\APPS"));
}

// Names with the characters the command language uses are installed and removed again.
TEST_F(UninstallerTest, EveryAcceptedNameCanBeRemovedAgain) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Mini [Beta]", "Mini [Beta]"},
      {"Calc (2, \"Pro\")", "Tools, (x) [y]"},
      {"\"Quoted\" Name", "\"Q\" Group"},
      {"A)][DeleteGroup(Other)", "Mine"},
  };
  shell_.StartMinimized();
  shell_.Execute("[CreateGroup(Other)][AddItem(c:\\other\\other.exe, Other)]");
  shell_.Terminate();
  for (const auto& [product, group] : names) {
    SCOPED_TRACE(product);
    std::string script = kScript;
    script.replace(script.find("NAME=Demo"), 9, "NAME=" + product);
    script.replace(script.find("GROUP=Demo"), 10, "GROUP=" + group);
    WriteScript(script);
    ui = engine::testing::FakeUi{};
    ui.directorySteps = {{engine::kButtonContinue, std::string("C:\\APPS\\DEMO")}};
    Install();
    EXPECT_EQ(GroupItems(group), (std::vector<std::string>{"Demo", "Remove " + product}));
    uninstallUi = FakeUninstallUi{};
    ASSERT_EQ(Remove(), UninstallStatus::kRemoved) << uninstallUi.refusal;
    EXPECT_EQ(GroupItems(group), std::vector<std::string>{"(no group)"});
    EXPECT_EQ(GroupItems("Other"), std::vector<std::string>{"Other"});
    EXPECT_FALSE(ExistsDos("C:\\APPS"));
  }
}

// A custom library that skips copying: no application directory and no INSTALL.LOG, yet the
// record lands in the store and the Remove item takes the rest back.
TEST_F(UninstallerTest, WithCopyingSkippedNothingLandsInTheApplicationDirectory) {
  WriteDos("C:\\DISK1\\HOOK.DLL", ReadHostFile(TEST_HOOK_LIBRARY));
  ::setenv("VARNHOLT_TEST_HOOK_RESULTS", "50=1", 1);
  std::string script = kScript;
  script.insert(script.find("[DIRECTORIES]"), "INSTALL DLL=HOOK.DLL\n");
  WriteScript(script);
  const Tree before = Snapshot(prefix.root());
  Install();
  ::unsetenv("VARNHOLT_TEST_HOOK_RESULTS");
  EXPECT_FALSE(ExistsDos("C:\\APPS"));
  EXPECT_TRUE(StoredRecord());
  EXPECT_EQ(GroupItems("Demo"), (std::vector<std::string>{"Demo", "Remove Demo"}));
  EXPECT_EQ(Ini("Demo", "Home"), "c:\\apps\\demo");
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved) << uninstallUi.refusal;
  Tree after = Snapshot(prefix.root());
  EXPECT_EQ(Differences(before, after), "");
}

// A failed installation (a missing disk) and a cancelled one are taken back whole.
TEST_F(UninstallerTest, FailedAndCancelledInstallationsAreUndone) {
  std::string script = kScript;
  script.insert(script.find("[INI ITEMS]"), "Late=LATE.TXT 4 0 A 0 1 0 - A\n");
  struct Case {
    std::string name;
    std::string script;
    int cancelAfter;
  };
  const std::vector<Case> cases = {{"missing disk", script, -1}, {"cancelled", kScript, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteScript(c.script);
    const Tree before = Snapshot(prefix.root());
    ui = engine::testing::FakeUi{};
    ui.directorySteps = {{engine::kButtonContinue, std::string("C:\\APPS\\DEMO")}};
    ui.cancelProgressAfter = c.cancelAfter;
    engine::ShellProgramGroups groups(shell_, 50);
    engine::Installer failing(machine(), ui, &groups);
    ASSERT_TRUE(StartOf(failing));
    failing.RunSequence();
    ASSERT_FALSE(failing.Succeeded());
    EXPECT_TRUE(failing.UninstallRecord().Changed());
    EXPECT_TRUE(ExistsDos("C:\\APPS\\DEMO\\BASE.TXT"));
    uninstallUi = FakeUninstallUi{};
    ASSERT_EQ(Uninstall(prefix.machine(), failing.DestDir(), {}, &shell_, uninstallUi), UninstallStatus::kRemoved)
        << uninstallUi.refusal;
    // A shared file stays where it was installed.
    Tree after = Snapshot(prefix.root());
    for (const char* shared : {"drive_c/WINDOWS/SYSTEM/shared.dll", "drive_c/WINDOWS/SYSTEM/SHARED.DLL"}) {
      after.erase(shared);
      fs::remove(prefix.root() / shared);
    }
    EXPECT_EQ(Differences(before, after), "");
  }
}

// An installation cut off between two saves of its record (killed: nothing runs at its end)
// leaves the files it installed since in the journal. The uninstaller takes them back with the
// record; the next installation into the directory folds them into its record first.
TEST_F(UninstallerTest, WhatACutOffInstallationJournalledIsUndoneWithItsRecord) {
  const Tree before = Snapshot(prefix.root());
  const fs::path journal = RecordStoreDirectory(prefix.root()) / StoredJournalName("c:\\apps\\demo");
  {
    RecordKeeper cutOff(machine());
    cutOff.Begin("Demo", "c:\\apps\\demo");
    const std::vector<std::string> missing = MissingDirectories(machine(), "c:\\apps\\demo");
    WriteDos("C:\\APPS\\DEMO\\ONE.TXT", "one");
    cutOff.NoteCreatedDirectories(missing);
    ASSERT_FALSE(cutOff.Save());
    WriteDos("C:\\APPS\\DEMO\\TWO.TXT", "two");
    cutOff.NoteFile("c:\\apps\\demo\\one.txt", false, false);
    cutOff.NoteFile("c:\\apps\\demo\\two.txt", false, false);
  }
  ASSERT_TRUE(StoredRecord());
  EXPECT_TRUE(StoredRecord()->files.empty());
  EXPECT_TRUE(fs::is_regular_file(journal));
  {
    RecordKeeper next(machine());
    next.Begin("Demo", "c:\\apps\\demo");
    EXPECT_EQ(next.Record().files.size(), 2u);
  }
  ASSERT_TRUE(StoredRecord());
  EXPECT_EQ(StoredRecord()->files.size(), 2u);
  EXPECT_FALSE(fs::exists(journal));

  // Cut off again after one more file: record and journal are taken back together.
  {
    RecordKeeper again(machine());
    again.Begin("Demo", "c:\\apps\\demo");
    WriteDos("C:\\APPS\\DEMO\\THREE.TXT", "three");
    again.NoteFile("c:\\apps\\demo\\three.txt", false, false);
  }
  EXPECT_TRUE(fs::is_regular_file(journal));
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved) << uninstallUi.refusal;
  EXPECT_EQ(Differences(before, Snapshot(prefix.root())), "");
}

// Two machines in one process: the record and the removal reach only the machine they are
// handed, never the current one, though both have a C:\APPS\DEMO\A.TXT.
TEST_F(UninstallerTest, ASecondMachineKeepsItsOwnRecordAndFiles) {
  const fs::path otherRoot = prefix.root() / "other";
  fs::create_directories(otherRoot / "drive_c" / "APPS" / "DEMO");
  std::ofstream(otherRoot / "drives.ini") << "[C]\npath=drive_c\ntype=fixed\n";
  std::ofstream(otherRoot / "drive_c" / "APPS" / "DEMO" / "A.TXT") << "other";
  WriteDos("C:\\APPS\\DEMO\\A.TXT", "current");
  const std::unique_ptr<platform::dos::Machine> other = platform::dos::Machine::Open(otherRoot);
  ASSERT_TRUE(other);
  {
    RecordKeeper keeper(*other);
    keeper.Begin("Demo", "c:\\apps\\demo");
    ASSERT_TRUE(keeper.NoteFile("c:\\apps\\demo\\a.txt", false, false));
    EXPECT_EQ(keeper.Record().files.at(0).size, 5u);
    ASSERT_FALSE(keeper.Save());
  }
  EXPECT_FALSE(StoredRecord());
  ASSERT_EQ(ReadStoredRecord(otherRoot, "c:\\apps\\demo").status, StoreStatus::kOk);

  FakeUninstallUi otherUi;
  EXPECT_EQ(Uninstall(*other, "C:\\APPS\\DEMO", {}, nullptr, otherUi), UninstallStatus::kRemoved) << otherUi.refusal;
  EXPECT_FALSE(fs::exists(otherRoot / "drive_c" / "APPS" / "DEMO" / "A.TXT"));
  EXPECT_EQ(ReadStoredRecord(otherRoot, "c:\\apps\\demo").status, StoreStatus::kMissing);
  EXPECT_EQ(ReadDos("C:\\APPS\\DEMO\\A.TXT"), "current");
}

// Without a progman process the installer writes the menu itself; a menu folder it cannot
// write is named with its step and reason, and the installation fails instead of passing it
// over in silence.
TEST_F(UninstallerTest, AMenuTheInstallationCannotWriteIsNamedAndFailsTheInstallation) {
  fs::remove_all(xdg_.dataHome / "applications");
  std::ofstream(xdg_.dataHome / "applications") << "a file where the menu folder belongs";
  engine::ShellProgramGroups groups(shell_, 50);
  groups.OfferUninstall("/opt/bin/varnholt-install --uninstall");
  engine::Installer grouped(machine(), ui, &groups);
  ASSERT_TRUE(StartOf(grouped));
  grouped.RunSequence();
  EXPECT_FALSE(grouped.Succeeded());
  EXPECT_EQ(ui.failures, 1);
  EXPECT_EQ(ui.completions, 0);
  const bool named = std::any_of(ui.errors.begin(), ui.errors.end(), [&](const auto& e) {
    return e.text.find("menu: cannot write " + (xdg_.dataHome / "applications").string()) != std::string::npos;
  });
  EXPECT_TRUE(named) << (ui.errors.empty() ? std::string() : ui.errors.back().text);
  EXPECT_EQ(GroupItems("Demo"), (std::vector<std::string>{"Demo", "Remove Demo"}));
}

// A killed installation: the file it was putting in place was journalled before its name
// appeared and goes with the rest; a file that was there before under that name, and anything
// else the installation did not make, stays and is named, and the removal is not complete.
TEST_F(UninstallerTest, WhatAKilledInstallationLeftIsRemovedOrNamed) {
  {
    RecordKeeper cutOff(machine());
    cutOff.Begin("Demo", "c:\\apps\\demo");
    const std::vector<std::string> missing = MissingDirectories(machine(), "c:\\apps\\demo");
    WriteDos("C:\\APPS\\DEMO\\ONE.TXT", "one");
    cutOff.NoteCreatedDirectories(missing);
    cutOff.NoteFile("c:\\apps\\demo\\one.txt", false, false);
    cutOff.NoteFileStarting("c:\\apps\\demo\\half.dat", false);
    WriteDos("C:\\APPS\\DEMO\\HALF.DAT", "half of it");
  }
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved) << uninstallUi.refusal;
  EXPECT_FALSE(IsDosDirectory(machine(), "C:\\APPS\\DEMO"));

  {
    RecordKeeper cutOff(machine());
    cutOff.Begin("Demo", "c:\\apps\\demo");
    const std::vector<std::string> missing = MissingDirectories(machine(), "c:\\apps\\demo");
    WriteDos("C:\\APPS\\DEMO\\OLD.DAT", "was there");
    cutOff.NoteCreatedDirectories(missing);
    cutOff.NoteFileStarting("c:\\apps\\demo\\old.dat", true);
  }
  WriteDos("C:\\APPS\\DEMO\\MINE.TXT", "the user's");
  EXPECT_EQ(Remove(), UninstallStatus::kIncomplete);
  ASSERT_TRUE(uninstallUi.outcome);
  EXPECT_TRUE(Mentions(uninstallUi.outcome->leftovers, "c:\\apps\\demo\\old.dat: its installation was cut off"));
  EXPECT_TRUE(Mentions(uninstallUi.outcome->leftovers, "MINE.TXT: not made by the installation"));
  EXPECT_EQ(ReadDos("C:\\APPS\\DEMO\\OLD.DAT"), "was there");
  EXPECT_EQ(ReadDos("C:\\APPS\\DEMO\\MINE.TXT"), "the user's");
}

// The journal is checked with the record it adds to: an entry the record could not hold, or a
// journal that cannot be read, stops the removal before anything is changed.
TEST_F(UninstallerTest, AHostileOrUnreadableJournalIsRefusedWithNothingChanged) {
  Install();
  WriteDos("C:\\PRECIOUS.TXT", "precious");
  const fs::path journal = RecordStoreDirectory(prefix.root()) / StoredJournalName("c:\\apps\\demo");
  struct Case {
    std::string name;
    std::function<void()> plant;
  };
  const std::vector<Case> cases = {
      {"file outside the places installations write",
       [&] {
         WriteHost(journal, JournalHeader() + JournalLine(InstalledFile{"c:\\precious.txt", 8,
                                                                        Sha256Hex("precious"), false, false}));
       }},
      {"file on the host root drive",
       [&] {
         WriteHost(journal, JournalHeader() + JournalLine(InstalledFile{"z:\\etc\\hostname", 1,
                                                                        std::string(64, 'a'), false, false}));
       }},
      {"a folder in its place", [&] { fs::create_directory(journal); }},
  };
  for (const Case& c : cases) {
    c.plant();
    const Tree before = Snapshot(prefix.root());
    uninstallUi = FakeUninstallUi{};
    EXPECT_EQ(Remove(), UninstallStatus::kRefused) << c.name;
    EXPECT_NE(uninstallUi.refusal.find("nothing was changed"), std::string::npos)
        << c.name << ": " << uninstallUi.refusal;
    EXPECT_EQ(Differences(before, Snapshot(prefix.root())), "") << c.name;
    fs::remove(journal);
  }
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved);
}

// Nothing was written: nothing to ask about.
TEST_F(UninstallerTest, AnInstallationLeftAtTheDirectoryDialogHasNothingToUndo) {
  ui.directorySteps = {{engine::kButtonCancel, std::nullopt}};
  engine::Installer left(machine(), ui);
  ASSERT_TRUE(StartOf(left));
  left.RunSequence();
  EXPECT_FALSE(left.Succeeded());
  EXPECT_FALSE(left.UninstallRecord().Changed());
  EXPECT_FALSE(StoredRecord());
}

// The installation, its program group and its removal act on the machine they are handed. With a
// machine made current that has one empty drive and nothing else, a whole round on another
// machine succeeds and leaves the current one as empty as it was: a step that still reached the
// current machine would read nothing there and fail to write.
class HandedMachineTest : public UninstallerTest {
 protected:
  HandedMachineTest() : UninstallerTest(Made::Private) {
    fs::create_directories(emptyDrive_);
    platform::dos::DriveConfig c;
    c.hostRoot = emptyDrive_;
    platform::dos::InstallMachine(platform::dos::Machine::WithDrives({c}, empty_.path()));
  }
  ~HandedMachineTest() override { platform::dos::InstallMachine(nullptr); }

  test_support::ScratchDir empty_{"current-machine-"};
  const fs::path emptyDrive_ = empty_.path() / "drive_c";
};

// The INI items, the program group, the log and the record; the [FILES] lines go through the
// file installation's own calls (install_files.cpp) and join this round once every one of them
// takes the handed machine.
const std::string kHandedScript =
    "[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\APPS\\DEMO\nPM GROUP=Demo\n"
    "[INI ITEMS]\n"
    "Home=0 WIN.INI Demo Home %d\n"
    "Wall=0 WIN.INI Desktop Wallpaper demo.bmp\n"
    "Gone=0 DEMO.INI Old Key\n"
    "[PM ITEMS]\nDemo=0 %d\\BASE.TXT\n";

TEST_F(HandedMachineTest, NothingReachesTheCurrentMachine) {
  WriteScript(kHandedScript);
  Install();
  EXPECT_EQ(Ini("Demo", "Home"), "c:\\apps\\demo");
  EXPECT_EQ(Ini("Desktop", "Wallpaper"), "demo.bmp");
  EXPECT_EQ(engine::ExistingProgramGroups(machine()), std::vector<std::string>{"Demo"});
  EXPECT_EQ(GroupItems("Demo"), (std::vector<std::string>{"Demo", "Remove Demo"}));
  ASSERT_TRUE(StoredRecord());

  ASSERT_EQ(Remove(), UninstallStatus::kRemoved) << uninstallUi.refusal;
  ASSERT_TRUE(uninstallUi.outcome);
  EXPECT_TRUE(uninstallUi.outcome->complete);
  EXPECT_EQ(Ini("Demo", "Home"), "(none)");
  EXPECT_EQ(Ini("Desktop", "Wallpaper"), "old.bmp");
  EXPECT_EQ(Ini("Old", "Key", "DEMO.INI"), "1");
  EXPECT_EQ(GroupItems("Demo"), std::vector<std::string>{"(no group)"});
  EXPECT_FALSE(StoredRecord());

  EXPECT_EQ(Differences(Tree{{"drive_c/", ""}}, Snapshot(empty_.path())), "");
}

}  // namespace
}  // namespace installer::uninstall
