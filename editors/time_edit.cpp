/*
 * Edit box for a time, shown in milliseconds or in beats at the stored tempo, with that choice and
 * a snap grid kept in the settings store. ShowValue writes the text through TimeText and remembers
 * the value. ReadValue returns the last value read or shown, so text that does not read changes
 * nothing. The context menu switches the mode and the grid, and each choice is written to the
 * settings at once.
 */
#include "editors/time_edit.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "editors/beat_time.h"
#include "editors/field_menu.h"
#include "editors/page_controls.h"
#include "model/number_text.h"
#include "platform/settings_store.h"

namespace kettrik {

CTimeEdit::CTimeEdit(SettingsStore& settings, QWidget* parent)
    : QLineEdit(parent), settings_(settings) {
    // A missing setting means beats, and any nonzero stored value counts as beats.
    ShowTime = settings_.GetInt(settings::Kettrik, settings::ShowTime, 1) != 0;
    SnapCode = settings_.GetInt(settings::Kettrik, settings::SnapToTime, 0);
}

void CTimeEdit::ShowValue(double& milliseconds, bool snap) {
    ShowTextFromStart(
        this, QString::fromStdString(TimeText(milliseconds, snap, ShowTime, SnapCode, Tempo)));
    RememberedValue = milliseconds;
}

double CTimeEdit::ReadValue() {
    if (const std::optional<double> read = ReadTimeText(text().toStdString(), Tempo)) {
        RememberedValue = *read;
    }
    return RememberedValue;
}

std::unique_ptr<QMenu> CTimeEdit::CreateOptionsMenu() {
    auto menu = CreateFieldMenu(FieldMenu::Time, *this);
    SetUpFieldMenuItem(*menu, field_command::Milliseconds, !ShowTime, true,
                       [this] { SetShowTime(false); });
    SetUpFieldMenuItem(*menu, field_command::Beats, ShowTime, true, [this] { SetShowTime(true); });
    // Snap choices are enabled only while beats are shown; grids 1 to 4 use consecutive commands
    // starting at SnapQuarter.
    SetUpFieldMenuItem(*menu, field_command::SnapNone, SnapCode == 0, ShowTime,
                       [this] { SetSnapCode(0); });
    for (int grid = 1; grid <= 4; ++grid) {
        SetUpFieldMenuItem(*menu, field_command::SnapQuarter + grid - 1, SnapCode == grid, ShowTime,
                           [this, grid] { SetSnapCode(grid); });
    }
    return menu;
}

void CTimeEdit::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu = CreateOptionsMenu();
    menu->exec(event->globalPos() + QPoint(10, 0));
}

void CTimeEdit::SetShowTime(bool beats) {
    ShowTime = beats;
    settings_.WriteString(settings::Kettrik, settings::ShowTime, beats ? "1" : "0");
    // Redisplays the remembered value in the new mode, without snapping.
    double value = RememberedValue;
    ShowValue(value, false);
}

void CTimeEdit::SetSnapCode(int code) {
    SnapCode = code;
    // A new grid does not change the text already shown; it applies at the next ShowValue called
    // with snap.
    settings_.WriteString(settings::Kettrik, settings::SnapToTime, FormatInt(code));
}

} // namespace kettrik
