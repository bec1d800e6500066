#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/ui/controls.h"
#include "platform/dos/tests/dos_test_prefix.h"
#include "installer/ui/install_resources.h"
#include "installer/ui/install_window.h"
#include "installer/ui/single_instance.h"

namespace installer::ui {
namespace {

TEST(Resources, EveryDialogAndMessage) {
  for (int n : {100, 110, 120, 130, 140, 160, 170, 180, 190, 200, 210, 220, 230, 500})
    EXPECT_NO_FATAL_FAILURE(InstallDialog(n));
  EXPECT_NE(InstallResources().FindString(18), nullptr);
  EXPECT_EQ(InstallDialog(100).FindControl(120)->text.find("%ld\xA0Kb"), 12u);
}

TEST(MeterBarWidget, ClampsAndPaints) {
  MeterBar bar(nullptr);
  bar.resize(103, 22);  // a client area of 101 pixels inside the border
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(250);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetPosition(50);
  QImage shot = bar.grab().toImage();
  const QColor highlight = bar.palette().color(QPalette::Highlight);
  EXPECT_EQ(QColor(shot.pixel(1 + 1, 1 + 1)), highlight);
  EXPECT_EQ(QColor(shot.pixel(1 + 49, 1 + 2)), highlight);
  EXPECT_NE(QColor(shot.pixel(1 + 50, 1 + 2)), highlight);
  EXPECT_NE(QColor(shot.pixel(1 + 0, 1 + 2)), highlight);  // the unpainted margin
}

TEST(PathEntryWidget, RefusesCharactersAndLowerCases) {
  PathEntry entry(nullptr);
  QTest::keyClicks(&entry, "C:\\Ab*c d");
  EXPECT_EQ(entry.text(), "c:\\abcd");
}

TEST(PictureStrip, RecolouredToWindowColour) {
  QImage strip = PictureStrip();
  EXPECT_EQ(strip.size(), QSize(82, 48));
  QImage coloured = RecolorImages(strip, QColor(10, 20, 30));
  EXPECT_EQ(QColor(coloured.pixel(0, 0)), QColor(10, 20, 30));
  EXPECT_EQ(QColor(coloured.pixel(81, 0)), QColor(10, 20, 30));
}

TEST(Placement, DialogWithoutOwnerCentredOnScreen) {
  platform::ui::DialogWindow dialog(InstallDialog(190), nullptr, platform::ui::WindowKind::Dialog,
                                    InstallBuildOptions());
  SetUpInstallDialog(dialog, nullptr, "Caption", 190);
  EXPECT_EQ(dialog.windowTitle(), "Caption");
  EXPECT_EQ(dialog.property("HelpID").toInt(), 190);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_NEAR(dialog.x() + dialog.width() / 2, screen.width() / 2, 2);
}

TEST(AboutBox, Filled) {
  platform::ui::DialogWindow dialog(InstallDialog(500), nullptr, platform::ui::WindowKind::Dialog,
                                    InstallBuildOptions());
  FillAboutBox(dialog, "About Varnholt", "Varnholt - v2.5");
  EXPECT_EQ(dialog.windowTitle(), "About Varnholt");
  EXPECT_EQ(dialog.ControlAs<QLabel>(100)->text(), "Varnholt - v2.5");
  EXPECT_TRUE(dialog.ControlAs<QLabel>(120)->text().endsWith(" Kb Free"));
  EXPECT_TRUE(dialog.ControlAs<QLabel>(130)->text().endsWith("% Free"));
}

TEST(ComponentsDialog, ContinueFollowsSelectionAndTotals) {
  InstallWindow window;
  installer::engine::ComponentsRequest request;
  request.caption = "Setup";
  request.baseKB = 100;
  request.freeKB = 5000;
  request.items = {{"Help", 20, 1, "Help\t20\t1"}, {"Samples", 40, 2, "Samples\t40\t2"}};
  std::vector<std::int32_t> checked;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int number) {
    ASSERT_EQ(number, 120);
    auto* list = dialog.ControlAs<QListWidget>(100);
    QWidget* cont = dialog.Control(1);
    EXPECT_FALSE(cont->isEnabled());
    list->item(1)->setSelected(true);
    EXPECT_TRUE(cont->isEnabled());
    EXPECT_EQ(dialog.ControlAs<QLabel>(110)->text(), "140");
    list->item(1)->setSelected(false);
    EXPECT_FALSE(cont->isEnabled());
    EXPECT_EQ(dialog.ControlAs<QLabel>(110)->text(), "100");
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    static_cast<QPushButton*>(cont)->click();
  });
  auto answer = window.ComponentsDialog(request, [&](std::int32_t total) {
    checked.push_back(total);
    return true;
  });
  EXPECT_EQ(answer.result, 1);
  EXPECT_EQ(answer.selected, (std::vector<int>{0, 1}));
  EXPECT_EQ(checked, (std::vector<std::int32_t>{160}));
}

