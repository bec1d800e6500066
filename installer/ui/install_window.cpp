#include "installer/ui/install_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <cctype>

#include "installer/support/messages.h"
#include "installer/support/path_ops.h"
#include "installer/ui/bitmap_file.h"
#include "installer/ui/accessibility.h"
#include "installer/ui/controls.h"
#include "installer/ui/install_resources.h"
#include "installer/ui/ui_logic.h"
#include "platform/dos/dos_machine.h"
#include "platform/system/system_info.h"

namespace installer::ui {

using installer::engine::ComponentsAnswer;
using installer::engine::ComponentsRequest;
using installer::engine::DirectoryAnswer;
using installer::engine::DirectoryRequest;
using platform::ui::DialogWindow;

namespace {

QRect ScreenRect() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry();
  return QRect(0, 0, 640, 480);
}

QLabel* Label(DialogWindow& dialog, int id) { return dialog.ControlAs<QLabel>(id); }

void SetText(DialogWindow& dialog, int id, std::string_view text) {
  if (QLabel* label = Label(dialog, id)) label->setText(FromAnsi(text));
}

// The letter after a single '&' of a control text, upper case; 0 when the text names none.
char MnemonicLetter(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    ++i;
  }
  return 0;
}

// A button whose text names no mnemonic ("OK", "Cancel") answers Alt and its first letter, unless
// another control of the dialog has that letter, so that every button can be pressed from any field.
void GiveButtonsFirstLetterMnemonics(DialogWindow& dialog) {
  std::string taken;
  for (const platform::ui::BuiltControl& control : dialog.Controls())
    if (control.source != nullptr) taken += MnemonicLetter(control.source->text);
  for (const platform::ui::BuiltControl& control : dialog.Controls()) {
    auto* button = qobject_cast<QPushButton*>(control.widget);
    if (button == nullptr || control.source == nullptr) continue;
    const std::string& text = control.source->text;
    if (text.empty() || text.find('&') != std::string::npos) continue;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (!std::isalnum(static_cast<unsigned char>(letter)) || taken.find(letter) != std::string::npos) continue;
    taken += letter;
    button->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(letter)));
  }
}

std::string TemplateText(DialogWindow& dialog, int id) {
  const platform::rc::ControlTemplate* control = dialog.Template().FindControl(id);
  return control != nullptr ? control->text : std::string();
}

}  // namespace

