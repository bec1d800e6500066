#include "platform/progman/progman_window.h"

#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QTreeWidget>

#include "platform/progman/desktop_export.h"
#include "platform/progman/host_bridge.h"
#include "platform/progman/progman_service.h"

namespace platform::progman {

namespace {

constexpr int kGroupRole = Qt::UserRole;
constexpr int kItemRole = Qt::UserRole + 1;

QString FromBytes(const std::string& text) { return QString::fromStdString(ToUtf8(text)); }

}  // namespace

ProgmanWindow::ProgmanWindow(ProgmanService& service) : service_(service) {
  setObjectName("PROGMAN");
  setWindowTitle("Program Manager");
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->setAccessibleName(QStringLiteral("Program groups"));
  tree_->setAccessibleDescription(QStringLiteral("Enter starts the chosen item"));
  setCentralWidget(tree_);
  setFocusProxy(tree_);
  resize(420, 320);
  connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* entry, int) { StartItem(entry); });
  Reload();
}

void ProgmanWindow::Reload() {
  tree_->clear();
  const std::vector<StoredGroup>& groups = service_.Store().Groups();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    auto* groupEntry = new QTreeWidgetItem(tree_, QStringList(FromBytes(groups[g].group.name)));
    groupEntry->setData(0, kGroupRole, static_cast<qulonglong>(g));
    const std::vector<ProgramItem>& items = groups[g].group.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto* itemEntry = new QTreeWidgetItem(groupEntry, QStringList(FromBytes(items[i].name)));
      itemEntry->setData(0, kGroupRole, static_cast<qulonglong>(g));
      itemEntry->setData(0, kItemRole, static_cast<qulonglong>(i));
      itemEntry->setToolTip(0, FromBytes(items[i].commandLine));
    }
    groupEntry->setExpanded(true);
  }
  // The keyboard starts on the first group, so the focus shows where it is.
  if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
}

void ProgmanWindow::SetVisibleQuietly(bool visible) {
  if (!visible) {
    hide();
    return;
  }
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  if (windowState() & Qt::WindowMinimized) showMinimized();
  else show();
}

void ProgmanWindow::StartItem(QTreeWidgetItem* entry) {
  if (!entry || !entry->data(0, kItemRole).isValid()) return;
  const std::vector<StoredGroup>& groups = service_.Store().Groups();
  const std::size_t g = entry->data(0, kGroupRole).toULongLong();
  const std::size_t i = entry->data(0, kItemRole).toULongLong();
  if (g >= groups.size() || i >= groups[g].group.items.size()) return;
  const ProgramItem& item = groups[g].group.items[i];
  const HostCommand command = HostCommandOf(item.commandLine);
  if (command.program.empty()) return;
  QStringList arguments;
  for (const std::string& argument : command.arguments) arguments << QString::fromStdString(argument);
  QString workingDirectory;
  if (std::optional<std::filesystem::path> dir = HostPathOfDos(item.workingDirectory)) {
    workingDirectory = QString::fromStdString(dir->string());
  }
  const QString program = QString::fromStdString(command.program);
  if (!QProcess::startDetached(program, arguments, workingDirectory)) {
    QMessageBox::warning(this, windowTitle(), QString("Cannot run \"%1\".").arg(FromBytes(item.commandLine)));
  }
}

}  // namespace platform::progman