TEST(GroupDialog, CreateNeedsText) {
  InstallWindow window;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
    auto* combo = dialog.ControlAs<QComboBox>(100);
    QWidget* create = dialog.Control(1);
    EXPECT_TRUE(create->isEnabled());
    combo->setEditText("");
    EXPECT_FALSE(create->isEnabled());
    combo->setEditText("Tools");
    EXPECT_TRUE(create->isEnabled());
    static_cast<QPushButton*>(create)->click();
  });
  std::string name = "Varnholt";
  EXPECT_EQ(window.GroupDialog("Setup", {"Main", "Games"}, name), 1);
  EXPECT_EQ(name, "Tools");
}

TEST(ProgressDialog, TextsMeterAndCancel) {
  InstallWindow window;
  window.show();
  window.OpenProgress("Setup");
  EXPECT_FALSE(window.isEnabled());
  platform::ui::DialogWindow* progress = window.ProgressWindow();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->windowTitle(), "Setup");
  window.ShowProgress(std::string("Copying files:"), std::string("c:\\demo\\base.txt"), 250);
  EXPECT_EQ(progress->ControlAs<QLabel>(100)->text(), "Copying files:");
  EXPECT_EQ(static_cast<MeterBar*>(progress->Control(120))->Position(), 100);
  window.ShowProgress(std::nullopt, std::nullopt, 50);
  EXPECT_EQ(progress->ControlAs<QLabel>(100)->text(), "Copying files:");
  EXPECT_EQ(static_cast<MeterBar*>(progress->Control(120))->Position(), 50);
  if (const char* shot = std::getenv("VARNHOLT_PROGRESS_SHOT")) progress->grab().save(shot);
  EXPECT_FALSE(window.ProgressCancelled());
  static_cast<QPushButton*>(progress->Control(2))->click();
  EXPECT_TRUE(window.ProgressCancelled());
  EXPECT_TRUE(progress->isVisible());
  window.CloseProgress();
  EXPECT_TRUE(window.isEnabled());
}

TEST(DiskDialog, OkFollowsTextAndCancelKeepsPath) {
  dos::testing::TempPrefix prefix;
  InstallWindow window;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int number) {
    EXPECT_EQ(number, 210);
    EXPECT_EQ(dialog.ControlAs<QLabel>(100)->text(), "Disk 2");
    auto* combo = dialog.ControlAs<QComboBox>(110);
    QWidget* ok = dialog.Control(1);
    EXPECT_TRUE(ok->isEnabled());
    combo->lineEdit()->clear();
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(combo->lineEdit(), "a");
    EXPECT_TRUE(ok->isEnabled());
    static_cast<QPushButton*>(dialog.Control(2))->click();
  });
  std::string path = "Z:\\";
  EXPECT_EQ(window.DiskDialog(false, "Setup", "Disk 2", path), 2);
  EXPECT_EQ(path, "Z:\\");
}

TEST(PathComboBoxTest, BrowsesDownAndUp) {
  dos::testing::TempPrefix prefix;
  std::filesystem::create_directories(prefix.c() / "APPS" / "ONE");
  QComboBox combo;
  PathComboBox browser(&combo, 255);
  std::vector<int> notes;
  browser.notify = [&](int code) { notes.push_back(code); };
  browser.Fill("C:\\");
  EXPECT_EQ(browser.GetDirectory(), "c:\\");
  EXPECT_EQ(combo.itemText(0), "apps");
  EXPECT_EQ(combo.findText(".."), -1);
  EXPECT_NE(combo.findText("c: system", Qt::MatchStartsWith), -1);
  EXPECT_NE(combo.findText("a: "), -1);
  ASSERT_TRUE(browser.SelectItem(0));
  EXPECT_EQ(browser.GetDirectory(), "c:\\apps");
  EXPECT_EQ(browser.Text(), "c:\\apps");
  EXPECT_EQ(combo.itemText(0), "..");
  EXPECT_EQ(combo.itemText(1), "one");
  ASSERT_TRUE(browser.SelectItem(0));
  EXPECT_EQ(browser.GetDirectory(), "c:\\");
  browser.Fill("C:\\NOWHERE");
  EXPECT_EQ(combo.findText(".."), -1);
  EXPECT_EQ(combo.itemText(0).left(2), "a:");
  QTest::keyClicks(browser.Entry(), "x");
  EXPECT_FALSE(notes.empty());
  EXPECT_EQ(notes.back(), kNotifyEditChange);

  QComboBox namedCombo;
  auto* named = new DefaultNamePathComboBox(&namedCombo, 241, "demo");  // owned by its combo box
  named->Fill("C:\\APPS");
  EXPECT_EQ(named->Text(), "c:\\apps\\demo");
}

TEST(ReadOnlyViewTest, RefusesTypingAndPasteKeepsText) {
  QWidget parent;
  auto* view = new ReadOnlyView(&parent);
  auto* next = new QLineEdit(&parent);
  view->setPlainText("line one\nline two");
  parent.show();
  view->setFocus();
  QTest::keyClicks(view, "abc");
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ToAnsi(view->toPlainText()), "line one\nline two");
  EXPECT_TRUE(view->tabChangesFocus());
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);
  (void)next;
}