void PaintBackground(QPainter& painter, const QRect& update, int mode, const QImage& bitmap, QSize window,
                     QSize screen, bool fewColours) {
  switch (mode) {
    case 1:
      if (bitmap.isNull()) return;
      painter.fillRect(QRect(QPoint(0, 0), screen), Qt::black);
      painter.drawImage(QPoint((screen.width() - bitmap.width()) / 2, (screen.height() - bitmap.height()) / 2),
                        bitmap);
      return;
    case 3:
      if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0) return;
      for (int x = 0; x <= screen.width(); x += bitmap.width())
        for (int y = 0; y <= screen.height(); y += bitmap.height()) painter.drawImage(QPoint(x, y), bitmap);
      return;
    case 2: {
      for (const Band& band : RampBands(window.height(), fewColours)) {
        painter.fillRect(QRect(update.left(), band.top, update.width(), band.height),
                         QColor(band.red, band.green, band.blue));
      }
      if (!bitmap.isNull()) {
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

QImage LoadBitmapFile(const std::string& dosPath) {
  const auto decoded = ReadBitmapFile(dosPath);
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

void CentreDialog(QWidget& dialog, const QWidget* owner) {
  const QRect screen = ScreenRect();
  Rect ownerClient;
  const Rect* ownerPtr = nullptr;
  if (owner != nullptr && owner->isVisible()) {
    const QRect g = owner->geometry();
    ownerClient = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    ownerPtr = &ownerClient;
  }
  const QSize size = dialog.frameGeometry().size().expandedTo(dialog.size());
  const Point at = PlaceDialog(ownerPtr, size.width(), size.height(), screen.width(), screen.height());
  dialog.move(screen.left() + at.x, screen.top() + at.y);
}

void SetUpInstallDialog(DialogWindow& dialog, QWidget* owner, std::string_view caption, int helpId) {
  if (!caption.empty()) dialog.setWindowTitle(FromAnsi(caption));
  dialog.setProperty("HelpID", helpId);
  QFont normal = dialog.font();
  normal.setWeight(QFont::Normal);
  for (const platform::ui::BuiltControl& control : dialog.Controls()) {
    if (control.source != nullptr && platform::ui::HasStyle(*control.source, "SS_BLACKRECT")) {
      QPalette palette = control.widget->palette();
      palette.setColor(QPalette::Window, Qt::black);
      control.widget->setPalette(palette);
      control.widget->setAutoFillBackground(true);
    }
    if (qobject_cast<QComboBox*>(control.widget) || qobject_cast<QListWidget*>(control.widget) ||
        qobject_cast<QPlainTextEdit*>(control.widget) ||
        (qobject_cast<QLabel*>(control.widget) && control.id > 0))
      control.widget->setFont(normal);
  }
  GiveButtonsFirstLetterMnemonics(dialog);
  CentreDialog(dialog, owner);
}

void FillAboutBox(DialogWindow& dialog, std::string_view caption, std::string_view product) {
  dialog.setWindowTitle(FromAnsi(caption));
  SetText(dialog, 100, product);
  SetText(dialog, 110, platform::system::ProcessorModeLine(platform::system::WinFlags(), /*debug=*/false));
  SetText(dialog, 120, platform::system::MemoryLine(platform::system::FreeMemoryBytes()));
  SetText(dialog, 130, platform::system::ResourcesLine(platform::system::SystemResourcesPercent()));
}

void ShowAboutBox(QWidget* owner) {
  DialogWindow about(InstallDialog(500), owner, platform::ui::WindowKind::Dialog, InstallBuildOptions());
  SetUpInstallDialog(about, owner, {}, 500);
  FillAboutBox(about, "About Varnholt", "Varnholt - v2.5");
  about.Execute();
}

InstallWindow::InstallWindow(installer::engine::ProgramGroupPort* groups)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setWindowTitle("Varnholt");
  setObjectName("InstallWindow");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setWindowIcon(QIcon(InstallIcon("100")));
  setGeometry(ScreenRect());
  KeepBackgroundFromFocus(*this);
  engine_ = std::make_unique<installer::engine::Installer>(*this, groups);
}

InstallWindow::~InstallWindow() {
  progress_.reset();
  engine_.reset();
}

bool InstallWindow::Start(std::string_view commandLine) {
  installer::SetMessagePort(this);
  if (!engine_->Start(commandLine)) return false;
  setWindowTitle(FromAnsi(engine_->Caption()));
  const auto mode = engine_->Background();
  const bool paints = mode == installer::engine::BackgroundMode::Dithered ||
                      (!backdrop_.isNull() && mode != installer::engine::BackgroundMode::None);
  if (paints) show();
  return true;
}

void InstallWindow::PostStart() {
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
  const bool fewColours = QGuiApplication::primaryScreen() != nullptr &&
                          QGuiApplication::primaryScreen()->depth() < 8;
  PaintBackground(painter, event->rect(), static_cast<int>(engine_->Background()), backdrop_, size(),
                  screen.size(), fewColours);
}

void InstallWindow::closeEvent(QCloseEvent* event) {
  if (engine_->CanClose())
    event->accept();
  else
    event->ignore();
}

QWidget* InstallWindow::Owner() { return isVisible() ? this : nullptr; }

std::unique_ptr<DialogWindow> InstallWindow::Make(int number, QWidget* owner, std::string_view caption) {
  auto dialog = std::make_unique<DialogWindow>(InstallDialog(number), owner, platform::ui::WindowKind::Dialog,
                                               InstallBuildOptions());
  SetUpInstallDialog(*dialog, owner, caption, number);
  return dialog;
}

int InstallWindow::Run(DialogWindow& dialog, int number) {
  PrepareDialogForReaders(dialog, number);
  if (dialogHook_) {
    QTimer::singleShot(0, &dialog, [this, &dialog, number] { dialogHook_(dialog, number); });
  }
  return dialog.Execute();
}

void InstallWindow::ShowErrorBox(std::string_view text, std::string_view caption, int icon) {
  auto dialog = Make(220, Owner(), caption);
  if (dialog->windowTitle().isEmpty() || caption.empty()) dialog->setWindowTitle(FromAnsi(caption));
  SetText(*dialog, 100, text);
  if (QLabel* picture = Label(*dialog, 110)) picture->setPixmap(InstallIcon(std::to_string(icon)));
  Run(*dialog, 220);
}

bool InstallWindow::PumpMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return !quitRequested_;
}

int InstallWindow::DiskDialog(bool withOwner, std::string_view caption, std::string_view label, std::string& path) {
  auto dialog = Make(210, withOwner ? Owner() : nullptr, caption);
  SetText(*dialog, 100, label);
  auto* combo = dialog->ControlAs<QComboBox>(110);
  auto* browser = new PathComboBox(combo, 255);
  QWidget* ok = dialog->Control(1);
  auto update = [browser, ok] { ok->setEnabled(!browser->Text().empty()); };
  browser->notify = [update](int) { update(); };
  browser->complain = [this, caption](const std::string& text) { ShowErrorBox(text, caption, 1002); };
  browser->Fill(path.substr(0, 255));
  update();
  std::string entered;
  // A host folder typed or pasted into the field is answered with the DOS path that reaches it.
  dialog->SetValidator([browser] { return browser->ResolveHostText(); });
  dialog->SetTransferOnOk([&] { entered = browser->Text(); });
  const int result = Run(*dialog, 210);
  if (result == 1) path = entered.substr(0, 255);
  return result;
}

DirectoryAnswer InstallWindow::DirectoryDialog(const DirectoryRequest& request,
                                               const installer::engine::DirectoryValidator& validate) {
  auto dialog = Make(request.form == 110 ? 110 : 100, Owner(), request.caption);
  SetText(*dialog, 110, installer::FormatText(TemplateText(*dialog, 110), {request.productName}));
  SetText(*dialog, 120, installer::FormatText(TemplateText(*dialog, 120), {request.productName, request.totalKB}));
  auto* combo = dialog->ControlAs<QComboBox>(100);
  auto* browser = new DefaultNamePathComboBox(combo, 241, request.defaultName);
  QWidget* full = dialog->Control(10);
  QWidget* custom = dialog->Control(11);
  auto update = [browser, full, custom] {
    const bool any = !browser->Text().empty();
    if (full) full->setEnabled(any);
    if (custom) custom->setEnabled(any);
  };
  browser->notify = [update](int) { update(); };
  browser->SetHostAccess(dos::HostAccess::Write);
  const std::string caption = request.caption;
  browser->complain = [this, caption](const std::string& text) { ShowErrorBox(text, caption, 1002); };
  browser->Fill(request.startDir.empty() ? request.proposed : request.startDir);
  update();
  DirectoryAnswer answer;
  dialog->SetCommandHandler(10, [&] {
    if (!browser->ResolveHostText()) return;
    const std::string text = browser->Text().substr(0, 255);
    if (!validate || validate(text)) {
      answer.directory = text;
      dialog->CloseWindow(10);
    }
  });
  dialog->SetCommandHandler(11, [&] {
    if (!browser->ResolveHostText()) return;
    answer.directory = browser->Text().substr(0, 255);
    dialog->CloseWindow(11);
  });
  dialog->SetCommandHandler(999, [&] { ShowAboutBox(dialog.get()); });
  answer.result = Run(*dialog, request.form);
  return answer;
}

namespace {

// Check picture, description, and the size right-aligned to the header's right edge.
class ComponentDelegate : public QStyledItemDelegate {
 public:
  ComponentDelegate(QObject* parent, int sizeRight) : QStyledItemDelegate(parent), sizeRight_(sizeRight) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const QFontMetrics metrics(option.font);
    return QSize(100, std::max(CheckBitmap(false).height(), metrics.height() + metrics.leading()));
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    p->fillRect(r, option.palette.color(QPalette::Base));
    const bool selected = option.state & QStyle::State_Selected;
    const QPixmap check = CheckBitmap(selected);
    p->drawPixmap(r.left(), r.top() + (r.height() - check.height()) / 2, check);
    const QStringList parts = index.data(Qt::DisplayRole).toString().split('\t');
    p->setPen(option.palette.color(QPalette::Text));
    const int textLeft = r.left() + check.width() * 3 / 2;
    p->drawText(QRect(textLeft, r.top(), sizeRight_ - textLeft, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                parts.value(0));
    p->drawText(QRect(r.left(), r.top(), sizeRight_ - r.left(), r.height()), Qt::AlignRight | Qt::AlignVCenter,
                parts.value(1));
    if (option.state & QStyle::State_HasFocus) {
      p->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
      p->drawRect(r.adjusted(0, 0, -1, -1));
    }
  }

 private:
  int sizeRight_;
};

}  // namespace

ComponentsAnswer InstallWindow::ComponentsDialog(const ComponentsRequest& request,
                                                 const installer::engine::SpaceCheck& check) {
  auto dialog = Make(120, Owner(), request.caption);
  auto* list = dialog->ControlAs<QListWidget>(100);
  QWidget* header = dialog->Control(140);
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  const int sizeRight = header->geometry().right() + 1 - list->geometry().left() - list->frameWidth();
  auto* delegate = new ComponentDelegate(list, sizeRight);
  list->setItemDelegate(delegate);
  std::vector<std::int32_t> sizes;
  for (const auto& item : request.items) {
    list->addItem(FromAnsi(item.text));
    sizes.push_back(item.sizeKB);
  }
  list->clearSelection();
  list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
  // A whole number of items.
  if (list->count() > 0) {
    const int rowHeight = std::max(1, list->sizeHintForRow(0));
    const int inner = list->height() - 2 * list->frameWidth();
    list->setFixedHeight(inner / rowHeight * rowHeight + 2 * list->frameWidth());
  }
  SetText(*dialog, 110, std::to_string(request.baseKB));
  SetText(*dialog, 120, std::to_string(request.freeKB));
  QWidget* cont = dialog->Control(1);
  auto selected = [list] {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->isSelected()) rows.push_back(i);
    return rows;
  };
  auto update = [&, list] {
    const auto rows = selected();
    SetText(*dialog, 110, std::to_string(ComponentTotal(request.baseKB, sizes, rows)));
    cont->setEnabled(!rows.empty());
  };
  QObject::connect(list, &QListWidget::itemSelectionChanged, dialog.get(), update);
  cont->setEnabled(false);
  dialog->SetValidator([&] { return !check || check(ComponentTotal(request.baseKB, sizes, selected())); });
  ComponentsAnswer answer;
  answer.result = Run(*dialog, 120);
  answer.selected = selected();
  return answer;
}

int InstallWindow::GroupDialog(std::string_view caption, const std::vector<std::string>& existingGroups,
                               std::string& groupName) {
  auto dialog = Make(160, Owner(), caption);
  auto* combo = dialog->ControlAs<QComboBox>(100);
  combo->setInsertPolicy(QComboBox::NoInsert);
  QStringList names;
  for (const std::string& name : existingGroups) names << FromAnsi(name);
  names.sort();
  combo->addItems(names);
  combo->setEditText(FromAnsi(groupName.substr(0, 255)));
  combo->lineEdit()->setMaxLength(255);
  QWidget* create = dialog->Control(1);
  auto update = [combo, create] { create->setEnabled(!combo->currentText().isEmpty()); };
  QObject::connect(combo, &QComboBox::editTextChanged, dialog.get(), update);
  update();
  std::string entered;
  dialog->SetTransferOnOk([&] { entered = ToAnsi(combo->currentText()); });
  const int result = Run(*dialog, 160);
  if (result == 1) groupName = entered;
  return result;
}

void InstallWindow::ShowReadme(std::string_view caption, bool sizeable, installer::engine::ReadmeFont font,
                               std::string_view text) {
  const int number = sizeable ? 170 : 180;
  auto dialog = Make(number, Owner(), caption);
  QWidget* original = dialog->Control(100);
  auto* view = new ReadOnlyView(dialog.get());
  view->setObjectName("ReadOnlyView");
  view->setGeometry(original->geometry());
  view->setFont(original->font());
  original->hide();
  if (font != installer::engine::ReadmeFont::Dialog) view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view->setPlainText(FromAnsi(text));
  if (sizeable) {
    dialog->setMinimumSize(80, 40);
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dialog->setSizeGripEnabled(false);
    class Filler : public QObject {
     public:
      Filler(QWidget* view, QObject* parent) : QObject(parent), view_(view) {}
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) view_->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
      }

     private:
      QWidget* view_;
    };
    dialog->installEventFilter(new Filler(view, dialog.get()));
  }
  view->setFocus();
  Run(*dialog, number);
}

