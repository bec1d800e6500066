#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "calculator/app/icon_on_demand.h"
#include "calculator/app/shell_dialogs.h"
#include "calculator/dialogs/calculator_commands.h"
#include "calculator/session/command_line.h"
#include "calculator/session/file_places.h"
#include "calculator/session/settings.h"
#include "calculator/shell/calculator_shell.h"
#include "calculator/shell/calculator_windows.h"

extern const char kTabulonIcon[];
extern const std::size_t kTabulonIcon_size;

namespace {

QIcon TabulonIcon() {
  return calculator::app::IconDecodedOnDemand(
      QByteArray::fromRawData(kTabulonIcon, static_cast<qsizetype>(kTabulonIcon_size)), "ICO");
}

// Types the keys into the full window as key presses, the way a user at the keyboard does.
void TypeKeys(QWidget& window, const QByteArray& keys) {
  for (const char character : keys) {
    const int key = QChar::fromLatin1(character).toUpper().unicode();
    const QString text(QChar::fromLatin1(character));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &press);
    QCoreApplication::sendEvent(&window, &release);
    QCoreApplication::processEvents();
  }
}

// For scripted checks of an installed copy: TABULON_TYPE_KEYS is typed once the first frame is
// painted, then the display is printed ("display: 5") and the program ends; TABULON_SNAPSHOT names a
// PNG file that receives the window as it then looks.
void RunKeyScript(calculator::shell::CalculatorShell& shell, const QByteArray& keys, const QString& snapshot) {
  calculator::shell::FullWindow* window = shell.Full();
  if (window == nullptr) {
    QCoreApplication::exit(1);
    return;
  }
  TypeKeys(*window, keys);
  const auto& state = shell.CalculatorEngine().State();
  std::printf("display: %s%s\n", state.DisplayNegative ? "-" : "", state.DisplayText.c_str());
  std::fflush(stdout);
  if (!snapshot.isEmpty() && !window->grab().save(snapshot, "PNG")) {
    std::fprintf(stderr, "tabulon: cannot write %s\n", snapshot.toLocal8Bit().constData());
    QCoreApplication::exit(1);
    return;
  }
  QCoreApplication::quit();
}

// Answers --help and --version, or refuses an unknown option, before any window exists.
// Nothing when the program is to run.
std::optional<int> AnswerCommandLine(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  const calculator::session::CommandLine line = calculator::session::ParseCommandLine(arguments);
  switch (line.request) {
    case calculator::session::StartRequest::Run:
      return std::nullopt;
    case calculator::session::StartRequest::Help:
      std::fputs(calculator::session::UsageText().c_str(), stdout);
      return 0;
    case calculator::session::StartRequest::Version:
      std::fputs(calculator::session::VersionText().c_str(), stdout);
      return 0;
    case calculator::session::StartRequest::UsageError:
      std::fprintf(stderr, "tabulon: unknown option '%s'\n%s", line.badArgument.c_str(),
                   calculator::session::UsageText().c_str());
      return calculator::session::kExitUsage;
  }
  return std::nullopt;
}

// The name of the program's menu entry (without ".desktop"), by which desktops tie the window to
// the entry and its icon: it is the Wayland app_id, and on X11 the instance part of WM_CLASS,
// whose class part "Tabulon" the entry names as StartupWMClass.
constexpr char kDesktopEntryName[] = "io.github.varnholt.Tabulon";

void UseDesktopIdentity() {
  // Read by the X11 platform when it makes the first window; a name the user set is kept.
  if (!qEnvironmentVariableIsSet("RESOURCE_NAME")) qputenv("RESOURCE_NAME", kDesktopEntryName);
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryName));
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
  const auto started = std::chrono::steady_clock::now();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tabulon"));
  UseDesktopIdentity();
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(TabulonIcon());
  calculator::dialogs::UseWindowFontEverywhere();
  calculator::dialogs::KeepToolkitStateInMemory();

  calculator::shell::CalculatorShell shell(calculator::session::FindFilePlaces(
      calculator::session::ProgramDirectoryFromExecutable(QCoreApplication::applicationFilePath().toStdString()),
      calculator::session::UserDirectoriesFromEnvironment()));
  // Every way out of the event loop keeps the tally roll (a second call finds nothing new).
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&shell] { shell.KeepTallyRoll(); });
  // For start-up measurements: report when the first frame is on the screen and end.
  if (qEnvironmentVariableIsSet("TABULON_QUIT_AFTER_FIRST_PAINT")) {
    shell.SetFirstFrameCallback([started] {
      const auto elapsed = std::chrono::steady_clock::now() - started;
      std::printf("first-paint %lld us\n",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
      std::fflush(stdout);
      QCoreApplication::quit();
    });
  }
  if (qEnvironmentVariableIsSet("TABULON_TYPE_KEYS")) {
    shell.SetFirstFrameCallback([&shell] {
      // Queued, so that the first paint finishes before the keys arrive.
      QMetaObject::invokeMethod(
          qApp,
          [&shell] {
            RunKeyScript(shell, qgetenv("TABULON_TYPE_KEYS"), qEnvironmentVariable("TABULON_SNAPSHOT"));
          },
          Qt::QueuedConnection);
    });
  }
  const auto dialogs = calculator::app::InstallCalculatorDialogs(shell);
  shell.Start();
  calculator::shell::EndProgramOnSignals(shell);
  return QApplication::exec();
}
