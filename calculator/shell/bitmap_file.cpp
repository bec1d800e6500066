/*
 * Turns the shared decoder's results into the calculator's own statuses, words the failure
 * messages and works out where tiles go. Reading from disk and decoding bytes in memory use the
 * same header rules and end in the same translation, so equal content gets an equal answer. Only a
 * failure to open the file is handled apart from that.
 */
#include "calculator/shell/bitmap_file.h"

#include "platform/bitmap/bitmap_reader.h"

namespace calculator::shell {
namespace {

// The status picks the message, while notPaletteBitmap tells the caller whether another reader is
// worth trying. The two are separate: NotPalette and Refused share the status CannotCreate, but
// only the first sets the flag.
BitmapReadResult FromDecoded(platform::bitmap::DecodeResult decoded) {
  BitmapReadResult result;
  result.reason = std::string(decoded.reason);
  switch (decoded.status) {
    case platform::bitmap::DecodeStatus::Ok:
      result.status = BitmapStatus::Ok;
      result.bitmap = std::move(decoded.bitmap);
      break;
    case platform::bitmap::DecodeStatus::NotInfoHeader:
      result.status = BitmapStatus::NotValid;
      result.notPaletteBitmap = true;
      break;
    case platform::bitmap::DecodeStatus::NotPalette:
      result.status = BitmapStatus::CannotCreate;
      result.notPaletteBitmap = true;
      break;
    // A file too short to hold the header size cannot be a bitmap, nor any other picture.
    case platform::bitmap::DecodeStatus::TooShort:
    case platform::bitmap::DecodeStatus::Refused: result.status = BitmapStatus::CannotCreate; break;
  }
  return result;
}

// Ok is listed just to complete the switch, since the caller asks only after a failure. Failed has
// no closer cause and gets the general wording at the end.
std::string_view OpenFailureReason(platform::files::OpenStatus status) {
  switch (status) {
    case platform::files::OpenStatus::Missing: return "there is no such file";
    case platform::files::OpenStatus::NotRegular: return "it is not a regular file";
    case platform::files::OpenStatus::TooLarge: return "the file is too large";
    case platform::files::OpenStatus::Ok:
    case platform::files::OpenStatus::Failed: break;
  }
  return "it cannot be opened for reading";
}

}  // namespace

std::string_view BitmapStatusMessage(BitmapStatus status) {
  switch (status) {
    case BitmapStatus::Ok:
      return {};
    case BitmapStatus::CannotOpen:
      return "Cannot open bitmap file";
    case BitmapStatus::NotValid:
      return "Not a valid Windows bitmap file";
    case BitmapStatus::CannotCreate:
      return "Unable to create Windows bitmap from file";
  }
  return {};
}

// A missing file gives "Cannot open bitmap file", then on the next line "/a/b.bmp: there is no
// such file". Without a reason the colon is left out too.
std::string BitmapFailureMessage(BitmapStatus status, std::string_view path, std::string_view reason) {
  std::string message(BitmapStatusMessage(status));
  message += '\n';
  message += path;
  if (!reason.empty()) {
    message += ": ";
    message += reason;
  }
  return message;
}

BitmapReadResult DecodeBitmap(std::string_view file) {
  return FromDecoded(platform::bitmap::DecodeBitmap(file, kCalculatorBitmapRules));
}

BitmapReadResult ReadBitmapFile(const std::string& path) {
  platform::bitmap::FileReadResult read = platform::bitmap::ReadBitmapFile(path, kCalculatorBitmapRules);
  if (read.open != platform::files::OpenStatus::Ok) {
    // The status keeps its initial value CannotOpen, so only the reason has to be filled in.
    BitmapReadResult failed;
    failed.reason = std::string(OpenFailureReason(read.open));
    return failed;
  }
  return FromDecoded(std::move(read.decoded));
}

std::vector<TileOrigin> TileOrigins(int clientWidth, int clientHeight, int tileWidth, int tileHeight) {
  std::vector<TileOrigin> origins;
  // The sizes of the tile are divisors below, so zero must be turned away first. A client area of
  // size 0 is allowed and gets one tile.
  if (tileWidth <= 0 || tileHeight <= 0 || clientWidth < 0 || clientHeight < 0) return origins;
  // Counting up to and including the quotient covers the remainder: a width of 100 with tiles of
  // 32 gives columns at 0, 32, 64 and 96. With an exact fit such as 96, the last column starts
  // right at the edge.
  for (int r = 0; r <= clientHeight / tileHeight; ++r)
    for (int c = 0; c <= clientWidth / tileWidth; ++c) origins.push_back({c * tileWidth, r * tileHeight});
  return origins;
}

}  // namespace calculator::shell