void InstallWindow::ShowCompletion(std::string_view caption) {
  auto dialog = Make(190, Owner(), caption);
  Run(*dialog, 190);
}

void InstallWindow::ShowFailure(std::string_view caption) {
  auto dialog = Make(200, Owner(), caption);
  Run(*dialog, 200);
}

int InstallWindow::ReplacePrompt(std::string_view caption, std::string_view description, std::string_view foundInfo,
                                 std::string_view newInfo) {
  auto dialog = Make(140, Owner(), caption);
  SetText(*dialog, 120, description);
  SetText(*dialog, 100, foundInfo);
  SetText(*dialog, 110, newInfo);
  for (int id : {10, 7}) dialog->SetCommandHandler(id, [&dialog, id] { dialog->CloseWindow(id); });
  return Run(*dialog, 140);
}

bool InstallWindow::RetryDialog(std::string_view text, std::string_view caption) {
  auto dialog = Make(230, Owner(), caption);
  SetText(*dialog, 100, text);
  return Run(*dialog, 230) == 1;
}

void InstallWindow::OpenProgress(std::string_view caption) {
  cancelled_ = false;
  progress_ = Make(130, Owner(), caption);
  meter_ = dynamic_cast<MeterBar*>(progress_->Control(120));
  if (meter_ != nullptr) meter_->setFont(progress_->font());
  progress_->SetCommandHandler(2, [this] { cancelled_ = true; });
  setEnabled(false);
  progress_->setEnabled(true);
  progress_->CreateModeless();
  progress_->repaint();
  if (dialogHook_) dialogHook_(*progress_, 130);
}

void InstallWindow::ShowProgress(const std::optional<std::string>& text1, const std::optional<std::string>& text2,
                                 int percent) {
  if (!progress_) return;
  if (text1) SetText(*progress_, 100, *text1);
  if (text2) SetText(*progress_, 110, *text2);
  if (meter_ != nullptr) meter_->SetPosition(percent);
  progress_->repaint();
}

void InstallWindow::CloseProgress() {
  progress_.reset();
  meter_ = nullptr;
  setEnabled(true);
}

void InstallWindow::SetHourglass(bool on) {
  if (on) {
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
  backdrop_ = LoadBitmapFile(std::string(path));
  return !backdrop_.isNull();
}

void RaiseRunningWindows(QWidget* main) {
  QWidget* top = QApplication::activeModalWidget();
  if (top == nullptr) top = QApplication::activeWindow();
  if (main != nullptr && main->isMinimized()) main->showNormal();
  if (top == nullptr) top = main;
  if (top != nullptr) {
    if (top->isMinimized()) top->showNormal();
    top->raise();
    top->activateWindow();
  }
}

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
