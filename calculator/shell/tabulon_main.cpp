/*
 * Starts the calculator: sets up the Qt application, builds the shell for the directory derived
 * from the executable's path, installs the dialogs and runs the event loop, whose result becomes
 * the exit code.
 */
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "calculator/dialogs/shell_dialogs.h"
#include "calculator/shell/calculator_shell.h"
#include "calculator/shell/settings.h"

extern const char kTabulonIcon[];
extern const std::size_t kTabulonIcon_size;

namespace {

QIcon TabulonIcon() {
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(kTabulonIcon), static_cast<int>(kTabulonIcon_size), "ICO");
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

int main(int argc, char** argv) {
  // Taken before QApplication is built, so that the reported time includes the toolkit's own
  // start-up.
  const auto started = std::chrono::steady_clock::now();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tabulon"));
  // Closing the last window does not end the event loop, which runs until something asks it to
  // quit.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(TabulonIcon());

  calculator::shell::CalculatorShell shell(
      calculator::shell::ProgramDirectoryFromExecutable(QCoreApplication::applicationFilePath().toStdString()));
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
  // Held until the event loop has ended, and destroyed before the shell, which was declared
  // earlier.
  const auto dialogs = calculator::dialogs::InstallCalculatorDialogs(shell);
  shell.Start();
  return QApplication::exec();
}
