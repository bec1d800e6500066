/*
 * Drives the group store and the service above it against a temporary prefix, and checks what
 * reaches the disk. Creating a group writes its file and its PROGMAN.INI line at once, while added
 * items stay in memory until SaveChanges, Flush, a SHOW request or the end of the service. The
 * service also keeps the desktop menu files in step with the groups. Tests often open a second
 * store or decode the file again, because the state in memory alone would not prove a write.
 */
#include "platform/progman/group_store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/progman/group_file.h"
#include "platform/progman/host_bridge.h"
#include "platform/progman/progman_service.h"
#include "platform/progman/tests/test_prefix.h"

namespace platform::progman {
namespace {

// The default command serves tests in which only the item's name and position matter.
AddItemCommand Item(std::string name, std::string command = "C:\\T\\T.EXE") {
  AddItemCommand item;
  item.name = std::move(name);
  item.commandLine = std::move(command);
  return item;
}

std::vector<std::string> ItemNames(const StoredGroup& group) {
  std::vector<std::string> names;
  for (const ProgramItem& item : group.group.items) names.push_back(item.name);
  return names;
}

TEST(GroupStore, CreatesAGroupFileAndItsProgmanIniEntry) {
  testing::TemporaryPrefix prefix;
  GroupStore store(prefix.DosMachine());
  store.Load();
  ASSERT_TRUE(store.CreateGroup("Tabulon: Tools/Misc"));
  // The file name keeps the letters in upper case, drops the colon, space and slash, and stops at
  // eight characters: TABULON plus the T of Tools.
  EXPECT_EQ(ReadProgmanIni("Groups", "GROUP1"), "C:\\WINDOWS\\TABULONT.GRP");
  EXPECT_TRUE(std::filesystem::exists(prefix.Windows() / "TABULONT.GRP"));
  ASSERT_TRUE(store.AddItem(Item("Calc")));
  // AddItem changes only the group in memory; the flag stays set until SaveChanges has succeeded.
  EXPECT_TRUE(store.HasUnsavedChanges());
  ASSERT_TRUE(store.SaveChanges().ok());
  EXPECT_FALSE(store.HasUnsavedChanges());

  // A second store knows nothing of the first one's memory, so what it loads must have come from
  // the disk.
  GroupStore again(prefix.DosMachine());
  again.Load();
  ASSERT_EQ(again.Groups().size(), 1u);
  EXPECT_EQ(again.Groups()[0].group.name, "Tabulon: Tools/Misc");
  EXPECT_EQ(ItemNames(again.Groups()[0]), std::vector<std::string>{"Calc"});
}

// A group's line that cannot reach PROGMAN.INI: the group is not created, its group file does
// not stay behind unlisted, and the file is named.
TEST(GroupStore, AProgmanIniThatCannotBeWrittenIsNamed) {
  testing::TemporaryPrefix prefix;
  std::filesystem::remove(prefix.Windows() / "PROGMAN.INI");
  // Writing a file below PROGMAN.INI turns that path into a folder. Since the folder is not empty,
  // a rename cannot replace it either.
  prefix.WriteFile(prefix.Windows() / "PROGMAN.INI" / "blocker", "");
  GroupStore store(prefix.DosMachine());
  store.Load();
  std::vector<WriteStatus> told;
  // CreateGroup itself returns only false; the file and the reason arrive through this callback,
  // which therefore has to be set before the call.
  store.onWriteFailed = [&](const WriteStatus& failure) { told.push_back(failure); };
  EXPECT_FALSE(store.CreateGroup("Tools"));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].file, prefix.Windows() / "PROGMAN.INI");
  EXPECT_FALSE(told[0].ok());
  EXPECT_TRUE(store.Groups().empty());
  EXPECT_FALSE(std::filesystem::exists(prefix.Windows() / "TOOLS.GRP"));
}

