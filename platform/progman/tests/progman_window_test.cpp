/*
 * Checks the Program Manager window against a real ProgmanService working in a temporary prefix.
 * Each test feeds the service bracketed command strings or changes the window's state, then reads
 * the result back from the window and its tree. The link between the two is made in the tests
 * themselves: onGroupsChanged calls Reload.
 */
#include "platform/progman/progman_window.h"

#include <QApplication>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/progman/progman_service.h"
#include "platform/progman/tests/test_prefix.h"

namespace platform::progman {
namespace {

// One application serves the whole process, built at the first call; widgets need it, so each test
// calls this first. Qt keeps referring to argc and argv, which is why they are static too.
QApplication& App() {
  static int argc = 1;
  static char name[] = "progman_window_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

TEST(ProgmanWindow, ListsTheGroupsWithTheirItemsAndFollowsChanges) {
  App();
  testing::TemporaryPrefix prefix;
  ProgmanService service(prefix.DosMachine(), prefix.Xdg());
  ProgmanWindow window(service);
  service.onGroupsChanged = [&window] { window.Reload(); };
  EXPECT_EQ(window.Tree()->topLevelItemCount(), 0);

  // The unquoted group name holds a comma and brackets and must survive whole. The single byte E9
  // must come out as the UTF-8 pair C3 A9.
  ASSERT_TRUE(service.Execute("[CreateGroup(Tools, Misc (old))][AddItem(C:\\A.EXE, Caf\xE9, , 0)]"));
  // Names no group, yet the item must land beside the first one in the group just created.
  ASSERT_TRUE(service.Execute("[AddItem(C:\\B.EXE, Second)]"));
  ASSERT_TRUE(service.Flush().ok());
  ASSERT_EQ(window.Tree()->topLevelItemCount(), 1);
  const QTreeWidgetItem* group = window.Tree()->topLevelItem(0);
  EXPECT_EQ(group->text(0), QString("Tools, Misc (old)"));
  ASSERT_EQ(group->childCount(), 2);
  EXPECT_EQ(group->child(0)->text(0), QString::fromUtf8("Caf\xC3\xA9"));
  EXPECT_EQ(group->child(1)->text(0), QString("Second"));
}

TEST(ProgmanWindow, TheTreeIsNamedAndKeepsTheKeyboardsPlaceAcrossChanges) {
  App();
  testing::TemporaryPrefix prefix;
  ProgmanService service(prefix.DosMachine(), prefix.Xdg());
  ProgmanWindow window(service);
  service.onGroupsChanged = [&window] { window.Reload(); };
  EXPECT_EQ(window.Tree()->accessibleName(), "Program groups");
  EXPECT_EQ(window.focusProxy(), window.Tree());

  ASSERT_TRUE(service.Execute("[CreateGroup(Tools)][AddItem(C:\\A.EXE, First)][AddItem(C:\\B.EXE, Second)]"));
  ASSERT_TRUE(service.Flush().ok());
  ASSERT_NE(window.Tree()->currentItem(), nullptr);
  EXPECT_EQ(window.Tree()->currentItem()->text(0), "Tools");
  // Moves off the default place, the group itself, so that a reload which merely chose the default
  // again would fail below.
  window.Tree()->setCurrentItem(window.Tree()->topLevelItem(0)->child(1));
  ASSERT_TRUE(service.Execute("[AddItem(C:\\C.EXE, Third)]"));
  ASSERT_TRUE(service.Flush().ok());
  ASSERT_NE(window.Tree()->currentItem(), nullptr);
  // Compared by text, not by pointer, so the check holds even if a reload builds new items.
  EXPECT_EQ(window.Tree()->currentItem()->text(0), "Second");
}

TEST(ProgmanWindow, HidingAndShowingKeepsAMinimisedWindowMinimised) {
  App();
  testing::TemporaryPrefix prefix;
  ProgmanService service(prefix.DosMachine(), prefix.Xdg());
  ProgmanWindow window(service);
  window.showMinimized();
  window.SetVisibleQuietly(false);
  EXPECT_FALSE(window.isVisible());
  window.SetVisibleQuietly(true);
  EXPECT_TRUE(window.isVisible());
  // Qt counts a minimised window as visible, so isVisible alone would not show that the state was
  // kept.
  EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
}

}  // namespace
}  // namespace platform::progman
