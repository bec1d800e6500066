// The modal dialogs of the install sequence, as the background window shows them.
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include "installer/core/ui_logic.h"
#include "installer/support/messages.h"
#include "installer/ui/about_box.h"
#include "installer/ui/accessibility.h"
#include "installer/ui/controls.h"
#include "installer/ui/dialog_conventions.h"
#include "installer/ui/dialog_numbers.h"
#include "installer/ui/install_resources.h"
#include "installer/ui/install_window.h"
#include "platform/dos/dos_machine.h"

namespace installer::ui {

using installer::engine::ComponentsAnswer;
using installer::engine::ComponentsRequest;
using installer::engine::DirectoryAnswer;
using installer::engine::DirectoryRequest;
using installer::engine::kButtonContinue;
using installer::engine::kButtonCustom;
using installer::engine::kButtonNo;
using installer::engine::kButtonOk;
using installer::engine::kButtonYesToAll;
using platform::ui::DialogWindow;

// Also serves as the complaint box of DiskDialog and DirectoryDialog, so it can open while one of
// them is still running. The button pressed is not reported.
void InstallWindow::ShowErrorBox(std::string_view text, std::string_view caption, int icon) {
  auto dialog = Make(kMessageDialog, Owner(), caption);
  SetLabelText(*dialog, message_controls::kText, text);
  if (QLabel* picture = dialog->ControlAs<QLabel>(message_controls::kIcon))
    picture->setPixmap(InstallIcon(std::to_string(icon)));
  Run(*dialog, kMessageDialog);
}

// `path` goes in as the folder to show first and comes back changed only on OK; with any other
// result the caller's value stays as it was.
int InstallWindow::DiskDialog(bool withOwner, std::string_view caption, std::string_view label,
                              std::string& path) {
  auto dialog = Make(kDiskDialog, withOwner ? Owner() : nullptr, caption);
  SetLabelText(*dialog, disk_controls::kLabel, label);
  auto* combo = dialog->ControlAs<QComboBox>(disk_controls::kPath);
  auto* browser = new PathComboBox(machine_, combo, 255);
  QWidget* ok = dialog->Control(kButtonOk);
  // Whatever the notification code, the button state is worked out afresh from the entry text, so
  // the code itself is ignored.
  auto update = [browser, ok] { ok->setEnabled(!browser->Text().empty()); };
  browser->notify = [update](int) { update(); };
  browser->complain = [this, caption](const std::string& text) {
    ShowErrorBox(text, caption, installer::engine::kIconSequence);
  };
  browser->Fill(path.substr(0, 255));
  // Called once by hand so that OK matches the starting text without relying on a notification
  // from Fill.
  update();
  std::string entered;
  // A host folder typed or pasted into the field is answered with the DOS path that reaches it.
  dialog->SetValidator([browser] { return browser->ResolveHostText(); });
  // The text has to be read after ResolveHostText has turned a host path into a DOS path; read
  // earlier, it would still be the host path.
  dialog->SetTransferOnOk([&] { entered = browser->Text(); });
  const int result = Run(*dialog, kDiskDialog);
  if (result == kButtonOk) path = entered.substr(0, 255);
  return result;
}

DirectoryAnswer InstallWindow::DirectoryDialog(
    const DirectoryRequest& request, const installer::engine::DirectoryValidator& validate) {
  // Any form other than the one with components is built from the plain directory template.
  const int number = request.form == kDirectoryWithComponentsDialog ? kDirectoryWithComponentsDialog
                                                                    : kDirectoryDialog;
  auto dialog = Make(number, Owner(), request.caption);
  SetLabelText(*dialog, directory_controls::kIntroduction,
               installer::FormatText(TemplateText(*dialog, directory_controls::kIntroduction),
                                     {request.productName}));
  SetLabelText(*dialog, directory_controls::kSpaceNeeded,
               installer::FormatText(TemplateText(*dialog, directory_controls::kSpaceNeeded),
                                     {request.productName, request.totalKB}));
  auto* combo = dialog->ControlAs<QComboBox>(directory_controls::kPath);
  auto* browser = new DefaultNamePathComboBox(machine_, combo, 241, request.defaultName);
  QWidget* full = dialog->Control(kButtonContinue);
  QWidget* custom = dialog->Control(kButtonCustom);
  // Both buttons are tested for null because the plain template offers only "Continue", while the
  // other has a full and a custom install.
  auto update = [browser, full, custom] {
    const bool any = !browser->Text().empty();
    if (full) full->setEnabled(any);
    if (custom) custom->setEnabled(any);
  };
  browser->notify = [update](int) { update(); };
  // The default access is Read, which is not enough for a destination directory. ResolveHostText
  // uses this setting when a button is pressed.
  browser->SetHostAccess(platform::dos::HostAccess::Write);
  const std::string caption = request.caption;
  browser->complain = [this, caption](const std::string& text) {
    ShowErrorBox(text, caption, installer::engine::kIconSequence);
  };
  // A start directory in the request takes precedence; the proposed one is used only when that is
  // empty.
  browser->Fill(request.startDir.empty() ? request.proposed : request.startDir);
  update();
  DirectoryAnswer answer;
  // The order matters: a host path is resolved first, then the text is cut to 255 characters, and
  // that same text is validated and stored. If either step refuses, the dialog stays open with the
  // entry ready to be corrected. An empty `validate` accepts any text.
  dialog->SetCommandHandler(kButtonContinue, [&] {
    if (!browser->ResolveHostText()) return;
    const std::string text = browser->Text().substr(0, 255);
    if (!validate || validate(text)) {
      answer.directory = text;
      dialog->CloseWindow(kButtonContinue);
    }
  });
  // Closes without calling `validate`; a space check on the components picked belongs to
  // ComponentsDialog.
  dialog->SetCommandHandler(kButtonCustom, [&] {
    if (!browser->ResolveHostText()) return;
    answer.directory = browser->Text().substr(0, 255);
    dialog->CloseWindow(kButtonCustom);
  });
  dialog->SetCommandHandler(directory_controls::kAboutButton, [&] { ShowAboutBox(dialog.get()); });
  // The handlers above fill answer.directory while Run is active, so the locals they capture by
  // reference must live until it returns.
  answer.result = Run(*dialog, request.form);
  return answer;
}

namespace {

// Check picture, description, and the size right-aligned to the header's right edge.
class ComponentDelegate : public QStyledItemDelegate {
 public:
  // `sizeRight` is the x position, inside the list's frame, at which the size column ends.
  ComponentDelegate(QObject* parent, int sizeRight)
      : QStyledItemDelegate(parent), sizeRight_(sizeRight) {}