TEST(GroupStore, AnExistingGroupBecomesCurrentAndNewNamesGetFreeFileNames) {
  testing::TemporaryPrefix prefix;
  GroupStore store(prefix.DosMachine());
  store.Load();
  ASSERT_TRUE(store.CreateGroup("Calc"));
  // Without its exclamation mark this name also gives CALC, which is taken, so a number is added.
  // The next name keeps no usable character and falls back to GROUP.
  ASSERT_TRUE(store.CreateGroup("Calc!"));
  ASSERT_TRUE(store.CreateGroup("+++"));
  // Names match without regard to case, so this selects the first group and creates no fourth one.
  // The item added next must land there and not in the group created last.
  ASSERT_TRUE(store.CreateGroup("calc"));
  ASSERT_TRUE(store.AddItem(Item("One")));
  ASSERT_EQ(store.Groups().size(), 3u);
  EXPECT_EQ(store.Groups()[0].hostPath.filename(), "CALC.GRP");
  EXPECT_EQ(store.Groups()[1].hostPath.filename(), "CALC1.GRP");
  EXPECT_EQ(store.Groups()[2].hostPath.filename(), "GROUP.GRP");
  EXPECT_EQ(ItemNames(store.Groups()[0]), std::vector<std::string>{"One"});
  EXPECT_EQ(ReadProgmanIni("Groups", "GROUP3"), "C:\\WINDOWS\\GROUP.GRP");
}

