/*
 * Builds the news settings dialog from generated controls, fills its two lists from fixed text
 * tables and moves values between the public fields and the controls. showEvent copies the fields
 * into the controls, and accept copies them back before closing. EditNewsSettings loads the three
 * stored integers, with defaults, into the fields and runs the dialog modally. It writes all three
 * back only when the dialog is accepted.
 */
#include "news/news_settings_dialog.h"

#include "platform/settings_store.h"

namespace kettrik {

namespace {

const char* const FrequencyTexts[] = {"- every launch -", "Daily",         "Every 5 days",
                                      "Every 10 days",    "Every 30 days", "Every 45 days",
                                      "Every 60 days"};
const char* const ConnectionTexts[] = {"none", "Slow (Modem)", "Fast (Cable)", "Fixed (always on)"};

// What the dialog shows when a setting has no value yet.
constexpr std::int32_t DefaultAutomatic = 1;
constexpr std::int32_t DefaultFrequency = 2;
constexpr std::int32_t DefaultConnection = 1;

// A value the list has no entry for selects nothing.
void Select(QComboBox* list, std::int32_t index) {
    // Out of range clears the selection rather than failing: a stored 9 against the seven
    // frequency entries opens with nothing selected.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

CNewsSettingsDialog::CNewsSettingsDialog(QWidget* parent) : QDialog(parent) {
    ui_ = BuildUi<Ui::NewsSettings>(this);
    for (const char* text : FrequencyTexts) {
        FrequencyList()->addItem(QString::fromLatin1(text));
    }
    for (const char* text : ConnectionTexts) {
        ConnectionList()->addItem(QString::fromLatin1(text));
    }
    // All seven frequencies show at once, without scrolling.
    FrequencyList()->setMaxVisibleItems(std::size(FrequencyTexts));
    ConnectSignals();
}

void CNewsSettingsDialog::ConnectSignals() {
    connect(ui_.OkButton, &QPushButton::clicked, this, &CNewsSettingsDialog::accept);
    connect(ui_.CancelButton, &QPushButton::clicked, this, &CNewsSettingsDialog::reject);
}

QCheckBox* CNewsSettingsDialog::AutomaticBox() const {
    return ui_.Automatic;
}

QComboBox* CNewsSettingsDialog::FrequencyList() const {
    return ui_.Frequency;
}

QComboBox* CNewsSettingsDialog::ConnectionList() const {
    return ui_.Connection;
}

// The controls take the values when the dialog opens: a check state other than 0 or 1 has no
// box picture and shows unticked.
void CNewsSettingsDialog::showEvent(QShowEvent* event) {
    // A stored value other than 1, say 2, shows unticked, and accept then stores 0 for it.
    AutomaticBox()->setChecked(Automatic == 1);
    Select(FrequencyList(), Frequency);
    Select(ConnectionList(), Connection);
    QDialog::showEvent(event);
}

void CNewsSettingsDialog::accept() {
    Automatic = AutomaticBox()->isChecked() ? 1 : 0;
    // currentIndex is -1 when nothing is selected, and that -1 is what gets stored.
    Frequency = FrequencyList()->currentIndex();
    Connection = ConnectionList()->currentIndex();
    QDialog::accept();
}

bool EditNewsSettings(SettingsStore& settings, QWidget* parent) {
    CNewsSettingsDialog dialog(parent);
    dialog.Automatic = settings.GetInt(settings::Kettrik, settings::NewsAuto, DefaultAutomatic);
    dialog.Frequency =
        settings.GetInt(settings::Kettrik, settings::NewsFrequency, DefaultFrequency);
    dialog.Connection =
        settings.GetInt(settings::Kettrik, settings::NewsConnection, DefaultConnection);
    // On Cancel the stored settings stay untouched, including any default that was never written.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    settings.WriteInt(settings::Kettrik, settings::NewsAuto, dialog.Automatic);
    settings.WriteInt(settings::Kettrik, settings::NewsFrequency, dialog.Frequency);
    settings.WriteInt(settings::Kettrik, settings::NewsConnection, dialog.Connection);
    return true;
}

} // namespace kettrik
