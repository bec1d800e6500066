#include "platform/progman/desktop_export.h"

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

TEST(DesktopExport, TextHelpers) {
  EXPECT_EQ(ToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(ToUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9");
  EXPECT_EQ(ToUtf8("a\tb\x01"), "a b ");
  EXPECT_EQ(FileNameSlug("Tools, Misc (old)"), "tools-misc-old");
  EXPECT_EQ(FileNameSlug("../../etc/passwd"), "etc-passwd");
  EXPECT_EQ(FileNameSlug("\xE9\xE9"), "");
  EXPECT_EQ(ExportStem("/x/TABULON1.GRP"), "varnholt-tabulon1");
  EXPECT_EQ(ExportStem("/x/_.GRP"), "varnholt-group");
}

TEST(DesktopExport, MapsTheDosCommandLineToHostPaths) {
  testing::TemporaryPrefix prefix;
  prefix.WriteFile(prefix.DriveC() / "Tabulon" / "tabulon", "");
  prefix.WriteFile(prefix.DriveC() / "Tabulon" / "view.exe", "");
  std::filesystem::create_directories(prefix.DriveC() / "A B");
  const std::filesystem::path dir = prefix.DriveC() / "Tabulon";
  HostCommand bare = HostCommandOf("C:\\TABULON\\TABULON.EXE /q \"C:\\A B\\x.txt\"");
  EXPECT_EQ(bare.program, (dir / "tabulon").string());
  EXPECT_EQ(bare.arguments, (std::vector<std::string>{"/q", (prefix.DriveC() / "A B" / "x.txt").string()}));
  EXPECT_EQ(HostCommandOf("c:\\tabulon\\VIEW.EXE").program, (dir / "view.exe").string());
  EXPECT_EQ(HostCommandOf("C:\\..\\..\\TABULON\\..\\TABULON\\TABULON.EXE").program,
            (dir / "tabulon").string());
  EXPECT_EQ(HostCommandOf("notepad.exe readme.txt").program, "notepad.exe");
  EXPECT_EQ(HostCommandOf("Q:\\X.EXE").program, "Q:\\X.EXE");
}

TEST(DesktopExport, WritesValidEntriesForAGroupAndItsItems) {
  testing::TemporaryPrefix prefix;
  prefix.WriteFile(prefix.DriveC() / "Tabulon" / "tabulon", "");
  ProgramGroup group;
  group.name = "Tools, Misc (old) & \"more\"";
  group.items.push_back({"Tabulon, the calculator (v2)", "C:\\TABULON\\TABULON.EXE", "C:\\TABULON\\TAB.ICO", 65535,
                         "C:\\TABULON"});
  group.items.push_back({"Caf\xE9 100%", "C:\\TABULON\\TABULON.EXE 50% $HOME \"a b\" back\\slash", "", 0, ""});
  group.items.push_back({"Caf\xE9 100%", "C:\\X.EXE", "", 0, ""});
  const std::filesystem::path groupFile = prefix.Windows() / "TOOLSMIS.GRP";
  ASSERT_TRUE(ExportGroup(group, groupFile, prefix.Xdg()));

  const std::filesystem::path apps = prefix.Xdg().dataHome / "applications";
  const std::filesystem::path first = apps / "varnholt-toolsmis-tabulon-the-calculator-v2.desktop";
  const std::filesystem::path second = apps / "varnholt-toolsmis-caf-100.desktop";
  const std::filesystem::path third = apps / "varnholt-toolsmis-caf-100-2.desktop";
  const std::filesystem::path directory = prefix.Xdg().dataHome / "desktop-directories" / "varnholt-toolsmis.directory";
  const std::filesystem::path menu =
      prefix.Xdg().configHome / "menus" / "applications-merged" / "varnholt-toolsmis.menu";
  for (const auto& file : {first, second, third, directory}) {
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(testing::DesktopFileErrors(file), "") << file;
  }

  const std::string host = prefix.DriveC().string();
  const std::string a = testing::ReadFile(first);
  EXPECT_EQ(ValueOf(a, "Name"), "Tabulon, the calculator (v2)");
  EXPECT_EQ(ValueOf(a, "Exec"), host + "/Tabulon/tabulon");
  EXPECT_EQ(ValueOf(a, "Path"), host + "/Tabulon");
  EXPECT_EQ(ValueOf(a, "Icon"), host + "/Tabulon/TAB.ICO");
  const std::string b = testing::ReadFile(second);
  EXPECT_EQ(ValueOf(b, "Name"), "Caf\xC3\xA9 100%");
  EXPECT_EQ(ValueOf(b, "Exec"), host + "/Tabulon/tabulon 50%% \"\\\\$HOME\" \"a b\" \"back\\\\\\\\slash\"");
  EXPECT_EQ(ValueOf(b, "Path"), "<absent>");
  EXPECT_EQ(ValueOf(b, "Icon"), "<absent>");
  EXPECT_EQ(ValueOf(testing::ReadFile(directory), "Name"), "Tools, Misc (old) & \"more\"");

  const std::string menuText = testing::ReadFile(menu);
  EXPECT_NE(menuText.find("<Directory>varnholt-toolsmis.directory</Directory>"), std::string::npos);
  for (const auto& file : {first, second, third}) {
    EXPECT_NE(menuText.find("<Filename>" + file.filename().string() + "</Filename>"), std::string::npos);
  }

  // Items that are gone lose their entries; other groups' entries stay.
  prefix.WriteFile(apps / "varnholt-toolsmis2-keep.desktop", "x");
  group.items.resize(1);
  ASSERT_TRUE(ExportGroup(group, groupFile, prefix.Xdg()));
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_FALSE(std::filesystem::exists(third));
  EXPECT_TRUE(std::filesystem::exists(apps / "varnholt-toolsmis2-keep.desktop"));
  EXPECT_EQ(testing::ReadFile(menu).find("caf-100"), std::string::npos);
}

}  // namespace
}  // namespace platform::progman
