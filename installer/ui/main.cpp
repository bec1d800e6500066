#include <QApplication>
#include <QMessageBox>
#include <new>
#include <string>
#include <unistd.h>

#include "installer/core/program_group.h"
#include "installer/engine/progman_groups.h"
#include "installer/ui/install_resources.h"
#include "platform/dos/dos_machine.h"
#include "installer/ui/install_window.h"

namespace {

int FatalError(int code, QWidget* owner) {
  if (auto text = installer::ui::FatalErrorText(code)) {
    QMessageBox box(QMessageBox::Critical, "Fatal Application Error",
                    QString::fromStdString(*text + "\r\rTerminating application."), QMessageBox::Ok, owner);
    box.exec();
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Varnholt");
  QApplication::setQuitOnLastWindowClosed(false);

  installer::ui::SingleInstance instance("Varnholt-install-" + std::to_string(getuid()));
  if (instance.OtherRunning()) return 0;

  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }

  std::unique_ptr<installer::ui::InstallWindow> window;
  try {
    installer::ui::UseInstallResourceStrings();
    installer::ProgmanShellPort shell(dos::CurrentMachine().Prefix());
    installer::engine::ShellProgramGroups groups(shell);
    window = std::make_unique<installer::ui::InstallWindow>(&groups);
    instance.Listen([&window] { installer::ui::RaiseRunningWindows(window.get()); });
    if (!window->Start(commandLine)) return 1;
    window->PostStart();
    return QApplication::exec();
  } catch (const std::bad_alloc&) {
    return FatalError(-2, window.get());
  }
}
