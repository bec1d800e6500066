/*
 * Works out what the installer dialogs show and accept, using only its arguments and keeping no
 * state. The meter clamps a percentage and scales it into two adjoining rectangles. Path text is
 * judged character by character, and pasted text goes through the same test as single characters.
 * The browser functions form a loop: a list is built for a directory, and the text of a chosen
 * item is turned back into the next path, so the item format must suit both. The ramp takes its
 * colours from the display's colour count.
 */
#include "installer/core/ui_logic.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace installer::core {

Point PlaceDialog(const Rect* ownerClient, int width, int height, int screenWidth, int screenHeight) {
  Rect area = ownerClient != nullptr ? *ownerClient : Rect{0, 0, screenWidth, screenHeight};
  int x = area.left + ((area.right - area.left) - width) / 2;
  int y = area.top + ((area.bottom - area.top) - height) / 2;
  // The lower limit is applied last: when the dialog is wider than the screen, screenWidth - width
  // is negative, and the outer max still gives 0.
  x = std::max(0, std::min(x, screenWidth - width));
  y = std::max(0, std::min(y, screenHeight - height));
  return {x, y};
}

int ClampPercent(int percent) { return std::clamp(percent, 0, 100); }

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long product = static_cast<long long>(a) * b;
  // Half the divisor is added to the magnitude before dividing, which rounds halves away from zero
  // for both signs: 99 * 1 / 2 becomes (99 + 1) / 2 = 50. The product is held in 64 bits so that
  // it cannot overflow, and a zero divisor has already returned -1.
  long long half = std::llabs(static_cast<long long>(c)) / 2;
  bool negative = (product < 0) != (c < 0);
  long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(negative ? -magnitude : magnitude);
}

MeterRects MeterGeometry(int width, int height, int position) {
  position = ClampPercent(position);
  MeterRects rects;
  int right = MulDiv(width - 1, position, 100);
  rects.filled = {1, 1, right, height - 1};
  rects.unfilled = {right, 1, width, height - 1};
  rects.text = std::to_string(position) + "%";
  return rects;
}

EntryChar ClassifyPathChar(char c) {
  // This test must come before the refused list, which also holds a blank; in the other order a
  // blank would beep.
  if (c == '\t' || c == '\n' || c == '\r' || c == '\x1b' || c == ' ') return EntryChar::DropSilently;
  static constexpr std::string_view kRefused = "?*,/=+<>|\"[] ";
  if (kRefused.find(c) != std::string_view::npos) return EntryChar::DropWithBeep;
  return EntryChar::Accept;
}

bool IsHostPathText(std::string_view text) { return text.starts_with("/") || text.starts_with("~/"); }

std::string FilterPastedPath(std::string_view text, bool& refused) {
  refused = false;
  std::string out;
  for (const char c : text) {
    switch (ClassifyPathChar(c)) {
      case EntryChar::Accept:
        // The cast keeps bytes above 0x7f from reaching tolower as negative values, for which its
        // behaviour is undefined.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        break;
      case EntryChar::DropWithBeep:
        // Only a beeping character sets the flag: "C:\My Docs*" gives "c:\mydocs" and refused
        // because of the star, not the blank.
        refused = true;
        break;
      case EntryChar::DropSilently:
        break;
    }
  }
  return out;
}

int DrivePictureX(int dosType, int mappedPictureX) {
  switch (dosType) {
    case 5: return 16;
    case 7: return 32;
    case 11: return 48;
    case 6: return 64;
    case 8: return mappedPictureX;
    default: return 0;
  }
}

bool IsDriveRoot(std::string_view directory) {
  // Both "C:" and "C:\" pass. The length is tested first, so directory[1] is not read from a
  // shorter text.
  return directory.size() <= 3 && directory.size() >= 2 && directory[1] == ':';
}