  // A row is as tall as the check picture or a line of text, whichever is taller, so neither is
  // cut off.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const QFontMetrics metrics(option.font);
    return QSize(100, std::max(CheckBitmap(false).height(), metrics.height() + metrics.leading()));
  }

  // The items are checkable only for screen readers; a click or Space selects, as the list's
  // own selection, and the check state follows.
  bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
    return false;
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QRect r = option.rect;
    p->fillRect(r, option.palette.color(QPalette::Base));
    // The picture follows the selection and not the item's check state, which exists for screen
    // readers.
    const bool selected = option.state & QStyle::State_Selected;
    const QPixmap check = CheckBitmap(selected);
    p->drawPixmap(r.left(), r.top() + (r.height() - check.height()) / 2, check);
    // An item's text is the description, a tab and the size: "Editor\t120" draws "Editor" on the
    // left and "120" on the right. Without a tab, value(1) is an empty string and no size is
    // drawn.
    const QStringList parts = index.data(Qt::DisplayRole).toString().split('\t');
    p->setPen(option.palette.color(QPalette::Text));
    // Leaves a gap of half the picture's width: with a picture 16 wide, the text starts 24 from
    // the row's left edge.
    const int textLeft = r.left() + check.width() * 3 / 2;
    p->drawText(QRect(textLeft, r.top(), sizeRight_ - textLeft, r.height()),
                Qt::AlignLeft | Qt::AlignVCenter, parts.value(0));
    p->drawText(QRect(r.left(), r.top(), sizeRight_ - r.left(), r.height()),
                Qt::AlignRight | Qt::AlignVCenter, parts.value(1));
    if (option.state & QStyle::State_HasFocus) {
      p->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
      // drawRect with a one-pixel pen reaches one pixel past the given width and height, so the
      // rectangle is shrunk to stay inside the row.
      p->drawRect(r.adjusted(0, 0, -1, -1));
    }
  }

