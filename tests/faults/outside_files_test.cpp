#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "calculator/session/settings.h"
#include "calculator/shell/bitmap_file.h"
#include "calculator/tally/listing_file.h"
#include "installer/support/formats/tests/file_helpers.h"
#include "installer/support/bitmap_file.h"
#include "platform/dos/tests/dos_test_prefix.h"

namespace {

namespace fs = std::filesystem;

// The calculator's settings file, a listing and the background picture are named by the user;
// a FIFO or a device under such a name is refused at once instead of blocking the program, and
// a settings or listing file far larger than the format allows is not read into memory.
TEST(OutsideFiles, FifosDevicesAndHugeFilesAreRefusedAtOnce) {
  test_support::ScratchDir dir;
  // The calculator's folder strings end in a slash; without it the files land beside the folder.
  const std::string program = dir.WithSlash();
  const std::string listing = calculator::ListingFilePath(program, calculator::kFirstListingSlot);
  const std::string picture = (dir.path() / "back.bmp").string();
  for (const std::string& path : {calculator::session::SettingsFilePath(program), listing, picture}) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  }
  calculator::session::Settings settings;
  std::string shown;
  EXPECT_EQ(calculator::session::ReadSettings(settings, program, [&](std::string_view m) { shown = m; }),
            calculator::session::ReadOutcome::Recreated);
  EXPECT_FALSE(shown.empty());
  EXPECT_FALSE(calculator::ReadListingFile(listing));
  EXPECT_FALSE(calculator::ReadListingName(listing));
  EXPECT_EQ(calculator::shell::ReadBitmapFile(picture).status, calculator::shell::BitmapStatus::CannotOpen);
  EXPECT_EQ(calculator::shell::ReadBitmapFile("/dev/zero").status, calculator::shell::BitmapStatus::CannotOpen);

  fs::remove(listing);
  std::ofstream(listing, std::ios::binary) << "Huge\r\n" << std::string(4 << 20, '1');
  EXPECT_FALSE(calculator::ReadListingFile(listing));
}

// The same for the installer's background bitmap, which a script names by a DOS path.
TEST(OutsideFiles, InstallerBitmapOnAFifoOrDeviceIsRefusedAtOnce) {
  platform::dos::testing::TempPrefix prefix;
  ASSERT_EQ(::mkfifo((prefix.c() / "BACK.BMP").c_str(), 0600), 0);
  EXPECT_FALSE(installer::ReadBitmapFile(prefix.machine(), "C:\\BACK.BMP"));
  EXPECT_FALSE(installer::ReadBitmapFile(prefix.machine(), "Z:\\DEV\\ZERO"));
}

}  // namespace
