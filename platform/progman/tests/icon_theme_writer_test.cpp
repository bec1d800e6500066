// The menu entries' icons as the installer's unattended mode writes them, read back by Qt's image
// readers, which share none of the writer's code.
#include "platform/progman/png_icon_theme_writer.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "platform/progman/icon_directory.h"
#include "platform/progman/tests/test_prefix.h"

namespace platform::progman {
namespace {

// Searches for the key after a line break and before the equals sign, so that "Icon" does not
// match inside a longer key. A key on the very first line is not found. The marker "<absent>"
// keeps a missing key apart from an empty value.
std::string ValueOf(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "<absent>";
  // The 2 covers the line break and the equals sign: for "Icon" the value begins 6 characters
  // after the match.
  const std::size_t start = at + key.size() + 2;
  // When no line break follows, find returns npos and the length becomes huge; substr then stops
  // at the end of the text.
  return text.substr(start, text.find('\n', start) - start);
}

void Put16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
// The low half comes first and each half is written low byte first, as icon and bitmap files store
// their numbers.
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// The start of a PNG image that claims the given size; nothing after the header is needed
// to learn it.
std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
  // The length 16 covers the 8-byte signature, the chunk length and the chunk type; it has to be
  // given because the literal contains zero bytes.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // PNG stores numbers high byte first, the reverse of Put32: 256 becomes 00 00 01 00.
  for (const std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(v >> shift & 0xFF);
  // Bit depth 8 and colour type 6, which is RGB with alpha, then three zero bytes complete the 13
  // bytes of the header.
  png += std::string("\x08\x06\0\0\0", 5);
  png += std::string(4, '\0');  // CRC, not checked by the header reader
  png += std::string(64, '\0');
  return png;
}

// A 32-bit bitmap with its mask, as icon files hold them.
std::string IconBitmap(int side) {
  std::string bmp(40, '\0');
  Put32(bmp, 0, 40);
  Put32(bmp, 4, static_cast<std::uint32_t>(side));
  Put32(bmp, 8, static_cast<std::uint32_t>(side * 2));
  Put16(bmp, 12, 1);
  Put16(bmp, 14, 32);
  // The fill also sets each alpha byte to 0x7f, so the image has an alpha channel of its own and
  // does not depend on the mask.
  bmp += std::string(static_cast<std::size_t>(side * side * 4), '\x7f');
  // A mask row holds one bit per pixel, rounded up to whole groups of 4 bytes: a side of 16 needs
  // 4 bytes per row, a side of 40 needs 8.
  bmp += std::string(static_cast<std::size_t>((side + 31) / 32 * 4 * side), '\0');
  return bmp;
}

// An icon file whose entries point at the given images (an image may be shared by many).
std::string IconFile(const std::vector<std::string>& images, const std::vector<std::size_t>& entryImages,
                     int claimedSide = 32) {
  // The directory comes first, 6 bytes plus 16 per entry, and the images are appended behind it.
  // Its full size is reserved here because the offsets noted below count from the start of the
  // file.
  std::string file(6 + 16 * entryImages.size(), '\0');
  Put16(file, 2, 1);
  Put16(file, 4, static_cast<std::uint32_t>(entryImages.size()));
  std::vector<std::size_t> offsets;
  for (const std::string& image : images) {
    offsets.push_back(file.size());
    file += image;
  }
  for (std::size_t i = 0; i < entryImages.size(); ++i) {
    const std::size_t entry = 6 + 16 * i;
    // Width and height get one byte each, so a side of 256 would be stored as 0. The claim is
    // independent of the image, which lets a test make the directory lie.
    file[entry] = file[entry + 1] = static_cast<char>(claimedSide);
    Put16(file, entry + 4, 1);
    Put16(file, entry + 6, 32);
    // Each number in entryImages must be a valid index into images; entries with the same number
    // share one offset.
    Put32(file, entry + 8, static_cast<std::uint32_t>(images[entryImages[i]].size()));
    Put32(file, entry + 12, static_cast<std::uint32_t>(offsets[entryImages[i]]));
  }
  return file;
}

std::vector<int> Sides(const std::vector<IconImage>& images) {
  std::vector<int> sides;
  for (const IconImage& image : images) sides.push_back(image.width);
  return sides;
}

// The images are chosen from their own headers, whatever the directory claims.
TEST(IconDirectory, ChoosesFewSquareImagesOfUsableSizes) {
  const std::string small = IconBitmap(16);
  const std::string medium = IconBitmap(32);
  struct Case {
    const char* name;
    std::string file;
    std::vector<int> sides;
  };
  std::vector<std::size_t> manySizes;
  std::vector<std::string> sizes;
  // Twelve sizes from 16 to 60 in steps of 4, of which only the first eight, up to 44, are
  // expected back.
  for (int side = 16; side <= 16 + 4 * 11; side += 4) {
    manySizes.push_back(sizes.size());
    sizes.push_back(IconBitmap(side));
  }
  std::string truncated = IconFile({medium}, {0});
  // The last 10 bytes belong to the mask, so header and colour rows are still complete when the
  // bitmap is turned down.
  truncated.resize(truncated.size() - 10);
  std::string outside = IconFile({medium}, {0});
  // Sets the offset field of the first entry. Offset plus length, computed in 32 bits, would wrap
  // round: 0xFFFFFFF0 plus 4264 gives 4248, which looks like a place inside the file.
  Put32(outside, 6 + 12, 0xFFFFFFF0u);
  const std::vector<Case> cases = {
      {"two sizes", IconFile({small, medium}, {0, 1}), {16, 32}},
      {"repeated entries give one image", IconFile({medium}, {0, 0, 0}), {32}},
      {"a PNG that claims 32 in the directory but is 4000", IconFile({PngClaiming(4000, 4000)}, {0}), {}},
      {"a PNG of 256", IconFile({PngClaiming(256, 256)}, {0}), {256}},
      {"not square", IconFile({PngClaiming(32, 48)}, {0}), {}},
      {"too small", IconFile({IconBitmap(8)}, {0}), {}},
      {"at most eight sizes", IconFile(sizes, manySizes), {16, 20, 24, 28, 32, 36, 40, 44}},
      {"bitmap cut short", truncated, {}},
      {"entry outside the file", outside, {}},
      {"a PNG file", PngClaiming(48, 48), {48}},
      {"a huge PNG file", PngClaiming(4000, 4000), {}},
      {"text", "not an icon at all", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    // Compares the order as well as the choice: the sides are expected from small to large.
    EXPECT_EQ(Sides(IconImagesToDecode(c.file)), c.sides) << c.name;
  }
  // Large sizes stop at the pixel budget.
  std::vector<std::string> large;
  // The sides 256, 384 and 500 make 462,992 pixels together; with 512 as well it would be 725,136.
  // The 500 is kept although 512 stands before it in the file.
  for (const int side : {256, 384, 512, 500}) large.push_back(PngClaiming(side, side));
  EXPECT_EQ(Sides(IconImagesToDecode(IconFile(large, {0, 1, 2, 3}))), (std::vector<int>{256, 384, 500}));
}

// 40,000 entries that all point at one image of 4000 x 4000 pixels: no icon, and no image
// decoded on the way.
TEST(IconThemeWriter, AnIconFileOfManyHugeImagesGivesNoIcon) {
  testing::TemporaryPrefix prefix;
  // This is a real image that could be decoded, unlike the headers above. One plain colour keeps
  // the PNG small in spite of its 16 million pixels.
  QImage huge(4000, 4000, QImage::Format_RGB32);
  huge.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  // The buffer has to be open for writing before save can put the PNG into the byte array.
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(huge.save(&buffer, "PNG"));
  const std::vector<std::size_t> entries(40000, 0);
  const std::string bomb = IconFile({std::string(png.constData(), static_cast<std::size_t>(png.size()))}, entries);
  const std::filesystem::path file = prefix.DriveC() / "BOMB.ICO";
  prefix.WriteFile(file, bomb);
  PngIconThemeWriter icons;
  const std::filesystem::path theme = prefix.Xdg().dataHome / "icons" / "hicolor";
  EXPECT_FALSE(icons.Write(file, "bomb", theme));
  // A refused icon must not leave empty theme folders behind.
  EXPECT_FALSE(std::filesystem::exists(theme));

  // The same file with one usable bitmap among the entries gives that one.
  std::vector<std::size_t> mixed(1000, 0);
  // The usable bitmap is the last of 1001 entries, so a reader that gave up after the first
  // repeated ones would miss it.
  mixed.push_back(1);
  prefix.WriteFile(file, IconFile({std::string(png.constData(), static_cast<std::size_t>(png.size())), IconBitmap(32)}, mixed));
  EXPECT_TRUE(icons.Write(file, "bomb", theme));
  // The folder is named after the size of the image written, and Qt reading it back confirms that
  // the file really has that size.
  const QImage written(QString::fromStdString((theme / "32x32" / "apps" / "bomb.png").string()));
  EXPECT_EQ(written.size(), QSize(32, 32));
}

TEST(IconThemeWriter, ItemsGetTheirIconsInTheUsersIconTheme) {
  testing::TemporaryPrefix prefix;
  const std::filesystem::path app = prefix.DriveC() / "TABULON";
  std::filesystem::create_directories(app);
  // TABULON_ICON must be the path of an existing icon file; otherwise copy_file throws and the
  // test fails here.
  std::filesystem::copy_file(TABULON_ICON, app / "TABULON.ICO");
  // The program file is empty and can hold no icon. The item that names it must get its picture
  // from the TABULON.ICO beside it.
  prefix.WriteFile(app / "TABULON.EXE", "");
  prefix.WriteFile(app / "VIEW.EXE", "");
  prefix.WriteFile(app / "BROKEN.ICO", "not an icon");
  QImage logo(48, 48, QImage::Format_ARGB32);
  logo.fill(Qt::red);
  ASSERT_TRUE(logo.save(QString::fromStdString((app / "LOGO.PNG").string()), "PNG"));

  // The four items cover an icon found beside the program, a PNG named directly, no icon given,
  // and an icon file that cannot be read.
  ProgramGroup group{"Tabulon",
                     {{"Tabulon", "C:\\TABULON\\TABULON.EXE", "C:\\TABULON\\TABULON.EXE", 0, "C:\\TABULON"},
                      {"Logo", "C:\\TABULON\\VIEW.EXE", "C:\\TABULON\\LOGO.PNG", 0, ""},
                      {"Viewer", "C:\\TABULON\\VIEW.EXE", "", 0, ""},
                      {"Broken", "C:\\TABULON\\VIEW.EXE", "C:\\TABULON\\BROKEN.ICO", 0, ""}}};
  const std::filesystem::path groupFile = prefix.Windows() / "TABULON.GRP";
  PngIconThemeWriter icons;
  // An icon that cannot be read does not make the export fail; its item only goes without one.
  ASSERT_TRUE(ExportGroup(prefix.DosMachine(), group, groupFile, prefix.Xdg(), &icons).ok());

  const std::string stem = ExportStem(groupFile);
  const std::filesystem::path apps = prefix.Xdg().dataHome / "applications";
  const std::filesystem::path theme = prefix.Xdg().dataHome / "icons" / "hicolor";
  const std::string calculator = testing::ReadFile(apps / (stem + "-tabulon.desktop"));
  // The Icon key holds a bare name without folder or extension, which the desktop looks up in the
  // theme, so it must equal the stem of the PNG's file name.
  EXPECT_EQ(ValueOf(calculator, "Icon"), stem + "-tabulon");
  const QImage icon(QString::fromStdString((theme / "32x32" / "apps" / (stem + "-tabulon.png")).string()));
  EXPECT_EQ(icon.size(), QSize(32, 32));
  EXPECT_EQ(ValueOf(testing::ReadFile(apps / (stem + "-logo.desktop")), "Icon"), stem + "-logo");
  EXPECT_TRUE(std::filesystem::exists(theme / "48x48" / "apps" / (stem + "-logo.png")));
  EXPECT_EQ(ValueOf(testing::ReadFile(apps / (stem + "-viewer.desktop")), "Icon"), "<absent>");  // no VIEW.ICO
  EXPECT_EQ(ValueOf(testing::ReadFile(apps / (stem + "-broken.desktop")), "Icon"), "<absent>");
  for (const char* item : {"-tabulon", "-logo", "-viewer", "-broken"}) {
    // Entries without an icon have to be valid desktop files too, hence the check covers the four
    // of them.
    EXPECT_EQ(testing::DesktopFileErrors(apps / (stem + item + ".desktop")), "") << item;
  }

  // An item that goes takes its icon along.
  group.items.erase(group.items.begin() + 1);
  // The same group file gives the same stem, which is how the second export can tell which icons
  // are its own. The remaining item must keep its icon.
  ASSERT_TRUE(ExportGroup(prefix.DosMachine(), group, groupFile, prefix.Xdg(), &icons).ok());
  EXPECT_FALSE(std::filesystem::exists(theme / "48x48" / "apps" / (stem + "-logo.png")));
  EXPECT_TRUE(std::filesystem::exists(theme / "32x32" / "apps" / (stem + "-tabulon.png")));
}

}  // namespace
}  // namespace platform::progman
