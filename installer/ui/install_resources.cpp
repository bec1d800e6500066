/*
 * Serves the installer's built-in dialogs, strings and pictures to its windows. The resource
 * script is parsed on first use and kept for the rest of the run, so references into it stay good.
 * Icons are painted in code, while the check bitmaps and the picture strip are decoded from
 * embedded bitmap files. InstallBuildOptions hands the icons and the meter control to the dialog
 * builder. A script that fails to parse, or a request for a dialog it lacks, aborts the program.
 */
#include "installer/ui/install_resources.h"

#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "installer/support/messages.h"
#include "installer/support/bitmap_file.h"
#include "installer/ui/controls.h"

extern const char kInstallRc[];
extern const std::size_t kInstallRc_size;
extern const char kCheckBitmap100[];
extern const std::size_t kCheckBitmap100_size;
extern const char kCheckBitmap110[];
extern const std::size_t kCheckBitmap110_size;
extern const char kPictureStrip10000[];
extern const std::size_t kPictureStrip10000_size;

namespace installer::ui {
namespace {

// The resource compiler's octal and carriage-return escapes, which the script parser keeps as written.
std::string Unescape(std::string text) {
  // The search resumes behind the inserted text, so a replacement is not scanned again. In A\240B
  // the match is at 1, four characters shrink to one byte, and the next search starts at 2.
  auto replace = [&text](std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  replace("\\240", "\xA0");
  replace("\\r", "\r");
  return text;
}

std::unique_ptr<platform::rc::ResourceScript> LoadScript() {
  auto parsed = platform::rc::ParseResourceScript(std::string_view(kInstallRc, kInstallRc_size));
  // The script is built into the program, so a parse failure cannot be mended at run time: line
  // and reason go to stderr and the process aborts.
  if (!parsed.script) {
    std::fprintf(stderr, "install.rc line %d: %s\n", parsed.errorLine, parsed.errorMessage.c_str());
    std::abort();
  }
  auto script = std::make_unique<platform::rc::ResourceScript>(std::move(*parsed.script));
  for (auto& [id, text] : script->strings) text = Unescape(text);
  for (auto& dialog : script->dialogs)
    for (auto& control : dialog.controls) control.text = Unescape(control.text);
  return script;
}

// Numbers other than 100, 130 and 1001 take the default branch, so an unknown one, or the 0 that
// atoi yields for a name without digits, draws the exclamation sign.
QPixmap DrawIcon(int number) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (number) {
    case 100: {  // the installer: a box with a disk going in
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(QColor(200, 160, 90));
      p.drawRect(4, 14, 24, 16);
      p.setBrush(QColor(230, 200, 130));
      p.drawPolygon(QPolygon({QPoint(4, 14), QPoint(10, 8), QPoint(30, 8), QPoint(28, 14)}));
      p.setBrush(QColor(40, 60, 160));
      p.drawRect(12, 2, 12, 12);
      p.setBrush(Qt::white);
      p.drawRect(15, 2, 6, 4);
      break;
    }
    case 130: {  // a diskette
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(QColor(40, 60, 160));
      p.drawRect(4, 4, 24, 24);
      p.setBrush(QColor(210, 210, 210));
      p.drawRect(10, 4, 12, 8);
      p.setBrush(Qt::white);
      p.drawRect(8, 17, 16, 11);
      break;
    }
    case 1001: {  // information
      p.setPen(QPen(QColor(0, 0, 128), 2));
      p.setBrush(QColor(220, 230, 255));
      p.drawEllipse(3, 3, 26, 26);
      QFont font("Liberation Serif");
      font.setPixelSize(20);
      font.setBold(true);
      p.setFont(font);
      p.drawText(QRect(3, 3, 26, 26), Qt::AlignCenter, "i");
      break;
    }
    default: {  // 1002: exclamation
      p.setPen(QPen(Qt::black, 1.5));
      p.setBrush(QColor(255, 220, 0));
      p.drawPolygon(QPolygon({QPoint(16, 2), QPoint(30, 29), QPoint(2, 29)}));
      QFont font("Liberation Sans");
      font.setPixelSize(18);
      font.setBold(true);
      p.setFont(font);
      p.drawText(QRect(2, 9, 28, 20), Qt::AlignCenter, "!");
      break;
    }
  }
  return pixmap;
}

}  // namespace

const platform::rc::ResourceScript& InstallResources() {
  static const std::unique_ptr<platform::rc::ResourceScript> script = LoadScript();
  return *script;
}

const platform::rc::DialogTemplate& InstallDialog(int number) {
  const platform::rc::DialogTemplate* dialog = InstallResources().FindDialog(std::to_string(number));
  if (dialog == nullptr) std::abort();
  return *dialog;
}

// A string_view need not end in a zero, which atoi requires, hence the copy into a string.
QPixmap InstallIcon(std::string_view name) { return DrawIcon(std::atoi(std::string(name).c_str())); }

namespace {

// Gives a null image when the data cannot be decoded. Pixels lie row by row from the top: with a
// width of 82, x 3 in row 1 is element 82 + 3 = 85.
QImage EmbeddedBitmap(const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  auto decoded = DecodeBitmapFile(std::vector<std::uint8_t>(bytes, bytes + size));
  if (!decoded) return {};
  QImage image(decoded->width, decoded->height, QImage::Format_RGB32);
  for (int y = 0; y < decoded->height; ++y)
    for (int x = 0; x < decoded->width; ++x)
      image.setPixel(x, y, decoded->pixels[static_cast<std::size_t>(y * decoded->width + x)]);
  return image;
}

}  // namespace

QPixmap CheckBitmap(bool ticked) {
  // Both pictures are made on the first call and then shared. A QPixmap needs the QApplication, so
  // that first call must come after it is constructed.
  static const QPixmap clear = QPixmap::fromImage(EmbeddedBitmap(kCheckBitmap100, kCheckBitmap100_size));
  static const QPixmap tick = QPixmap::fromImage(EmbeddedBitmap(kCheckBitmap110, kCheckBitmap110_size));
  return ticked ? tick : clear;
}

QImage PictureStrip() { return EmbeddedBitmap(kPictureStrip10000, kPictureStrip10000_size); }

platform::ui::BuildOptions InstallBuildOptions() {
  platform::ui::BuildOptions options;
  options.iconProvider = InstallIcon;
  options.customClasses["ZAN_METERBAR"] = [](const platform::rc::ControlTemplate&, QWidget* parent) -> QWidget* {
    return new MeterBar(parent);
  };
  return options;
}

}  // namespace installer::ui