 private:
  int sizeRight_;
};

}  // namespace

// Items are added in request order and the list is not sorted, so a row number is also the index
// into request.items and `sizes`. ComponentTotal and the returned selection both depend on this.
ComponentsAnswer InstallWindow::ComponentsDialog(const ComponentsRequest& request,
                                                 const installer::engine::SpaceCheck& check) {
  auto dialog = Make(kComponentsDialog, Owner(), request.caption);
  auto* list = dialog->ControlAs<QListWidget>(components_controls::kList);
  QWidget* header = dialog->Control(components_controls::kSizeHeader);
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  // Converts the header's right edge from dialog coordinates to the list's interior. With the
  // header at 200 and 60 wide, the list at 20 and a frame of 1, the result is 259 + 1 - 20 - 1 =
  // 239.
  const int sizeRight =
      header->geometry().right() + 1 - list->geometry().left() - list->frameWidth();
  auto* delegate = new ComponentDelegate(list, sizeRight);
  list->setItemDelegate(delegate);
  std::vector<std::int32_t> sizes;
  for (const auto& item : request.items) {
    list->addItem(FromAnsi(item.text));
    sizes.push_back(item.sizeKB);
  }
  list->clearSelection();
  // Leaves no row current; NoUpdate keeps this call from touching the selection.
  list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
  // Named by the dialog's question, not by the size column's header that precedes it.
  MakeComponentListReadable(*list, QStringLiteral("Select the components to install"));
  // A whole number of items.
  if (list->count() > 0) {
    // At least 1, because the height is divided by it below.
    const int rowHeight = std::max(1, list->sizeHintForRow(0));
    const int inner = list->height() - 2 * list->frameWidth();
    // The integer division drops the partial row: height 100 with a frame of 1 leaves 98 inside,
    // which holds six rows of 16, so the list becomes 96 + 2 = 98 high.
    list->setFixedHeight(inner / rowHeight * rowHeight + 2 * list->frameWidth());
  }
  SetLabelText(*dialog, components_controls::kTotal, std::to_string(request.baseKB));
  SetLabelText(*dialog, components_controls::kAvailable, std::to_string(request.freeKB));
  QWidget* cont = dialog->Control(kButtonOk);
  auto selected = [list] {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->isSelected()) rows.push_back(i);
    return rows;
  };
  auto update = [&, list] {
    const auto rows = selected();
    SetLabelText(*dialog, components_controls::kTotal,
                 std::to_string(core::ComponentTotal(request.baseKB, sizes, rows)));
    cont->setEnabled(!rows.empty());
  };
  QObject::connect(list, &QListWidget::itemSelectionChanged, dialog.get(), update);
  // Nothing is selected yet and `update` runs only on a selection change, so the button is
  // disabled by hand. The total label already shows the base size.
  cont->setEnabled(false);
  // The total is computed again from the selection at the moment of checking. An empty `check`
  // accepts any total.
  dialog->SetValidator(
      [&] { return !check || check(core::ComponentTotal(request.baseKB, sizes, selected())); });
  ComponentsAnswer answer;
  answer.result = Run(*dialog, kComponentsDialog);
  // Filled in whichever button ended the dialog, so the caller has to look at the result before
  // using the selection.
  answer.selected = selected();
  return answer;
}

