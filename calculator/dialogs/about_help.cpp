#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

#include "calculator/dialogs/calculator_commands.h"
#include "calculator/dialogs/dialog_resources.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_window.h"

namespace calculator::dialogs {

void ShowAbout(QWidget* owner) {
  platform::ui::BuildOptions options;
  options.iconProvider = [](std::string_view) { return QApplication::windowIcon().pixmap(32, 32); };
  platform::ui::DialogWindow dialog(DialogTemplateNamed("ABOUTBOX"), owner, platform::ui::WindowKind::Dialog,
                                    options);
  dialog.Execute();
}

namespace {

// The help document in a window of its own: Back returns to the page a link came from
// (also Alt+Left and Backspace); Esc and Ctrl+W close it.
QWidget* MakeHelpWindow(QWidget* owner, const QString& path) {
  auto* window = new QWidget(owner, Qt::Window);
  window->setObjectName(QStringLiteral("TabulonHelpWindow"));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Tabulon Help"));

  auto* back = new QPushButton(QStringLiteral("&Back"), window);
  back->setObjectName(QStringLiteral("TabulonHelpBack"));
  back->setEnabled(false);
  back->setToolTip(QStringLiteral("Back to the previous page (Alt+Left)"));
  auto* viewer = new QTextBrowser(window);
  viewer->setObjectName(QStringLiteral("TabulonHelp"));
  viewer->setAccessibleName(QStringLiteral("Tabulon Help"));
  viewer->setOpenExternalLinks(false);
  viewer->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(window);
  layout->addLayout(buttons);
  layout->addWidget(viewer);

  QObject::connect(back, &QPushButton::clicked, viewer, &QTextBrowser::backward);
  QObject::connect(viewer, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    QObject::connect(new QShortcut(keys, window), &QShortcut::activated, window, &QWidget::close);
  }
  for (const QKeySequence& keys : {QKeySequence(QKeySequence::Back), QKeySequence(Qt::Key_Backspace)}) {
    QObject::connect(new QShortcut(keys, window), &QShortcut::activated, viewer, &QTextBrowser::backward);
  }
  window->resize(640, 520);
  return window;
}

}  // namespace

void ShowHelp(QWidget* owner, const std::string& resourceDirectory) {
  // The document is named without a directory and found among the program's resources.
  const QString path = QString::fromStdString(resourceDirectory) + QStringLiteral("tabulon.hlp");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowCalculatorMessage(owner, "Unable to open the help file tabulon.hlp");
    return;
  }
  // One help window for each calculator window: Help again brings it to the front.
  QWidget* window = owner != nullptr ? owner->findChild<QWidget*>(QStringLiteral("TabulonHelpWindow"),
                                                                  Qt::FindDirectChildrenOnly)
                                     : nullptr;
  if (window == nullptr) window = MakeHelpWindow(owner, path);
  window->show();
  window->raise();
  window->activateWindow();
}

void UseWindowFontEverywhere() {
  // The windows' own face, 10-point Arial, drawn as its metric twin Liberation Sans.
  QApplication::setFont(platform::ui::DialogFont("Arial", 10));
}

}  // namespace calculator::dialogs
