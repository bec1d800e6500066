/*
 * Installs a small scripted application into a test prefix with the real engine, then uninstalls
 * it and checks what is left on disk, in the INI files and in the program groups. Each test starts
 * from the state SetUp lays down, calls Install, perhaps alters something as a user would, and
 * then runs the removal through the same in-process program manager. FakeUninstallUi answers the
 * confirmation and keeps what it was shown, so a test can compare the announced plan with the
 * result. Whole-tree snapshots catch changes that no single expectation names.
 */
#include "installer/uninstall/uninstaller.h"

#include <algorithm>
#include <map>

#include "installer/engine/progman_groups.h"
#include "installer/engine/tests/engine_fixture.h"
#include "installer/unattended/in_process_progman.h"
#include "installer/uninstall/installed_state.h"
#include "platform/profile/profile.h"
#include "platform/progman/group_store.h"

namespace installer::uninstall {
namespace {

namespace fs = std::filesystem;

// A scripted uninstall UI that records what it is shown.
class FakeUninstallUi : public UninstallUi {
 public:
  // Returned by Confirm; a test sets it to false to cancel. The optional members stay empty until
  // their callback comes, so an empty plan proves that Confirm was not reached.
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

// Looks for the text anywhere within a line, so an expectation can leave out a leading word such
// as "File" or a tail such as the list of names after "not empty".
bool Mentions(const std::vector<std::string>& lines, std::string_view text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Files of a folder tree with their content, and directories, relative to it.
using Tree = std::map<std::string, std::string>;
// Directories are entered too, with a trailing slash and no content, so that an empty directory
// left behind or lost shows up as a difference. Only names and bytes are compared, not times or
// attributes.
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

// The first pass finds what is gone or changed, the second what is new. An empty result means
// equal trees, and comparing the text with "" makes a failing test print the names concerned.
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

// The sizes 10, 6, 3 and 4 are the byte counts of the files SetUp writes to the disk, so content
// and script must change together. The three INI items cover the three kinds of change: a key in a
// new section, a value that replaces another, and a key that is deleted.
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
  void SetUp() override {
    EngineTest::SetUp();
    // The menu folders a desktop has; the group's files come and go in them.
    fs::create_directories(xdg_.dataHome / "applications");
    fs::create_directories(xdg_.dataHome / "desktop-directories");
    fs::create_directories(xdg_.configHome / "menus" / "applications-merged");
    // The source disk, with content as long as the script says.
    WriteDos("C:\\DISK1\\BASE.TXT", "0123456789");
    WriteDos("C:\\DISK1\\SAMPLES\\SAMPLE.TXT", "sample");
    WriteDos("C:\\DISK1\\KEEP.TXT", "new");
    WriteDos("C:\\DISK1\\SHARED.DLL", "dll!");
    // This file is in the way of the script's KEEP.TXT, so the installation has something to
    // replace and back up.
    WriteDos("C:\\WINDOWS\\KEEP.TXT", "old");
    // Earlier values for the two INI items that overwrite and delete, so that an uninstall has
    // something to put back.
    profile::WritePrivateProfileString("Desktop", "Wallpaper", "old.bmp", "WIN.INI");
    profile::WritePrivateProfileString("Old", "Key", "1", "DEMO.INI");
    WriteScript(kScript);
    // The answer to the directory question for one installation; a test that installs twice sets
    // it again.
    ui.directorySteps = {{engine::kButtonContinue, std::string("C:\\APPS\\DEMO")}};
  }

  // A failed ASSERT returns from this helper only, so the calling test goes on with its next
  // statement. The engine error is printed with the failure when there is one.
  void Install() {
    engine::ShellProgramGroups groups(shell_, 50);
    // This is where the second group item, "Remove Demo", comes from; the script itself lists only
    // "Demo".
    groups.OfferUninstall("/opt/bin/varnholt-install --uninstall");
    engine::Installer grouped(ui, &groups);
    ASSERT_TRUE(StartOf(grouped));
    grouped.RunSequence();
    ASSERT_TRUE(grouped.Succeeded()) << (ui.errors.empty() ? std::string() : ui.errors[0].text);
  }

  UninstallStatus Remove(UninstallOptions options = {}) {
    return Uninstall("C:\\APPS\\DEMO", options, &shell_, uninstallUi);
  }

  // Loads the groups afresh from the store instead of asking shell_, so it sees what was written.
  // The marker text tells a missing group from one that exists but is empty.
  std::vector<std::string> GroupItems(const std::string& name) {
    platform::progman::GroupStore store;
    store.Load();
    for (const auto& g : store.Groups()) {
      if (g.group.name != name) continue;
      std::vector<std::string> items;
      for (const auto& item : g.group.items) items.push_back(item.name);
      return items;
    }
    return {"(no group)"};
  }

  // "(none)" is the default handed to the lookup, so it stands for a key that is absent.
  std::string Ini(const std::string& section, const std::string& key,
                  const std::string& file = "WIN.INI") {
    return profile::GetPrivateProfileString(section, key, "(none)", file);
  }

  // Must be declared before shell_, which is built from it, as members are initialised in order of
  // declaration. Lying under the prefix root, the menu files are part of the snapshots.
  platform::progman::XdgDirectories xdg_{prefix.root() / "xdg" / "data",
                                         prefix.root() / "xdg" / "config"};
  unattended::InProcessProgman shell_{xdg_};
  FakeUninstallUi uninstallUi;
};

TEST_F(UninstallerTest, TheInstallationWritesItsRecordAsItGoes) {
  const Tree before = Snapshot(prefix.root());
  Install();
  const std::optional<std::string> bytes =
      ReadDosFile("C:\\APPS\\DEMO\\UNINSTAL.DAT", kMaxRecordBytes);
  ASSERT_TRUE(bytes);
  UninstallRecord record;
  ASSERT_TRUE(ParseRecord(*bytes, record).ok());
  EXPECT_EQ(record.application, "Demo");
  EXPECT_EQ(record.directory, "c:\\apps\\demo");
  // Parents come before children here; the removal sorts them the other way round.
  EXPECT_EQ(record.createdDirectories,
            (std::vector<std::string>{"c:\\apps", "c:\\apps\\demo", "c:\\apps\\demo\\samples"}));
  ASSERT_EQ(record.files.size(), 4u);
  EXPECT_EQ(record.files[0].path, "c:\\apps\\demo\\base.txt");
  EXPECT_EQ(record.files[0].sha256, Sha256Hex("0123456789"));
  // The files are in script order: index 2 is KEEP.TXT, which replaced a file, and index 3 is the
  // shared library.
  EXPECT_TRUE(record.files[2].replaced);
  EXPECT_TRUE(record.files[3].shared);
  // Only KEEP.TXT had a file in its place, hence a single backup.
  ASSERT_EQ(record.backups.size(), 1u);
  EXPECT_EQ(record.backups[0].original, "c:\\windows\\keep.txt");
  ASSERT_EQ(record.iniChanges.size(), 3u);
  EXPECT_TRUE(record.iniChanges[0].sectionCreated);
  EXPECT_EQ(record.iniChanges[0].written, "c:\\apps\\demo");
  EXPECT_EQ(record.iniChanges[1].previous, "old.bmp");
  // A written value of nullopt records a deletion; the previous value "1" is what lets the
  // uninstall bring the key back.
  EXPECT_EQ(record.iniChanges[2].written, std::nullopt);
  EXPECT_EQ(record.iniChanges[2].previous, "1");
  ASSERT_TRUE(record.group);
  EXPECT_FALSE(record.group->existedBefore);
  EXPECT_EQ(record.group->items, (std::vector<std::string>{"Demo", "Remove Demo"}));
  EXPECT_EQ(GroupItems("Demo"), (std::vector<std::string>{"Demo", "Remove Demo"}));
  // INSTALL.LOG names only what the script asked for.
  EXPECT_FALSE(Mentions(LinesDos("C:\\APPS\\DEMO\\INSTALL.LOG"), "Remove Demo"));
  (void)before;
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
  // The library may be stored under either spelling. Each erase returns 0 or 1, so a sum of 1 says
  // that exactly one was there, and it is then out of the comparison that follows.
  EXPECT_EQ(after.erase("drive_c/WINDOWS/SYSTEM/shared.dll") +
                after.erase("drive_c/WINDOWS/SYSTEM/SHARED.DLL"),
            1u);
  EXPECT_EQ(Differences(before, after), "") << after["drive_c/WINDOWS/WIN.INI"];
  EXPECT_EQ(Ini("Desktop", "Wallpaper"), "old.bmp");
  EXPECT_EQ(Ini("Old", "Key", "DEMO.INI"), "1");

  // The first run took the record with it, so the second finds nothing to go by and must leave the
  // tree as it is.
  const Tree once = Snapshot(prefix.root());
  FakeUninstallUi again;
  EXPECT_EQ(Uninstall("C:\\APPS\\DEMO", {}, &shell_, again), UninstallStatus::kRefused);
  EXPECT_NE(again.refusal.find("no uninstall record"), std::string::npos);
  EXPECT_EQ(Differences(once, Snapshot(prefix.root())), "");
}

TEST_F(UninstallerTest, WhatTheUserChangedStaysAndIsNamedUnlessToldOtherwise) {
  Install();
  // Three kinds of user change: an installed file edited, an installed setting given a new value,
  // and a file added that the record does not know.
  WriteDos("C:\\APPS\\DEMO\\BASE.TXT", "edited by the user");
  profile::WritePrivateProfileString("Desktop", "Wallpaper", "mine.bmp", "WIN.INI");
  WriteDos("C:\\APPS\\DEMO\\NOTES.TXT", "the user's own");

  ASSERT_EQ(Remove(), UninstallStatus::kRemoved);
  EXPECT_TRUE(Mentions(uninstallUi.plan->keeps, "base.txt: changed since the installation"));
  EXPECT_TRUE(Mentions(uninstallUi.outcome->kept, "base.txt: changed since the installation"));
  EXPECT_TRUE(Mentions(uninstallUi.outcome->kept,
                       "[Desktop] Wallpaper in WIN.INI: changed since the installation"));
  EXPECT_TRUE(Mentions(uninstallUi.outcome->kept, "c:\\apps\\demo: not empty"));
  EXPECT_EQ(ReadDos("C:\\APPS\\DEMO\\BASE.TXT"), "edited by the user");
  EXPECT_EQ(ReadDos("C:\\APPS\\DEMO\\NOTES.TXT"), "the user's own");
  EXPECT_EQ(Ini("Desktop", "Wallpaper"), "mine.bmp");
  // The setting nobody touched is still undone, although its neighbour in the same INI file is
  // kept.
  EXPECT_EQ(Ini("Demo", "Home"), "(none)");
  EXPECT_FALSE(ExistsDos("C:\\APPS\\DEMO\\SAMPLES"));
  EXPECT_FALSE(ExistsDos("C:\\APPS\\DEMO\\UNINSTAL.DAT"));
  EXPECT_FALSE(ExistsDos("C:\\APPS\\DEMO\\INSTALL.LOG"));
}

TEST_F(UninstallerTest, KeepChangedNoRemovesChangedFilesToo) {
  Install();
  WriteDos("C:\\APPS\\DEMO\\BASE.TXT", "edited by the user");
  WriteDos("C:\\WINDOWS\\KEEP.TXT", "edited too");
  // The false turns keepChanged off. BASE.TXT replaced nothing and has no backup, so it goes
  // although edited, and the directories can then empty up to C:\APPS.
  ASSERT_EQ(Remove(UninstallOptions{false}), UninstallStatus::kRemoved);
  EXPECT_FALSE(ExistsDos("C:\\APPS\\DEMO\\BASE.TXT"));
  EXPECT_FALSE(ExistsDos("C:\\APPS"));
  EXPECT_EQ(ReadDos("C:\\WINDOWS\\KEEP.TXT"), "old");
  EXPECT_FALSE(ExistsDos("C:\\WINDOWS\\KEEP.OLD"));
}

TEST_F(UninstallerTest, AGroupThatWasThereBeforeKeepsItsOtherItems) {
  // The group must exist before Install, so that the record notes it as existing and the uninstall
  // takes out only its own items.
  shell_.StartMinimized();
  shell_.Execute("[CreateGroup(Demo)][AddItem(C:\\OTHER.EXE, Other)]");
  Install();
  EXPECT_EQ(GroupItems("Demo"), (std::vector<std::string>{"Other", "Demo", "Remove Demo"}));
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved);
  EXPECT_EQ(GroupItems("Demo"), std::vector<std::string>{"Other"});
  EXPECT_TRUE(Mentions(uninstallUi.plan->keeps, "Program group Demo"));
}

// The second installation finds demo.bmp already set. The wallpaper can return to old.bmp only if
// the record still holds the value from before the first installation.
TEST_F(UninstallerTest, AnInstallationOverAnEarlierOneAddsToItsRecord) {
  Install();
  ui.directorySteps = {{engine::kButtonContinue, std::string("C:\\APPS\\DEMO")}};
  Install();
  ASSERT_EQ(Remove(), UninstallStatus::kRemoved);
  EXPECT_EQ(GroupItems("Demo"), std::vector<std::string>{"(no group)"});
  EXPECT_EQ(Ini("Desktop", "Wallpaper"), "old.bmp");
  EXPECT_EQ(Ini("Demo", "Home"), "(none)");
  EXPECT_EQ(Ini("Old", "Key", "DEMO.INI"), "1");
  EXPECT_FALSE(ExistsDos("C:\\APPS"));
}

TEST_F(UninstallerTest, CancelTouchesNothing) {
  Install();
  const Tree installed = Snapshot(prefix.root());
  // The plan is still made and shown; the empty step list proves that the removal itself did not
  // begin.
  uninstallUi.answer = false;
  EXPECT_EQ(Remove(), UninstallStatus::kCancelled);
  EXPECT_TRUE(uninstallUi.steps.empty());
  EXPECT_EQ(Differences(installed, Snapshot(prefix.root())), "");
}

TEST_F(UninstallerTest, DamagedOrHostileRecordsAreRefusedWithNothingChanged) {
  Install();
  const std::string good = *ReadDosFile("C:\\APPS\\DEMO\\UNINSTAL.DAT", kMaxRecordBytes);
  UninstallRecord record;
  ASSERT_TRUE(ParseRecord(good, record).ok());
  WriteDos("C:\\PRECIOUS.TXT", "precious");
  // Size and hash are those of the real file, so a refusal cannot be put down to content that does
  // not match.
  const InstalledFile precious{"c:\\precious.txt", 8, Sha256Hex("precious"), false, false};

  std::string damaged = good;
  // Only the case of one letter changes, so the name still means the same DOS file and the bytes
  // alone differ.
  damaged[damaged.find("base.txt")] = 'B';
  struct Case {
    std::string name;
    std::function<void(UninstallRecord&)> change;
  };
  // Each case changes one thing in an otherwise good record. In the climbing path the two ".."
  // steps cancel demo and apps, which leaves c:\precious.txt although the text begins with the
  // application directory.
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
         r.backups.push_back({"c:\\apps\\demo\\x.old", "c:\\windows\\x"});
       }},
      {"settings file that is no INI",
       [&](UninstallRecord& r) { r.iniChanges[0].file = "c:\\precious.txt"; }},
      {"group name with commands",
       [&](UninstallRecord& r) { r.group->items.push_back("x)][DeleteGroup(Main"); }},
  };
  std::vector<std::pair<std::string, std::string>> records = {{"damaged", damaged}};
  for (const Case& c : hostile) {
    // A fresh copy for each case keeps the changes from adding up. Serializing it anew means the
    // refusal has to come from what the record says, not from broken bytes.
    UninstallRecord changed = record;
    c.change(changed);
    records.emplace_back(c.name, SerializeRecord(changed));
  }
  for (const auto& [name, bytes] : records) {
    WriteDos("C:\\APPS\\DEMO\\UNINSTAL.DAT", bytes);
    // Taken after the altered record is written, so that the record itself does not count as a
    // difference.
    const Tree before = Snapshot(prefix.root());
    FakeUninstallUi refusedUi;
    // Run with keepChanged off, the option that removes more, so that the refusal is tested where
    // the most could be lost.
    EXPECT_EQ(Uninstall("C:\\APPS\\DEMO", UninstallOptions{false}, &shell_, refusedUi),
              UninstallStatus::kRefused)
        << name;
    EXPECT_FALSE(refusedUi.plan) << name;
    EXPECT_NE(refusedUi.refusal.find("nothing was changed"), std::string::npos)
        << name << ": " << refusedUi.refusal;
    EXPECT_EQ(Differences(before, Snapshot(prefix.root())), "") << name;
  }
}

}  // namespace
}  // namespace installer::uninstall
