/*
 * A frequency box that shows a value in Hz or as a note, as chosen in the settings, with an
 * optional snap to notes. It remembers the last value shown or read, so a display switch from its
 * context menu can show that value again. Both options are read from the settings at construction
 * and written back on each change.
 */
#include "editors/frequency_edit.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "editors/field_menu.h"
#include "editors/note_names.h"
#include "editors/page_controls.h"
#include "platform/settings_store.h"

namespace kettrik {

CFrequencyEdit::CFrequencyEdit(SettingsStore& settings, QWidget* parent)
    : QLineEdit(parent), settings_(settings) {
    // Snap defaults to off and notes to on when the settings hold no value.
    SnapToNotes = settings_.GetInt(settings::Kettrik, settings::SnapToNotes, 0) != 0;
    ShowNotes = settings_.GetInt(settings::Kettrik, settings::ShowNotes, 1) != 0;
}

void CFrequencyEdit::ShowValue(double& value, bool snap) {
    ShowTextFromStart(this, QString::fromStdString(
                                FrequencyText(value, snap, NoteCapable, ShowNotes, SnapToNotes)));
    // Remembered so SetShowNotes can show the value again in the other format.
    RememberedValue = value;
}

double CFrequencyEdit::ReadValue() {
    RememberedValue = ReadFrequencyText(text().toStdString());
    return RememberedValue;
}

std::unique_ptr<QMenu> CFrequencyEdit::CreateOptionsMenu() {
    auto menu = CreateFieldMenu(FieldMenu::Frequency, *this);
    SetUpFieldMenuItem(*menu, field_command::Hz, !ShowNotes, true, [this] { SetShowNotes(false); });
    SetUpFieldMenuItem(*menu, field_command::Note, ShowNotes, true, [this] { SetShowNotes(true); });
    // The snap item is grayed while frequencies are shown in Hz.
    SetUpFieldMenuItem(*menu, field_command::SnapToNote, SnapToNotes, ShowNotes,
                       [this] { ToggleSnapToNotes(); });
    return menu;
}

void CFrequencyEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (!NoteCapable) {
        // Boxes that cannot show notes keep the standard line-edit menu.
        QLineEdit::contextMenuEvent(event);
        return;
    }
    const std::unique_ptr<QMenu> menu = CreateOptionsMenu();
    // The menu opens 10 pixels to the right of the click.
    menu->exec(event->globalPos() + QPoint(10, 0));
}

void CFrequencyEdit::SetShowNotes(bool on) {
    ShowNotes = on;
    settings_.WriteString(settings::Kettrik, settings::ShowNotes, on ? "1" : "0");
    // Copied because ShowValue takes its value by non-const reference; it is shown again without
    // snapping.
    double value = RememberedValue;
    ShowValue(value, false);
}

void CFrequencyEdit::ToggleSnapToNotes() {
    SnapToNotes = !SnapToNotes;
    // The new setting takes effect at the next ShowValue; the text is not rewritten here.
    settings_.WriteString(settings::Kettrik, settings::SnapToNotes, SnapToNotes ? "1" : "0");
}

} // namespace kettrik