namespace {
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

std::vector<BrowserItem> BuildBrowserList(std::string_view currentDirectory, bool directoryFound,
                                          const std::vector<std::string>& subdirectories,
                                          const std::vector<DriveInfo>& drives) {
  std::vector<BrowserItem> sorted;
  // ".." leads the list whatever the names sort before it ("$x", "-old").
  if (directoryFound && !IsDriveRoot(currentDirectory)) sorted.push_back({"..", 0, 16});
  // An index is kept instead of an iterator, because the push_back calls below may move the
  // vector's storage. Sorting starts here and leaves ".." in front.
  const auto names = static_cast<std::ptrdiff_t>(sorted.size());
  for (const std::string& name : subdirectories) {
    if (name == "." || name == "..") continue;
    sorted.push_back({Lower(name), 48, 16});
  }
  std::sort(sorted.begin() + names, sorted.end(),
            [](const BrowserItem& a, const BrowserItem& b) { return a.text < b.text; });
  // Drives are added after the sort, so they follow the directories in the order the caller gave.
  for (const DriveInfo& drive : drives) {
    std::string text;
    text += drive.letter;
    text += ": ";
    int x = 0;
    if (drive.windowsType != 2) {
      if (drive.dosType != 7) text += drive.label;
      x = DrivePictureX(drive.dosType, drive.mappedPictureX);
    }
    sorted.push_back({Lower(text), x, 32});
  }
  return sorted;
}

std::string BrowserTarget(std::string_view currentDirectory, std::string_view itemText) {
  if (itemText.empty()) return {};
  std::string target;
  // Drive items are recognised by the colon, and only the letter and colon are used, so "c: disk"
  // leads to "c:" whatever its label.
  if (itemText.size() >= 2 && itemText[1] == ':') {
    target = std::string(itemText.substr(0, 2));
  } else if (itemText == "..") {
    std::string dir(currentDirectory);
    auto cut = dir.find_last_of("\\:");
    if (cut == std::string::npos) return Lower(dir);
    // The separator is kept at first: "C:\APPS\ONE" becomes "C:\APPS\" and then loses the
    // backslash, while "C:\APPS" becomes "C:\", a root, and keeps it.
    target = dir.substr(0, cut + 1);
    if (target.size() > 1 && target.back() == '\\' && !IsDriveRoot(target)) target.pop_back();
  } else {
    target = std::string(currentDirectory);
    if (target.empty() || target.back() != '\\') target += '\\';
    target += itemText;
  }
  return Lower(target);
}

std::int32_t ComponentTotal(std::int32_t baseKB, const std::vector<std::int32_t>& sizes,
                            const std::vector<int>& selected) {
  std::int32_t total = baseKB;
  for (int index : selected) {
    // Indexes outside the size list add nothing; an index given twice is added twice.
    if (index >= 0 && index < static_cast<int>(sizes.size())) total += sizes[static_cast<std::size_t>(index)];
  }
  return total;
}

std::int64_t ColourCount(int depthBits) {
  if (depthBits <= 0) return 0;
  // The shift stops at 62 because 2 to the power of 63 does not fit a signed 64-bit number.
  return depthBits >= 62 ? std::int64_t{1} << 62 : std::int64_t{1} << depthBits;
}

bool FewColours(std::int64_t colourCount) { return colourCount < 8; }

std::vector<Band> RampBands(int windowHeight, bool fewColours) {
  const int bands = fewColours ? 128 : 256;
  // The extra pixel makes the bands together taller than the window even when the division leaves
  // a remainder: 256 bands of 2 cover 512 of 480.
  const int bandHeight = windowHeight / bands + 1;
  std::vector<Band> out;
  out.reserve(static_cast<std::size_t>(bands));
  for (int i = 0; i < bands; ++i) {
    Band band;
    if (fewColours) {
      band.red = band.green = band.blue = 128 + i;
    } else {
      band.blue = 255 - i;
    }
    band.top = i * bandHeight;
    band.height = bandHeight;
    out.push_back(band);
  }
  return out;
}

}  // namespace installer::core