TEST(GroupStore, ReplaceItemPutsTheNewItemInTheOldOnesPlace) {
  testing::TemporaryPrefix prefix;
  GroupStore store(prefix.DosMachine());
  store.Load();
  ASSERT_TRUE(store.CreateGroup("G"));
  for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(store.AddItem(Item(name)));
  // The place freed here is used by the next AddItem: B is at index 1, so the new B goes between A
  // and C. The call has to come directly before the AddItem it is meant for.
  ASSERT_TRUE(store.ReplaceItem("b"));
  ASSERT_TRUE(store.AddItem(Item("B", "C:\\NEW.EXE")));
  // A name that is not found still counts as success and leaves no place behind, so D goes to the
  // end.
  ASSERT_TRUE(store.ReplaceItem("Absent"));
  ASSERT_TRUE(store.AddItem(Item("D")));
  EXPECT_EQ(ItemNames(*store.CurrentGroup()), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(store.CurrentGroup()->group.items[1].commandLine, "C:\\NEW.EXE");
}

TEST(GroupStore, ItemsWithoutACurrentGroupOrForAForeignGroupFileAreRefused) {
  testing::TemporaryPrefix prefix;
  // This file lacks the VPGF signature of the store's own layout, but its name can still be read
  // through the offset word at byte 22.
  std::string foreign(40, '\0');
  foreign[22] = 30;
  foreign.replace(30, 5, "Games");
  prefix.WriteFile(prefix.Root() / "elsewhere" / "GAMES.GRP", foreign);
  ProgramGroup outside;
  outside.name = "Outside";
  // This one does have the store's own layout, but it lies outside the Windows folder; items for
  // it are refused all the same.
  prefix.WriteFile(prefix.DriveC() / "OUT.GRP", EncodeGroupFile(outside));
  prefix.WriteFile(prefix.Windows() / "PROGMAN.INI",
                   "[Groups]\r\nGROUP1=Z:" + (prefix.Root() / "elsewhere" / "GAMES.GRP").string() +
                       "\r\nGROUP2=C:\\OUT.GRP\r\n");
  GroupStore store(prefix.DosMachine());
  store.Load();
  // Load makes no group current, so an item has nowhere to go until CreateGroup has run.
  EXPECT_FALSE(store.AddItem(Item("X")));
  // Selecting a listed group succeeds even when its file is foreign; only the AddItem after it is
  // refused.
  ASSERT_TRUE(store.CreateGroup("games"));
  EXPECT_FALSE(store.AddItem(Item("X")));
  ASSERT_TRUE(store.CreateGroup("Outside"));
  EXPECT_FALSE(store.AddItem(Item("X")));
  // Comparing whole contents shows that the refused items did not cause a rewrite of either file.
  EXPECT_EQ(testing::ReadFile(prefix.Root() / "elsewhere" / "GAMES.GRP"), foreign);
  EXPECT_EQ(testing::ReadFile(prefix.DriveC() / "OUT.GRP"), EncodeGroupFile(outside));
  // A new group takes the first free key.
  ASSERT_TRUE(store.CreateGroup("New"));
  EXPECT_EQ(ReadProgmanIni("Groups", "GROUP3"), "C:\\WINDOWS\\NEW.GRP");
  // Adding the new key must leave the other entries as they were, including the one on drive Z.
  EXPECT_EQ(ReadProgmanIni("Groups", "GROUP1").front(), 'Z');
}

TEST(ProgmanService, ExecuteReportsWhetherEveryCommandWasCarriedOut) {
  testing::TemporaryPrefix prefix;
  ProgmanService service(prefix.DosMachine(), prefix.Xdg());
  int changes = 0;
  service.onGroupsChanged = [&] { ++changes; };
  EXPECT_EQ(service.HandleRequestLine("PING"), "OK");
  // No group is current yet. The failed item is not kept for later either: the group created next
  // ends up with Calc alone.
  EXPECT_EQ(service.HandleRequestLine("EXECUTE [AddItem(C:\\T.EXE, Early)]"), "FAIL");
  // The name itself contains a comma and parentheses, so the argument has to run to the matching
  // outer parenthesis and must not be split at the comma.
  EXPECT_EQ(service.HandleRequestLine("EXECUTE [CreateGroup(Tools, Misc (old))]"), "OK");
  // An unknown command makes the answer FAIL but does not stop the commands after it; Calc is
  // still added, as the last check shows.
  EXPECT_EQ(service.HandleRequestLine("EXECUTE [Bogus(1)][AddItem(C:\\T.EXE, Calc)]"), "FAIL");
  // ERROR answers a line that is no known request, while FAIL means that a command in a known
  // request was not carried out.
  EXPECT_EQ(service.HandleRequestLine("NONSENSE"), "ERROR");
  bool shown = false;
  service.onWindowVisibility = [&](bool visible) { shown = visible; };
  EXPECT_EQ(service.HandleRequestLine("SHOW"), "OK");
  EXPECT_TRUE(shown);
  EXPECT_EQ(changes, 1);  // the changes were written once, before the window was shown
  ASSERT_EQ(service.Store().Groups().size(), 1u);
  EXPECT_EQ(service.Store().Groups()[0].group.name, "Tools, Misc (old)");
  EXPECT_EQ(ItemNames(service.Store().Groups()[0]), std::vector<std::string>{"Calc"});
}

TEST(ProgmanService, ItemsReachTheGroupFileAndTheMenuWhenFlushed) {
  testing::TemporaryPrefix prefix;
  const std::filesystem::path groupFile = prefix.Windows() / "TOOLS.GRP";
  // The entry's file name joins the stem derived from the group file with the item's name in lower
  // case.
  const std::filesystem::path entry =
      prefix.Xdg().dataHome / "applications" / (ExportStem(groupFile) + "-calc.desktop");
  {
    // The inner block ends the service's life before the last checks, so that its destructor has
    // done its writing by then.
    ProgmanService service(prefix.DosMachine(), prefix.Xdg());
    ASSERT_TRUE(service.Execute("[CreateGroup(Tools)]"));
    ASSERT_TRUE(service.Execute("[AddItem(C:\\T.EXE, Calc)]"));
    EXPECT_TRUE(service.HasPendingChanges());
    EXPECT_FALSE(std::filesystem::exists(entry));
    // The group file exists since CreateGroup, but it still holds no items: the new one is only
    // pending.
    EXPECT_EQ(DecodeGroupFile(testing::ReadFile(groupFile))->items.size(), 0u);
    ASSERT_TRUE(service.Flush().ok());
    EXPECT_FALSE(service.HasPendingChanges());
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_EQ(DecodeGroupFile(testing::ReadFile(groupFile))->items.size(), 1u);
    ASSERT_TRUE(service.Execute("[AddItem(C:\\T.EXE, Last)]"));
  }
  // The end of the service writes what was still pending.
  EXPECT_EQ(DecodeGroupFile(testing::ReadFile(groupFile))->items.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(entry.parent_path() / (ExportStem(groupFile) + "-last.desktop")));
}

// A failed write names the file and the system's reason, and what failed is kept for the next
// Flush instead of being dropped.
TEST(ProgmanService, WritesThatFailTellWhichFileAndWhyAndAreTriedAgain) {
  testing::TemporaryPrefix prefix;
  ProgmanService service(prefix.DosMachine(), prefix.Xdg());
  ASSERT_TRUE(service.Execute("[CreateGroup(Tools)][AddItem(C:\\T.EXE, Calc)]"));
  // A folder where the group file belongs: the new file cannot be renamed over it.
  const std::filesystem::path groupFile = prefix.Windows() / "TOOLS.GRP";
  // CreateGroup has already written this file, so it has to go before a folder can take its name.
  std::filesystem::remove(groupFile);
  std::filesystem::create_directory(groupFile);
  // A file where the menu entries' folder belongs.
  const std::filesystem::path applications = prefix.Xdg().dataHome / "applications";
  // This works only because nothing has been flushed yet; after a Flush the folder would exist.
  prefix.WriteFile(applications, "in the way");

  // Both obstacles are in place, yet the group file is the one reported: it is written before the
  // menu entries.
  const WriteStatus groupFailure = service.Flush();
  ASSERT_FALSE(groupFailure.ok());
  EXPECT_EQ(groupFailure.file, groupFile);
  EXPECT_EQ(groupFailure.error, std::errc::is_a_directory);
  EXPECT_EQ(groupFailure.Describe(),
            "cannot write " + groupFile.string() + ": " + std::strerror(EISDIR));
  EXPECT_TRUE(service.HasPendingChanges());

  // The folder is empty, so a plain remove is enough. With the group file writable again, the next
  // Flush gets as far as the menu.
  std::filesystem::remove(groupFile);
  const WriteStatus menuFailure = service.Flush();
  ASSERT_FALSE(menuFailure.ok());
  EXPECT_EQ(menuFailure.file, applications);
  EXPECT_EQ(menuFailure.error, std::errc::not_a_directory);
  // The group file is written by now, but the changes stay pending until the menu has followed.
  EXPECT_TRUE(service.HasPendingChanges());

  std::filesystem::remove(applications);
  EXPECT_TRUE(service.Flush().ok());
  EXPECT_FALSE(service.HasPendingChanges());
  EXPECT_EQ(DecodeGroupFile(testing::ReadFile(groupFile))->items.size(), 1u);

  // Files of a deleted group that cannot be removed are told with their reasons; the menu file
  // fails the command.
  const std::filesystem::path menu =
      prefix.Xdg().configHome / "menus" / "applications-merged" / (ExportStem(groupFile) + ".menu");
  for (const std::filesystem::path& file : {groupFile, menu}) {
    // Each file is replaced by a folder with something in it, which remove refuses with "directory
    // not empty".
    std::filesystem::remove(file);
    prefix.WriteFile(file / "blocker", "");
  }
  std::vector<WriteStatus> told;
  // Execute reports failures through this callback, while Flush returns its status; hence the list
  // starts only here.
  service.onWriteFailed = [&](const WriteStatus& failure) { told.push_back(failure); };
  EXPECT_FALSE(service.Execute("[DeleteGroup(Tools)]"));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].file, groupFile);
  EXPECT_EQ(told[1].file, menu);
  EXPECT_EQ(told[1].error, std::errc::directory_not_empty);
  // The text says "remove" here and "write" above, so a status also carries what was being
  // attempted.
  EXPECT_EQ(told[1].Describe().rfind("cannot remove " + menu.string() + ": ", 0), 0u)
      << told[1].Describe();

  // The file of a new group that cannot be written: the group is not created.
  told.clear();
  std::filesystem::remove_all(prefix.Windows());
  // With a plain file where the Windows folder belongs, no path below it can be opened, which
  // gives "not a directory".
  prefix.WriteFile(prefix.Windows(), "not a folder");
  EXPECT_FALSE(service.Execute("[CreateGroup(New)]"));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].file, prefix.Windows() / "NEW.GRP");
  EXPECT_EQ(told[0].error, std::errc::not_a_directory);
  // Zero groups shows two things: New was not added, and Tools left the store although its files
  // could not be removed.
  EXPECT_EQ(service.Store().Groups().size(), 0u);
}

