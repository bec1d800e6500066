// The menu entries' icons, read by Qt without any application object or display, as in the
// installer's unattended mode.
#include "platform/progman/qt_icon_theme_writer.h"

#include <QImage>

#include <gtest/gtest.h>

#include "platform/progman/tests/test_prefix.h"

namespace platform::progman {
namespace {

std::string ValueOf(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "<absent>";
  const std::size_t start = at + key.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

TEST(IconThemeWriter, ItemsGetTheirIconsInTheUsersIconTheme) {
  testing::TemporaryPrefix prefix;
  const std::filesystem::path app = prefix.DriveC() / "TABULON";
  std::filesystem::create_directories(app);
  std::filesystem::copy_file(TABULON_ICON, app / "TABULON.ICO");
  prefix.WriteFile(app / "TABULON.EXE", "");
  prefix.WriteFile(app / "VIEW.EXE", "");
  prefix.WriteFile(app / "BROKEN.ICO", "not an icon");
  QImage logo(48, 48, QImage::Format_ARGB32);
  logo.fill(Qt::red);
  ASSERT_TRUE(logo.save(QString::fromStdString((app / "LOGO.PNG").string()), "PNG"));

  ProgramGroup group{"Tabulon",
                     {{"Tabulon", "C:\\TABULON\\TABULON.EXE", "C:\\TABULON\\TABULON.EXE", 0, "C:\\TABULON"},
                      {"Logo", "C:\\TABULON\\VIEW.EXE", "C:\\TABULON\\LOGO.PNG", 0, ""},
                      {"Viewer", "C:\\TABULON\\VIEW.EXE", "", 0, ""},
                      {"Broken", "C:\\TABULON\\VIEW.EXE", "C:\\TABULON\\BROKEN.ICO", 0, ""}}};
  const std::filesystem::path groupFile = prefix.Windows() / "TABULON.GRP";
  QtIconThemeWriter icons;
  ASSERT_TRUE(ExportGroup(group, groupFile, prefix.Xdg(), &icons));

  const std::string stem = ExportStem(groupFile);
  const std::filesystem::path apps = prefix.Xdg().dataHome / "applications";
  const std::filesystem::path theme = prefix.Xdg().dataHome / "icons" / "hicolor";
  const std::string calculator = testing::ReadFile(apps / (stem + "-tabulon.desktop"));
  EXPECT_EQ(ValueOf(calculator, "Icon"), stem + "-tabulon");
  const QImage icon(QString::fromStdString((theme / "32x32" / "apps" / (stem + "-tabulon.png")).string()));
  EXPECT_EQ(icon.size(), QSize(32, 32));
  EXPECT_EQ(ValueOf(testing::ReadFile(apps / (stem + "-logo.desktop")), "Icon"), stem + "-logo");
  EXPECT_TRUE(std::filesystem::exists(theme / "48x48" / "apps" / (stem + "-logo.png")));
  EXPECT_EQ(ValueOf(testing::ReadFile(apps / (stem + "-viewer.desktop")), "Icon"), "<absent>");  // no VIEW.ICO
  EXPECT_EQ(ValueOf(testing::ReadFile(apps / (stem + "-broken.desktop")), "Icon"), "<absent>");
  for (const char* item : {"-tabulon", "-logo", "-viewer", "-broken"}) {
    EXPECT_EQ(testing::DesktopFileErrors(apps / (stem + item + ".desktop")), "") << item;
  }

  // An item that goes takes its icon along.
  group.items.erase(group.items.begin() + 1);
  ASSERT_TRUE(ExportGroup(group, groupFile, prefix.Xdg(), &icons));
  EXPECT_FALSE(std::filesystem::exists(theme / "48x48" / "apps" / (stem + "-logo.png")));
  EXPECT_TRUE(std::filesystem::exists(theme / "32x32" / "apps" / (stem + "-tabulon.png")));
}

}  // namespace
}  // namespace platform::progman
