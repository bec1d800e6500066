/*
 * Runs the interactive installation behind a frameless background window sized to the screen.
 * Start finds the script, enters its folder and lets the engine load it; PostStart then queues an
 * event whose handler runs the whole sequence inside the event loop, closes the window and quits.
 * The engine calls back through InstallerUi for dialogs, cursor, repainting and the backdrop.
 * Painting in turn reads the engine's background mode and the loaded backdrop.
 */
#include "installer/ui/install_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "installer/core/ui_logic.h"
#include "installer/engine/script_location.h"
#include "installer/support/message_port.h"
#include "installer/ui/accessibility.h"
#include "installer/support/bitmap_file.h"
#include "installer/ui/controls.h"
#include "installer/ui/dialog_conventions.h"
#include "installer/ui/install_resources.h"

namespace installer::ui {

using platform::ui::DialogWindow;

void PaintBackground(QPainter& painter, const QRect& update, int mode, const QImage& bitmap, QSize window,
                     QSize screen, bool fewColours) {
  switch (mode) {
    case 1:
      if (bitmap.isNull()) return;
      // The black fill covers what the bitmap leaves free. On a 1024 by 768 screen a 640 by 480
      // bitmap lands at (192, 144).
      painter.fillRect(QRect(QPoint(0, 0), screen), Qt::black);
      painter.drawImage(QPoint((screen.width() - bitmap.width()) / 2, (screen.height() - bitmap.height()) / 2),
                        bitmap);
      return;
    case 3:
      // A zero width or height would never advance the loops below, so it is turned away here.
      if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0) return;
      for (int x = 0; x <= screen.width(); x += bitmap.width())
        for (int y = 0; y <= screen.height(); y += bitmap.height()) painter.drawImage(QPoint(x, y), bitmap);
      return;
    case 2: {
      for (const core::Band& band : core::RampBands(window.height(), fewColours)) {
        painter.fillRect(QRect(update.left(), band.top, update.width(), band.height),
                         QColor(band.red, band.green, band.blue));
      }
      if (!bitmap.isNull()) {
        // The picture is drawn twice to get a shadow. AND turns its black pixels black and lets
        // the ramp show through the white ones; the inverted copy then puts the same shape in
        // white, 4 left and 3 up. In an 800 by 600 window the shadow is at (20, 20) and the white
        // shape at (16, 17).
        const QPoint at(window.width() / 40, window.height() / 30);
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        painter.drawImage(at, bitmap);
        // Inverted source OR destination: black pixels become white, white leave the ramp.
        QImage inverted = bitmap.convertToFormat(QImage::Format_RGB32);
        inverted.invertPixels();
        painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        painter.drawImage(at - QPoint(4, 3), inverted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      }
      return;
    }
    default:
      return;
  }
}

QImage LoadBitmapFile(const std::string& dosPath) { return LoadBitmapFile(platform::dos::CurrentMachine(), dosPath); }

QImage LoadBitmapFile(platform::dos::Machine& machine, const std::string& dosPath) {
  const auto decoded = ReadBitmapFile(machine, dosPath);
  if (!decoded) return {};
  QImage image(decoded->width, decoded->height, QImage::Format_RGB32);
  for (int y = 0; y < decoded->height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < decoded->width; ++x)
      line[x] = decoded->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(decoded->width) +
                                static_cast<std::size_t>(x)];
  }
  return image;
}

InstallWindow::InstallWindow(installer::engine::ProgramGroupPort* groups)
    : InstallWindow(platform::dos::CurrentMachine(), groups) {}

InstallWindow::InstallWindow(platform::dos::Machine& machine, installer::engine::ProgramGroupPort* groups)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), machine_(machine) {
  setWindowTitle("Varnholt");
  setObjectName("InstallWindow");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setWindowIcon(QIcon(InstallIcon("100")));
  setGeometry(ScreenRect());
  KeepBackgroundFromFocus(*this);
  engine_ = std::make_unique<installer::engine::Installer>(machine_, *this, groups);
}

InstallWindow::~InstallWindow() {
  // Both are released while the window's other members still exist; the engine was given this
  // object to call back.
  progress_.reset();
  engine_.reset();
}

bool InstallWindow::Start(std::string_view commandLine) {
  // Set first, so that messages raised while the script is located or loaded can already come to
  // this window.
  installer::SetMessagePort(this);
  // The run starts in the script's folder, also when the command line names it by a host path.
  const installer::engine::ScriptLocation where = installer::engine::LocateScript(machine_, commandLine);
  if (!where.ok()) {
    ShowErrorBox(Sentence(where.problem), "Install", installer::engine::kIconStartup);
    return false;
  }
  if (!installer::engine::EnterScriptFolder(machine_, where.directory)) {
    ShowErrorBox("Cannot enter the script's folder " + where.directory + ".", "Install",
                 installer::engine::kIconStartup);
    return false;
  }
  if (!engine_->Start(where.name)) return false;
  setWindowTitle(FromAnsi(engine_->Caption()));
  const auto mode = engine_->Background();
  // A window that would paint nothing stays hidden: Dithered has its ramp even without a bitmap,
  // while the other modes need a loaded backdrop.
  const bool paints = mode == installer::engine::BackgroundMode::Dithered ||
                      (!backdrop_.isNull() && mode != installer::engine::BackgroundMode::None);
  if (paints) show();
  return true;
}