TEST(ProgmanService, DeleteItemAndDeleteGroupTakeTheFilesAndMenuEntriesWithThem) {
  testing::TemporaryPrefix prefix;
  ProgmanService service(prefix.DosMachine(), prefix.Xdg());
  ASSERT_TRUE(service.Execute("[CreateGroup(Keep)][AddItem(C:\\K.EXE, Kept)]"));
  ASSERT_TRUE(service.Execute("[CreateGroup(Tabulon)][AddItem(C:\\T.EXE, Calc)][AddItem(C:\\U.EXE, Remove)]"));
  const auto applications = prefix.Xdg().dataHome / "applications";
  auto entries = [&] {
    std::vector<std::string> names;
    std::error_code ec;
    // The error code overload gives an empty list when the folder does not exist, instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(applications, ec)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_TRUE(service.Flush().ok());
  ASSERT_EQ(entries().size(), 3u);

  // Item names match without regard to case. The group created last is current, so Calc is looked
  // for in Tabulon, not in Keep.
  EXPECT_TRUE(service.Execute("[DeleteItem(calc)]"));
  EXPECT_FALSE(service.Execute("[DeleteItem(Absent)]"));
  EXPECT_EQ(ItemNames(*service.Store().CurrentGroup()), std::vector<std::string>{"Remove"});
  ASSERT_TRUE(service.Flush().ok());
  EXPECT_EQ(entries().size(), 2u);

  EXPECT_TRUE(service.Execute("[DeleteGroup(TABULON)]"));
  // The group went with the first call, so a second deletion finds nothing and fails.
  EXPECT_FALSE(service.Execute("[DeleteGroup(Tabulon)]"));
  // Keep holds GROUP1 and Tabulon held GROUP2; a key that is gone reads as an empty string.
  EXPECT_EQ(ReadProgmanIni("Groups", "GROUP2"), "");
  EXPECT_FALSE(std::filesystem::exists(prefix.Windows() / "TABULON.GRP"));
  const std::string removedStem = ExportStem(prefix.Windows() / "TABULON.GRP");
  EXPECT_FALSE(std::filesystem::exists(prefix.Xdg().dataHome / "desktop-directories" / (removedStem + ".directory")));
  EXPECT_FALSE(
      std::filesystem::exists(prefix.Xdg().configHome / "menus" / "applications-merged" / (removedStem + ".menu")));
  // No Flush follows DeleteGroup: the command takes the menu entries away itself, and only those
  // of its own group.
  EXPECT_EQ(entries(), std::vector<std::string>{ExportStem(prefix.Windows() / "KEEP.GRP") + "-kept.desktop"});

  GroupStore again(prefix.DosMachine());
  again.Load();
  ASSERT_EQ(again.Groups().size(), 1u);
  EXPECT_EQ(again.Groups()[0].group.name, "Keep");
}

// The group file and the menu files are the user's like any other new file: a umask of 077
// leaves them to the user alone.
TEST(ProgmanService, NewFilesFollowTheUsersUmask) {
  testing::TemporaryPrefix prefix;
  // The umask belongs to the whole process, so the destructor puts the old one back even when an
  // ASSERT leaves the test early. Declared before the service, it is also destroyed after it, and
  // the service's last writes still see 077.
  struct UmaskFor077 {
    mode_t before = ::umask(077);
    ~UmaskFor077() { ::umask(before); }
  } mask;
  ProgmanService service(prefix.DosMachine(), prefix.Xdg());
  ASSERT_TRUE(service.Execute("[CreateGroup(Tools)][AddItem(C:\\T.EXE, Calc)]"));
  ASSERT_TRUE(service.Flush().ok());
  const std::string stem = ExportStem(prefix.Windows() / "TOOLS.GRP");
  for (const std::filesystem::path& file :
       {prefix.Windows() / "TOOLS.GRP", prefix.Xdg().dataHome / "applications" / (stem + "-calc.desktop"),
        prefix.Xdg().dataHome / "desktop-directories" / (stem + ".directory"),
        prefix.Xdg().configHome / "menus" / "applications-merged" / (stem + ".menu")}) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    // A mode of 0666 less 077 leaves 0600, and for folders 0777 less 077 leaves 0700. The 07777
    // takes off the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0) << file;
    // The Windows folder is left out because the prefix was set up before the umask changed.
    if (file.parent_path() != prefix.Windows()) {
      EXPECT_EQ(st.st_mode & 07777, 0700u) << file.parent_path();
    }
  }
}

}  // namespace
}  // namespace platform::progman