TEST(SingleInstanceTest, SecondStartFindsFirst) {
  dos::testing::TempPrefix prefix;
  const std::filesystem::path run = prefix.root() / "run";
  SingleInstance first(run);
  EXPECT_FALSE(first.OtherRunning());
  int raised = 0;
  ASSERT_TRUE(first.Listen([&] { ++raised; }));
  EXPECT_EQ(std::filesystem::status(run).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  SingleInstance second(run);
  EXPECT_TRUE(second.OtherRunning());
  for (int i = 0; i < 20 && raised == 0; ++i) QTest::qWait(20);
  EXPECT_EQ(raised, 1);
}

// Another user once ended every start of the installer by listening first on the fixed name
// in the shared temporary folder. That name means nothing now, and a run/ folder that is not
// the user's own is neither asked nor used.
TEST(SingleInstanceTest, AnotherUsersSocketIsNotARunningInstaller) {
  dos::testing::TempPrefix prefix;
  QLocalServer squatter;
  QLocalServer::removeServer(QString("Varnholt-install-%1").arg(::getuid()));
  ASSERT_TRUE(squatter.listen(QString("Varnholt-install-%1").arg(::getuid())));
  SingleInstance instance(prefix.root() / "run");
  EXPECT_FALSE(instance.OtherRunning());

  if (::geteuid() != 0) return;  // the rest needs a folder of another user
  const std::filesystem::path foreign = prefix.root() / "foreign-run";
  std::filesystem::create_directory(foreign);
  ::chmod(foreign.c_str(), 0777);
  QLocalServer planted;
  ASSERT_TRUE(planted.listen(QString::fromStdString((foreign / "install.sock").string())));
  ASSERT_EQ(::chown(foreign.c_str(), 12345, 12345), 0);
  SingleInstance victim(foreign);
  EXPECT_FALSE(victim.OtherRunning());
  EXPECT_FALSE(victim.Listen([] {}));
}

TEST(Fatal, Texts) {
  EXPECT_EQ(FatalErrorText(-2), "Insufficient memory.");
  EXPECT_EQ(FatalErrorText(-4), "Internal data corruption.");
  EXPECT_EQ(FatalErrorText(-1), "Unable to create window or access resource.");
  EXPECT_EQ(FatalErrorText(-3), "Unable to create window or access resource.");
  EXPECT_FALSE(FatalErrorText(5));
}

}  // namespace
}  // namespace installer::ui

#include "installer/engine/tests/engine_fixture.h"

namespace installer::ui {
namespace {

class WholeRun : public installer::engine::testing::EngineTest {};

TEST_F(WholeRun, SequenceThroughTheRealDialogs) {
  UseInstallResourceStrings();
  WriteScript(
      "[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\DEMO\nREADME FILE=README.TXT\n"
      "[COMPONENTS]\n1=Documentation\n2=Extras\n"
      "[FILES]\nBase=BASE.TXT 3000 0 A 0 1 0 - A\nDocs=DOCS.TXT 2500 0 A 1 1 0 - A\n"
      "Extra=EXTRA.TXT 100 0 A 2 1 0 - A\nReadme=README.TXT 6 0 A 0 1 0 - A\n");
  WriteDos("C:\\DISK1\\BASE.TXT", std::string(3000, 'b'));
  WriteDos("C:\\DISK1\\DOCS.TXT", std::string(2500, 'd'));
  WriteDos("C:\\DISK1\\EXTRA.TXT", std::string(100, 'e'));
  WriteDos("C:\\DISK1\\README.TXT", "hello\n");
  InstallWindow window;
  std::vector<int> seen;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int number) {
    seen.push_back(number);
    switch (number) {
      case 110:
        EXPECT_EQ(dialog.ControlAs<QComboBox>(100)->currentText(), "c:\\demo");
        EXPECT_EQ(dialog.ControlAs<QLabel>(120)->text(),
                  QString::fromLatin1("Demo requires 5\xA0Kb of free space on the drive."));
        static_cast<QPushButton*>(dialog.Control(11))->click();
        break;
      case 120:
        dialog.ControlAs<QListWidget>(100)->item(0)->setSelected(true);
        static_cast<QPushButton*>(dialog.Control(1))->click();
        break;
      case 130:
        break;
      case 210:
        static_cast<QPushButton*>(dialog.Control(2))->click();
        break;
      case 170:
        EXPECT_EQ(ToAnsi(dialog.findChild<QPlainTextEdit*>("ReadOnlyView")->toPlainText()), "hello\n");
        dialog.Command(2, platform::ui::kClicked);
        break;
      default:
        static_cast<QPushButton*>(dialog.Control(1))->click();
        break;
    }
  });
  dos::CurrentMachine().ChangeDirectory("C:\\DISK1");
  ASSERT_TRUE(window.Start("INSTALL.INF"));
  EXPECT_TRUE(window.isVisible());
  window.PostStart();
  QApplication::exec();
  EXPECT_EQ(seen, (std::vector<int>{110, 120, 130, 170, 190}));
  EXPECT_TRUE(ExistsDos("C:\\DEMO\\DOCS.TXT"));
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\EXTRA.TXT"));
  EXPECT_TRUE(ExistsDos("C:\\DEMO\\INSTALL.LOG"));
}

}  // namespace
}  // namespace installer::ui
