#pragma once

#include <QMainWindow>

class QTreeWidget;
class QTreeWidgetItem;

namespace platform::progman {

class ProgmanService;

// The small window of `progman`: the groups and their items; a double click starts an item.
class ProgmanWindow : public QMainWindow {
 public:
  explicit ProgmanWindow(ProgmanService& service);

  void Reload();
  QTreeWidget* Tree() const { return tree_; }
  // Hides or shows the window without taking the focus; a minimised window stays minimised.
  void SetVisibleQuietly(bool visible);

 private:
  void StartItem(QTreeWidgetItem* entry);

  ProgmanService& service_;
  QTreeWidget* tree_ = nullptr;
};

}  // namespace platform::progman
