#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "calculator/dialogs/calculator_commands.h"
#include "calculator/dialogs/dialog_resources.h"
#include "platform/ui/dialog_window.h"

namespace calculator::dialogs {

void ShowAbout(QWidget* owner) {
  platform::ui::BuildOptions options;
  options.iconProvider = [](std::string_view) { return QApplication::windowIcon().pixmap(32, 32); };
  platform::ui::DialogWindow dialog(DialogTemplateNamed("ABOUTBOX"), owner, platform::ui::WindowKind::Dialog,
                                    options);
  dialog.Execute();
}

void ShowHelp(QWidget* owner, const std::string& resourceDirectory) {
  // The document is named without a directory and found among the program's resources.
  const QString path = QString::fromStdString(resourceDirectory) + QStringLiteral("tabulon.hlp");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowCalculatorMessage(owner, "Unable to open the help file tabulon.hlp");
    return;
  }
  auto* viewer = new QTextBrowser(owner);
  viewer->setObjectName(QStringLiteral("TabulonHelp"));
  viewer->setWindowFlag(Qt::Window);
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  viewer->setWindowTitle(QStringLiteral("Tabulon Help"));
  viewer->setOpenExternalLinks(false);
  viewer->setHtml(QString::fromUtf8(file.readAll()));
  viewer->resize(640, 520);
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
}

}  // namespace calculator::dialogs
