#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The installer dialogs' rules that need no display: placement, the meter's rectangles,
// the browser's list, the path entry's characters and the component totals.
namespace installer::core {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Rect&) const = default;
};

// Centred over the owner's client area (or the screen without one), then kept on the screen.
struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};
Point PlaceDialog(const Rect* ownerClient, int width, int height, int screenWidth, int screenHeight);

// The meter's position clamped to 0..100.
int ClampPercent(int percent);
// Rounded like the old MulDiv: a * b / c to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);
struct MeterRects {
  Rect filled;
  Rect unfilled;
  std::string text;
};
MeterRects MeterGeometry(int width, int height, int position);

// Characters of a path entry.
enum class EntryChar { Accept, DropSilently, DropWithBeep };
EntryChar ClassifyPathChar(char c);
// Text of a path field that names a host folder: it begins with "/" or "~/". Such text is
// taken as typed, with the characters the field otherwise refuses, and turned into the DOS
// path of the drive that reaches the folder.
bool IsHostPathText(std::string_view text);
// Text pasted into a path field whose result is not a host path: without the characters the
// field refuses, in lower case. `refused` tells whether one of them was refused with a beep.
std::string FilterPastedPath(std::string_view text, bool& refused);

// One line of the directory browser.
struct BrowserItem {
  std::string text;
  int pictureX = 0;
  int pictureY = 0;
  bool operator==(const BrowserItem&) const = default;
};

struct DriveInfo {
  char letter = 'C';
  int windowsType = 3;  // 2 removable, 3 fixed, 4 remote
  int dosType = 5;      // the installer's drive type codes
  int mappedPictureX = 0;  // the picture of the drive a mapped letter stands for
  std::string label;
};

int DrivePictureX(int dosType, int mappedPictureX);
// The list for a directory: ".." unless at a root, then the lower-case subdirectory names
// in sorted order, then the drives.
// A directory that cannot be read (directoryFound false) lists only the drives.
std::vector<BrowserItem> BuildBrowserList(std::string_view currentDirectory, bool directoryFound,
                                          const std::vector<std::string>& subdirectories,
                                          const std::vector<DriveInfo>& drives);
bool IsDriveRoot(std::string_view directory);
// The path a chosen item leads to; empty for an item without text.
std::string BrowserTarget(std::string_view currentDirectory, std::string_view itemText);

// Base plus the sizes of the selected items.
std::int32_t ComponentTotal(std::int32_t baseKB, const std::vector<std::int32_t>& sizes,
                            const std::vector<int>& selected);

// One ramp band: its colour and rectangle.
struct Band {
  int red = 0;
  int green = 0;
  int blue = 0;
  int top = 0;
  int height = 0;
};
// The colours a display of that depth shows (2 to the power of the bits per pixel).
std::int64_t ColourCount(int depthBits);
// A display of fewer than 8 colours gets the grey ramp of 128 bands, others the blue one.
bool FewColours(std::int64_t colourCount);
std::vector<Band> RampBands(int windowHeight, bool fewColours);

}  // namespace installer::core
