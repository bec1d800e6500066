/*
 * Saves the tally roll to numbered listing slots and loads it back. Clearing asks for a name,
 * writes the file, moves the settings on to the next slot and only then empties the roll, so a
 * failed write loses no lines. Loading lets the user pick a slot in ListDialog and replaces the
 * roll and the session's listing name together.
 */
#include <QListWidget>

#include "calculator/dialogs/calculator_commands.h"
#include "calculator/dialogs/dialog_resources.h"
#include "calculator/tally/listing_file.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"

namespace calculator::dialogs {
namespace {

constexpr int kListBox = 208;

// "Select list to retrieve": the names of the listing files, each entry
// remembering its slot.
class ListDialog final : public platform::ui::DialogWindow {
 public:
  // The items are added in the order of entries_, so a row number in the list is also the index of
  // its entry.
  ListDialog(QWidget* owner, const std::string& programDirectory)
      : DialogWindow(DialogTemplateNamed("LIST"), owner), entries_(AvailableListings(programDirectory)) {
    auto* list = ControlAs<QListWidget>(kListBox);
    list->setAccessibleName(QStringLiteral("Saved listings"));
    for (const ListingEntry& entry : entries_) list->addItem(ToQString(entry.name));
    // The first entry is chosen at once, so OK or Enter loads it and the arrow keys move from it.
    if (!entries_.empty()) list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    UpdateSelectedSlot();
    // Ctrl+click can take the selection away without moving the current row.
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateSelectedSlot(); });
  }

  // 0 means that nothing is selected, and LoadListing then loads nothing.
  int SelectedSlot() const { return selectedSlot_; }

 protected:
  void DefaultCommand(int id, int notification) override {
    if (id == kListBox) {
      UpdateSelectedSlot();
      // A double click counts as OK; the slot is brought up to date first because closing ends the
      // choice.
      if (notification == platform::ui::kDoubleClicked) Ok();
      return;
    }
    DialogWindow::DefaultCommand(id, notification);
  }

 private:
  // The slot of the selected entry; a current row without a selection is none.
  void UpdateSelectedSlot() {
    const auto* list = ControlAs<QListWidget>(kListBox);
    const QList<QListWidgetItem*> selected = list->selectedItems();
    const int row = selected.isEmpty() ? -1 : list->row(selected.front());
    selectedSlot_ = row >= 0 && row < static_cast<int>(entries_.size()) ? entries_[static_cast<std::size_t>(row)].slot : 0;
  }

  std::vector<ListingEntry> entries_;
  int selectedSlot_ = 0;
};

// The order matters: clearing the calculator puts a line on the roll, so emptying afterwards would
// remove that line too.
void EmptyRollAndClear(CommandContext& context) {
  context.engine.Roll().ReplaceLines({});
  context.engine.ClearCalculator();
}

std::string SaveFailedMessage(const std::string& path) {
  return "Unable to save the tally roll in " + path + " - the tally roll has not been cleared";
}

}  // namespace

void ClearTallyRoll(CommandContext& context) {
  TallyRoll& roll = context.engine.Roll();
  if (roll.LineCount() < 1) return;
  // A reference into the session, so the name entered below is offered again at the next save.
  std::string& listingName = context.session.ListingName;
  if (listingName.empty()) listingName = std::string(kDefaultListingName);

  const int slot = context.settings.NextFileSlot;
  const auto name = AskText(context.window, "Save tally roll in slot " + std::to_string(slot), "Enter name:",
                            listingName, kListingNameCapacity);
  // Cancelling the name does not end the command: the roll can still be cleared unsaved, but only
  // on an explicit Yes.
  if (!name) {
    const int answer = platform::ui::ShowMessageBox(context.window, "Do you wish to clear tally roll?", "",
                                                    platform::ui::MessageButtons::YesNo,
                                                    platform::ui::MessageIcon::Question);
    if (answer == platform::ui::kIdYes) EmptyRollAndClear(context);
    return;
  }
  listingName = *name;
  const std::string path = ListingFilePath(context.places.dataDirectory, slot);
  // Any result but 0 is a failure. The roll and the slot number then stay as they were, so another
  // attempt uses the same slot.
  if (WriteListingFile(path, listingName, roll.Lines()) != 0) {
    ShowCalculatorMessage(context.window, SaveFailedMessage(path));
    return;
  }
  // Advanced only after a successful write: saving in slot 1 makes 2 the next slot.
  context.settings.NextFileSlot = static_cast<std::int16_t>(NextListingSlot(slot));
  WriteSettingsOf(context);
  EmptyRollAndClear(context);
}

void LoadListing(CommandContext& context) {
  ListDialog dialog(context.window, context.places.dataDirectory);
  const int result = dialog.Execute();
  // The dialog object outlives its window's closing, so the choice can still be read here.
  const int slot = dialog.SelectedSlot();
  if (result != platform::ui::kIdOk || slot == 0) return;

  auto listing = ReadListingFile(ListingFilePath(context.places.dataDirectory, slot));
  // Without a listing, the roll and the listing name stay unchanged.
  if (!listing) return;
  TallyRoll& roll = context.engine.Roll();
  const int dropped = listing->droppedLines;
  roll.ReplaceLines(std::move(listing->lines));
  context.session.ListingName = std::move(listing->name);
  // Redrawn with the new line count, since the roll may now be longer or shorter than before.
  roll.RedrawTallyPanel(roll.LineCount(), true);
  // Told after the load, when the shortened listing is already on the roll.
  if (dropped > 0) {
    ShowCalculatorMessage(context.window, "The listing holds more than " + std::to_string(kMaxTallyLines) +
                                              " lines - only the last " + std::to_string(kMaxTallyLines) +
                                              " have been loaded");
  }
}

}  // namespace calculator::dialogs
