/*
 * Shows the service's groups and items as a two-level tree and starts the item that the user
 * activates. The entries hold indices into the store's groups, not pointers; Reload rebuilds the
 * tree from the store, and StartItem looks the indices up again. Between two reloads the tree is a
 * snapshot that may lag behind the store.
 */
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

// The group index is set on both levels, the item index on items only; that difference tells a
// group entry from an item.
constexpr int kGroupRole = Qt::UserRole;
constexpr int kItemRole = Qt::UserRole + 1;

// QString::fromStdString expects UTF-8, which the stored bytes need not be.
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
  // The keyboard's place survives a reload when its group and item are still there.
  QVariant keptGroup, keptItem;
  // Copied out before clear(), which deletes the entry that `current` points to.
  if (const QTreeWidgetItem* current = tree_->currentItem()) {
    keptGroup = current->data(0, kGroupRole);
    keptItem = current->data(0, kItemRole);
  }
  tree_->clear();
  QTreeWidgetItem* place = nullptr;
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
      // The place is found by its two indices, not by name.
      if (keptGroup == itemEntry->data(0, kGroupRole) && keptItem == itemEntry->data(0, kItemRole)) place = itemEntry;
    }
    // Without the test of keptItem, the group would take the place back from the item just found
    // in the loop above.
    if (!keptItem.isValid() && keptGroup.isValid() && keptGroup == groupEntry->data(0, kGroupRole)) place = groupEntry;
    groupEntry->setExpanded(true);
  }
  // Otherwise the keyboard starts on the first group, so the focus always shows where it is.
  if (place == nullptr && tree_->topLevelItemCount() > 0) place = tree_->topLevelItem(0);
  if (place != nullptr) tree_->setCurrentItem(place);
}

void ProgmanWindow::SetVisibleQuietly(bool visible) {
  if (!visible) {
    hide();
    return;
  }
  // Set before the window is shown, and left on for later shows.
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  if (windowState() & Qt::WindowMinimized) showMinimized();
  else show();
}

void ProgmanWindow::StartItem(QTreeWidgetItem* entry) {
  if (!entry || !entry->data(0, kItemRole).isValid()) return;
  const std::vector<StoredGroup>& groups = service_.Store().Groups();
  const std::size_t g = entry->data(0, kGroupRole).toULongLong();
  const std::size_t i = entry->data(0, kItemRole).toULongLong();
  // A command changes the store at once, while the reload waits for a flush. If a group has shrunk
  // to two items meanwhile, the entry with index 2 starts nothing.
  if (g >= groups.size() || i >= groups[g].group.items.size()) return;
  const ProgramItem& item = groups[g].group.items[i];
  const HostCommand command = HostCommandOf(service_.DosMachine(), item.commandLine);
  if (command.program.empty()) return;
  QStringList arguments;
  for (const std::string& argument : command.arguments) arguments << QString::fromStdString(argument);
  // Stays empty when the item's directory has no host path; the program then inherits the working
  // directory of `progman`.
  QString workingDirectory;
  if (std::optional<std::filesystem::path> dir =
          HostPathOfDos(service_.DosMachine(), item.workingDirectory)) {
    workingDirectory = QString::fromStdString(dir->string());
  }
  const QString program = QString::fromStdString(command.program);
  // Detached, so the program goes on when `progman` ends. The message shows the item's own command
  // line, not the host path it was mapped to.
  if (!QProcess::startDetached(program, arguments, workingDirectory)) {
    QMessageBox::warning(this, windowTitle(), QString("Cannot run \"%1\".").arg(FromBytes(item.commandLine)));
  }
}

}  // namespace platform::progman
