// The main window's editing of the oscillator table: committing edits as undo steps, Undo
// and Redo, insert and delete, and the one-oscillator clipboard.
#include <QAction>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTabBar>

#include "app/main_dialog.h"
#include "app/text_fields.h"
#include "resources/resource_ids.h"

namespace kettrik {

void CMainDialog::ClearHistory() {
    history_.Clear();
    TakeSnapshot(*snapshot_, *sound_, 0, 0);
    UpdateHistoryItems();
}

// Undo and Redo are grayed when their list is empty. Their keys still reach a focused text
// field, which has its own history.
void CMainDialog::UpdateHistoryItems() {
    MenuCommand(command::EditUndo)->setEnabled(!history_.Empty());
    MenuCommand(command::EditRedo)->setEnabled(history_.CanRedo());
}

void CMainDialog::CommitChanges() {
    // Without memory for the step the snapshot stays as it was: the next commit finds the
    // change again.
    const CommitOutcome outcome = CommitTable(*sound_, *snapshot_, history_, SelectedOscillator(),
                                              ParameterTabBar()->currentIndex());
    if (outcome == CommitOutcome::NoChange) {
        return;
    }
    SoundChanged();
    if (!modified_) {
        modified_ = true;
        UpdateTitle();
    }
    UpdateHistoryItems();
}

void CMainDialog::Undo() {
    if (ApplyToFocusedTextField(this, TextCommand::Undo)) {
        return;
    }
    if (const auto restored =
            history_.Undo(*sound_, snapshot_->SelectedOscillator, snapshot_->SelectedPage)) {
        ShowRestoredStep(*restored);
    }
}

void CMainDialog::Redo() {
    if (ApplyToFocusedTextField(this, TextCommand::Redo)) {
        return;
    }
    if (const auto restored =
            history_.Redo(*sound_, snapshot_->SelectedOscillator, snapshot_->SelectedPage)) {
        ShowRestoredStep(*restored);
    }
}

// After a step of either list was applied to the sound: the tabs, the page and the menus
// show it, and the snapshot takes it as the state of the last commit.
void CMainDialog::ShowRestoredStep(const StepSelection& restored) {
    const int oscillator =
        std::clamp(restored.SelectedOscillator, 0, std::max(ClampCount(sound_->Count) - 1, 0));
    const int page = restored.SelectedPage;
    RebuildOscillatorTabs();
    SelectOscillatorTab(oscillator);
    ShowOscillator(oscillator);
    if (page >= 0 && page < ParameterTabBar()->count()) {
        const QSignalBlocker blocker(ParameterTabBar());
        ParameterTabBar()->setCurrentIndex(page);
    }
    ShowOscillator(oscillator);
    CheckSampleFrequencyMenu();
    TakeSnapshot(*snapshot_, *sound_, oscillator, page);
    SoundChanged();
    if (!modified_) {
        modified_ = true;
        UpdateTitle();
    }
    UpdateHistoryItems();
}

bool CMainDialog::TellTableIsFull() {
    QMessageBox::information(
        this, Caption(false),
        QStringLiteral("This sound already has %1 oscillators, as many as a sound can hold.\n\n"
                       "Delete an oscillator before adding another one.")
            .arg(MaxOscillators));
    return false;
}

void CMainDialog::OnInsertOscillator(const Oscillator* record, std::optional<int> position) {
    const int p = position.value_or(SelectedOscillator());
    if (!CanGrow(*sound_)) {
        TellTableIsFull();
        return;
    }
    if (!InsertOscillator(*sound_, p, record)) {
        return;
    }
    SelectOscillatorTab(p);
    ShowOscillator(p);
    RebuildOscillatorTabs();
    CommitChanges();
}

void CMainDialog::OnDeleteOscillator(std::optional<int> position) {
    const int p = position.value_or(SelectedOscillator());
    if (!DeleteOscillator(*sound_, p)) {
        return;
    }
    const int selected = p == sound_->Count ? p - 1 : p;
    SelectOscillatorTab(selected);
    ShowOscillator(selected);
    RebuildOscillatorTabs();
    CommitChanges();
}

void CMainDialog::Copy() {
    if (ApplyToFocusedTextField(this, TextCommand::Copy)) {
        return;
    }
    clipboard_.Record = sound_->Oscillators[SelectedOscillator()];
    clipboard_.Holds = true;
}

void CMainDialog::Cut() {
    if (ApplyToFocusedTextField(this, TextCommand::Cut)) {
        return;
    }
    Copy();
    OnDeleteOscillator();
}

void CMainDialog::Paste() {
    if (ApplyToFocusedTextField(this, TextCommand::Paste)) {
        return;
    }
    if (clipboard_.Holds) {
        OnInsertOscillator(&clipboard_.Record);
    }
}

} // namespace kettrik