// `groupName` is the name first proposed and is replaced only on OK.
int InstallWindow::GroupDialog(std::string_view caption,
                               const std::vector<std::string>& existingGroups,
                               std::string& groupName) {
  auto dialog = Make(kGroupDialog, Owner(), caption);
  auto* combo = dialog->ControlAs<QComboBox>(group_controls::kName);
  // Otherwise Enter in the field would add the typed name to the list.
  combo->setInsertPolicy(QComboBox::NoInsert);
  QStringList names;
  for (const std::string& name : existingGroups) names << FromAnsi(name);
  names.sort(Qt::CaseInsensitive);
  combo->addItems(names);
  // Must follow addItems: filling an empty combo box makes its first item current, which would
  // overwrite the proposed name in the field.
  combo->setEditText(FromAnsi(groupName.substr(0, 255)));
  combo->lineEdit()->setMaxLength(255);
  QWidget* create = dialog->Control(kButtonOk);
  auto update = [combo, create] { create->setEnabled(!combo->currentText().isEmpty()); };
  QObject::connect(combo, &QComboBox::editTextChanged, dialog.get(), update);
  update();
  std::string entered;
  dialog->SetTransferOnOk([&] { entered = ToAnsi(combo->currentText()); });
  const int result = Run(*dialog, kGroupDialog);
  if (result == kButtonOk) groupName = entered;
  return result;
}

void InstallWindow::ShowReadme(std::string_view caption, bool sizeable,
                               installer::engine::ReadmeFont font, std::string_view text) {
  const int number = sizeable ? kSizeableReadmeDialog : kFixedReadmeDialog;
  auto dialog = Make(number, Owner(), caption);
  // The template's text control only supplies position and font. It is hidden and a ReadOnlyView
  // takes its place, with the original font passed on for the case where the readme uses the
  // dialog's own.
  QWidget* original = dialog->Control(readme_controls::kText);
  auto* view = new ReadOnlyView(dialog.get());
  view->setObjectName("ReadOnlyView");
  view->setGeometry(original->geometry());
  view->setFont(original->font());
  original->hide();
  view->setFont(ReadmeViewFont(font, original->font()));
  view->setPlainText(ReadmeViewText(font, text));
  if (sizeable) {
    dialog->setMinimumSize(80, 40);
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dialog->setSizeGripEnabled(false);
    // Keeps the view filling the dialog. When the resize event arrives the dialog already has its
    // new size, so rect() can be used directly, and returning false lets the dialog handle the
    // event as well. The dialog is the filter's parent and deletes it.
    class Filler : public QObject {
     public:
      Filler(QWidget* view, QObject* parent) : QObject(parent), view_(view) {}
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
          view_->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
      }

     private:
      QWidget* view_;
    };
    dialog->installEventFilter(new Filler(view, dialog.get()));
  }
  // Lets the keyboard scroll the text at once.
  view->setFocus();
  Run(*dialog, number);
}

void InstallWindow::ShowCompletion(std::string_view caption) {
  auto dialog = Make(kCompletionDialog, Owner(), caption);
  Run(*dialog, kCompletionDialog);
}

void InstallWindow::ShowFailure(std::string_view caption) {
  auto dialog = Make(kFailureDialog, Owner(), caption);
  Run(*dialog, kFailureDialog);
}

namespace {

// A file's information lines are parted by a carriage return, which a label does not break on.
std::string WithLineFeeds(std::string_view text) {
  // A lone carriage return becomes a line feed, while one followed by a line feed is dropped so
  // that the pair does not give two breaks: "A\rB\r\nC" becomes "A\nB\nC".
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

}  // namespace

int InstallWindow::ReplacePrompt(std::string_view caption, std::string_view description,
                                 std::string_view foundInfo, std::string_view newInfo) {
  auto dialog = Make(kReplacePromptDialog, Owner(), caption);
  SetLabelText(*dialog, replace_controls::kDescription, description);
  SetLabelText(*dialog, replace_controls::kFoundFile, WithLineFeeds(foundInfo));
  SetLabelText(*dialog, replace_controls::kNewFile, WithLineFeeds(newInfo));
  // Each of these buttons closes the dialog with its own number as the result. `id` is captured by
  // value because the loop variable changes before a button is pressed.
  for (int id : {kButtonYesToAll, kButtonNo})
    dialog->SetCommandHandler(id, [&dialog, id] { dialog->CloseWindow(id); });
  return Run(*dialog, kReplacePromptDialog);
}

// True only for OK; every other way of ending the dialog counts as not retrying.
bool InstallWindow::RetryDialog(std::string_view text, std::string_view caption) {
  auto dialog = Make(kRetryDialog, Owner(), caption);
  SetLabelText(*dialog, message_controls::kText, text);
  return Run(*dialog, kRetryDialog) == kButtonOk;
}

}  // namespace installer::ui