void InstallWindow::PostStart() {
  // Qt takes ownership of the event, and its number must be the one event() tests for. Posting
  // rather than calling matters because quit() has no effect until exec() is running.
  QApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(QEvent::User + 100)));
}

bool InstallWindow::event(QEvent* e) {
  if (e->type() == static_cast<QEvent::Type>(QEvent::User + 100)) {
    RunSequence();
    return true;
  }
  if (e->type() == QEvent::Quit) quitRequested_ = true;
  return QWidget::event(e);
}

void InstallWindow::RunSequence() {
  engine_->RunSequence();
  close();
  // main turns off quitting on the last closed window, so the loop has to be ended here.
  QApplication::quit();
}

void InstallWindow::SetBusy(bool busy) {
  busy_ = busy;
  if (busy)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
}

void InstallWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect screen = ScreenRect();
  const QScreen* display = QGuiApplication::primaryScreen();
  const bool fewColours = display != nullptr && core::FewColours(core::ColourCount(display->depth()));
  PaintBackground(painter, event->rect(), static_cast<int>(engine_->Background()), backdrop_, size(),
                  screen.size(), fewColours);
}

void InstallWindow::closeEvent(QCloseEvent* event) {
  if (engine_->CanClose())
    event->accept();
  else
    event->ignore();
}

// While the background stays hidden, dialogs get no owner and stand as windows of their own.
QWidget* InstallWindow::Owner() { return isVisible() ? this : nullptr; }

std::unique_ptr<DialogWindow> InstallWindow::Make(int number, QWidget* owner, std::string_view caption) {
  auto dialog = std::make_unique<DialogWindow>(InstallDialog(number), owner, platform::ui::WindowKind::Dialog,
                                               InstallBuildOptions());
  SetUpInstallDialog(*dialog, owner, caption, number);
  // The run's caption replaces the template's even when the script gives none (no TITLE).
  dialog->setWindowTitle(FromAnsi(caption));
  return dialog;
}

int InstallWindow::Run(DialogWindow& dialog, int number) {
  PrepareDialogForReaders(dialog, number);
  if (dialogHook_) {
    // The zero timer fires only once an event loop runs, so the hook acts on a dialog already
    // inside Execute. With the dialog as context, the call is dropped if the dialog is destroyed
    // first.
    QTimer::singleShot(0, &dialog, [this, &dialog, number] { dialogHook_(dialog, number); });
  }
  return dialog.Execute();
}

bool InstallWindow::PumpMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return !quitRequested_;
}

void InstallWindow::SetHourglass(bool on) {
  if (on) {
    // Calls nest: on, on, off leaves the count at 1 and the cursor waiting. A surplus off leaves
    // the count at 0 and pops nothing from Qt's stack of override cursors.
    ++hourglass_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (hourglass_ > 0) {
    --hourglass_;
    QApplication::restoreOverrideCursor();
  }
  SetBusy(hourglass_ > 0);
}

void InstallWindow::RepaintMain() {
  if (isVisible()) repaint();
}

bool InstallWindow::LoadBackdrop(std::string_view path) {
  // A failed load also drops the previous backdrop.
  backdrop_ = LoadBitmapFile(machine_, std::string(path));
  return !backdrop_.isNull();
}

std::uint32_t HookWindowId(std::string_view platformName, unsigned long long nativeId) {
  // X11 window ids are 32-bit numbers (29 bits used).
  return platformName == "xcb" ? static_cast<std::uint32_t>(nativeId) : 0;
}

std::uint32_t InstallWindow::MainWindowId() const {
  const std::string platform = QGuiApplication::platformName().toStdString();
  if (HookWindowId(platform, 1) == 0) return 0;  // no native window is made where it means nothing
  return HookWindowId(platform, static_cast<unsigned long long>(winId()));
}

void RaiseRunningWindows(QWidget* main) {
  QWidget* top = QApplication::activeModalWidget();
  if (top == nullptr) top = QApplication::activeWindow();
  // The main window is restored even when a dialog is the one to raise, so the dialog does not
  // come up alone over a minimised window.
  if (main != nullptr && main->isMinimized()) main->showNormal();
  if (top == nullptr) top = main;
  if (top != nullptr) {
    if (top->isMinimized()) top->showNormal();
    top->raise();
    top->activateWindow();
  }
}

// FatalError in main.cpp shows a box only when there is a text, so a code left to the default ends
// without one.
std::optional<std::string> FatalErrorText(int code) {
  switch (code) {
    case -2: return std::string("Insufficient memory.");
    case -4: return std::string("Internal data corruption.");
    case -1:
    case -3: return std::string("Unable to create window or access resource.");
    default: return std::nullopt;
  }
}

}  // namespace installer::ui
