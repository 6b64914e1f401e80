/*
 * Runs the editor's main window. It builds the controls from the window template and wires
 * buttons, tab rows, menus and the player's reports to handlers. Then it loads what the command
 * line asks for. The sound being edited lives in sound_. Most handlers change it, call
 * ShowOscillator to refill the controls and RebuildOscillatorTabs to refresh the tab row, then
 * call CommitChanges. The oscillator row has one tab per oscillator plus a trailing "New" tab. The
 * parameter row chooses which of two overlapping pages shows. Where the code moves a tab selection
 * itself, it blocks the row's signals so the tab handlers do not run again.
 */
#include "app/main_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/oscillator_tabs.h"
#include "app/render_view.h"
#include "app/tempo_loop.h"
#include "app/window_texts.h"
#include "editors/curve_display.h"
#include "editors/envelope_page.h"
#include "editors/frequency_edit.h"
#include "editors/time_edit.h"
#include "editors/waveform_page.h"
#include "engine/wav_writer.h"
#include "integration/kettrik_file_dialog.h"
#include "integration/tuareg_messages.h"
#include "model/number_text.h"
#include "model/sound_file.h"
#include "news/banner_commands.h"
#include "news/banner_flash.h"
#include "news/get_news.h"
#include "news/news_schedule.h"
#include "news/news_settings_dialog.h"
#include "platform/audio_player.h"
#include "resources/dialog_builder.h"
#include "resources/local_path.h"
#include "resources/resource_ids.h"
#include "resources/resource_loader.h"

namespace kettrik {

namespace {

// Heights of the two tab rows in dialog units: room for their 16 and 24 pixel images. The
// rest of each template rectangle is the tab body that encloses the controls below.
constexpr int OscillatorTabRowHeight = 14;
constexpr int ParameterTabRowHeight = 17;

// The panel a tab row sits on, as the platform draws the body of a tab control. The body
// lies under everything and lets clicks through; the row keeps its place in the stacking
// order, under the buttons that the layout puts on it ("Oscillator", "Filter").
void AddTabBody(QWidget* parent, QTabBar* row, const QRect& whole, int rowHeight) {
    auto* body = new QFrame(parent);
    body->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // The body's top sits on the row's last pixel line. For a 20 pixel row at y 10, the body
    // starts at y 29, so the row's lower edge meets the body's frame.
    body->setGeometry(whole.adjusted(0, rowHeight - 1, 0, 0));
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    body->lower();
    row->setGeometry(whole.x(), whole.y(), whole.width(), rowHeight);
}

} // namespace

// Without JACK output or a session: both pointers reach the full constructor as null.
CMainDialog::CMainDialog(SettingsStore& settings, AudioPlayer& player,
                         const StartupCommand& command, QWidget* parent)
    : CMainDialog(settings, player, command, nullptr, nullptr, parent) {}

CMainDialog::CMainDialog(SettingsStore& settings, AudioPlayer& player,
                         const StartupCommand& command, JackAudio* live, NsmClient* session,
                         QWidget* parent)
    : QDialog(parent), settings_(settings), player_(player), sound_(std::make_unique<Sound>()),
      snapshot_(std::make_unique<Snapshot>()) {
    // Until start-up puts the new sound in: 22050 Hz and no oscillators.
    NewSound(*sound_);
    sound_->Count = 0;
    TakeSnapshot(*snapshot_, *sound_, 0, 0);
    snapshot_->Count = 1;

    // The window must be built first, because ConnectSignals reaches into the controls, menus and
    // accelerators that BuildWindow creates.
    BuildWindow();
    ConnectSignals();
    session_ = session;
    SetLiveOutput(live);

    versionText_ = QString::fromLatin1(VersionTextValue);
    buildText_ = QString::fromLatin1(BuildTextValue);
    StartupTuaregRegistration();
    // Setting the text is an edit of it: the time boxes learn the tempo, no loop starts.
    ui_.TempoBox->setText(QStringLiteral("120"));
    // The pages get their host before ResetToNewSound binds them to the new sound's first
    // oscillator.
    envelopePage_->SetHost(this);
    waveformPage_->SetHost(this);
    setWindowIcon(ResourceIcon(ids::ApplicationIcon));
    envelopePage_->show();
    waveformPage_->hide();
    ResetToNewSound();
    // Plug-in mode starts off and the WAV button gets its ordinary label. RunCommandLine may
    // switch both for the plug-in form, so these lines must come before that call.
    pluginMode_ = false;
    ui_.WriteWav->setText(QStringLiteral("Write WAV file..."));
    RunCommandLine(command);
    StartupNewsCheck();
}

CMainDialog::~CMainDialog() {
    // A render still running writes into this window's temporary file: it stops, and its
    // thread ends, before that file goes.
    delete render_.data();
    player_.SetDeviceFailureHandler({}); // waits for a report in progress
    player_.SetDeviceRecoveryHandler({});
    // The pages are deleted after this window's own parts; a box losing the focus then must
    // not commit into a sound that is gone.
    envelopePage_->SetHost(nullptr);
    waveformPage_->SetHost(nullptr);
    player_.Stop();
}

void CMainDialog::BuildWindow() {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window is fixed at the layout's preferred size and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    BuildMenus();
    layout->setMenuBar(menuBar_); // the window grows by the menu's height
    client_ = new QWidget(this);
    layout->addWidget(client_);

    // Only the render box and the banner get their own widget classes. For every other control the
    // factory returns nullptr, which leaves that control to BuildUi.
    ui_ = BuildUi<Ui::MainWindow>(client_,
                                  [](const ControlTemplate& control, QWidget* parent) -> QWidget* {
                                      if (control.Id == ids::MainWindow::RenderBox) {
                                          return new RenderView(parent);
                                      }
                                      if (control.Id == ids::MainWindow::Banner) {
                                          return new CBannerFlash(parent);
                                      }
                                      return nullptr;
                                  });
    renderView_ = ui_.RenderBox;
    banner_ = ui_.Banner;

    // The rows are created over their template rectangles, which include the tab bodies.
    const DialogUnits units(client_->font());
    // The row heights are in dialog units. units.Y turns them into pixels for this window's font
    // before each body is laid under its row.
    for (const auto& [row, rowHeight] : {std::pair{ui_.ParameterTabRow, ParameterTabRowHeight},
                                         std::pair{ui_.OscillatorTabRow, OscillatorTabRowHeight}}) {
        AddTabBody(client_, row, row->geometry(), units.Y(rowHeight));
    }
    // The tab images grow with a font larger than the usual 9 points (12 pixels).
    const int pixels = QFontInfo(client_->font()).pixelSize();
    // A 16 pixel font gives 16*16/12 = 21 for the oscillator images and 32 for the parameter
    // images. Below 12 pixels, std::max keeps the images at their usual size.
    const auto scaled = [pixels](int side) { return std::max(side, side * pixels / 12); };
    OscillatorTabs()->setIconSize(QSize(scaled(16), scaled(16)));
    ParameterTabBar()->setIconSize(QSize(scaled(24), scaled(24)));

    const QPoint pageCorner = ui_.PageFrame->pos();
    // The envelope page is handed the oscillator table of *sound_. Loading and resetting fill that
    // same object in place, so the page keeps seeing the current sound.
    envelopePage_ = new CEnvelopePage(settings_, sound_->Oscillators, client_);
    waveformPage_ = new CWaveformPage(settings_, player_, client_);
    // Both pages sit at the page frame's corner, one over the other. SetupParameterTabs decides
    // which one is visible.
    envelopePage_->move(pageCorner);
    waveformPage_->move(pageCorner);
    // Right clicks and the Insert and Delete keys of the oscillator tab row.
    OscillatorTabs()->installEventFilter(this);

    // Files dropped on the window open wherever they land, so the text boxes do not take
    // drops (they would paste the file's name).
    setAcceptDrops(true);
    // This runs after the pages exist, so their text boxes lose drops too.
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        box->setAcceptDrops(false);
    }
    for (QPlainTextEdit* box : findChildren<QPlainTextEdit*>()) {
        box->setAcceptDrops(false);
        // A plain text box also takes drops on its viewport, so that is switched off separately.
        box->viewport()->setAcceptDrops(false);
    }
}

void CMainDialog::ConnectSignals() {
    // The player reports from its own thread; the report is shown on this one.
    player_.SetDeviceFailureHandler([this](const std::string& device, const std::string& reason) {
        const QString deviceName = QString::fromLocal8Bit(device.c_str());
        const QString why = QString::fromLocal8Bit(reason.c_str());
        QMetaObject::invokeMethod(
            this, [this, deviceName, why] { ShowNoSoundDevice(deviceName, why); },
            Qt::QueuedConnection);
    });
    // A recovered device clears the sound notice, again on this window's thread.
    player_.SetDeviceRecoveryHandler([this] {
        QMetaObject::invokeMethod(
            this, [this] { ShowSoundNotice({}); }, Qt::QueuedConnection);
    });
    connect(OscillatorTabs(), &QTabBar::currentChanged, this, &CMainDialog::OnOscillatorTabChosen);
    connect(ParameterTabBar(), &QTabBar::currentChanged, this, &CMainDialog::OnParameterTabChosen);
    // Each lambda captures its own copy of the state value, because the loop's bindings end with
    // the loop.
    for (const auto& [button, state] :
         {std::pair{ui_.StateOn, std::int32_t{On}}, std::pair{ui_.StateOff, std::int32_t{Off}},
          std::pair{ui_.StateInaudible, std::int32_t{Inaudible}}}) {
        connect(button, &QPushButton::clicked, this, [this, s = state] { OnEnabledButton(s); });
    }
    for (const auto& [button, filter] :
         {std::pair{ui_.RoleOscillator, 0}, std::pair{ui_.RoleFilter, 1}}) {
        connect(button, &QPushButton::clicked, this, [this, f = filter] { OnRoleButton(f); });
    }
    connect(ui_.Solo, &QPushButton::clicked, this, &CMainDialog::OnSolo);
    connect(ui_.Play, &QPushButton::clicked, this, &CMainDialog::Play);
    connect(ui_.TempoLoop, &QPushButton::clicked, this, &CMainDialog::TempoChanged);
    // Edits of the tempo box and clicks on the loop button both run TempoChanged.
    connect(ui_.TempoBox, &QLineEdit::textChanged, this, &CMainDialog::TempoChanged);
    connect(ui_.WriteWav, &QPushButton::clicked, this, &CMainDialog::WriteWavFile);
    connect(&tempoClock_, &TempoClock::Tick, this, &CMainDialog::OnTempoTick);
    connect(banner_, &CBannerFlash::FSCommand, this, &CMainDialog::OnBannerCommand);
    banner_->SetPageOpener([this](const QString& address) { OpenWebPage(address); });
    // Each menu action carries its command number in its data, and the accelerators below run the
    // same ExecuteCommand.
    connect(menuBar_, &QMenuBar::triggered, this,
            [this](QAction* action) { ExecuteCommand(action->data().toInt()); });
    // The recent sounds are listed anew each time the bar's first menu opens.
    connect(menuBar_->actions().front()->menu(), &QMenu::aboutToShow, this,
            &CMainDialog::RebuildRecentSounds);
    // A drag from the render view takes the file that WriteDragFile writes at that moment.
    renderView_->SetDragSource([this] { return WriteDragFile(); });
    for (const auto& [action, id] : accelerators_) {
        connect(action, &QAction::triggered, this, [this, c = id] { ExecuteCommand(c); });
    }
}

QTabBar* CMainDialog::OscillatorTabs() const {
    return ui_.OscillatorTabRow;
}

QTabBar* CMainDialog::ParameterTabBar() const {
    return ui_.ParameterTabRow;
}

QString CMainDialog::Caption(bool withBuild) const {
    return ProductTitle(versionText_, buildText_, withBuild);
}

std::string CMainDialog::SoundFolder() const {
    QString path = documentPath_;
    // A saved sound gives its own folder. In plug-in mode an unsaved sound falls back to Tuareg's
    // path. Otherwise the result is an empty string.
    if (path.isEmpty() && pluginMode_) {
        path = pluginSoundPath_; // a new sound in plug-in mode still has the file Tuareg named
    }
    if (path.isEmpty()) {
        return {};
    }
    return LocalPath(QFileInfo(path).absolutePath());
}

void CMainDialog::UpdateTitle() {
    setWindowTitle(WindowTitle(Caption(false), modified_, documentPath_));
}

void CMainDialog::RunCommandLine(const StartupCommand& command) {
    switch (command.Form) {
    case StartupCommand::Kind::None:
        break;
    case StartupCommand::Kind::OpenFile:
        OpenSoundFile(command.FilePath);
        break;
    case StartupCommand::Kind::Plugin:
        pluginMode_ = true;
        pluginWavPath_ = command.PluginWavPath;
        pluginSoundPath_ = command.PluginSoundPath;
        // A file Tuareg names that holds no sound yet starts a new one.
        if (!IsSoundFile(LocalPath(pluginSoundPath_))) {
            ResetToNewSound();
        } else {
            OpenSoundFile(pluginSoundPath_);
        }
        ui_.WriteWav->setText(QStringLiteral("Save WAV and Return"));
        break;
    }
}

// Start-up registers with Tuareg once it is installed, and greets the user when it has just
// done so; every other outcome stays silent.
void CMainDialog::StartupTuaregRegistration() {
    RegisterTuaregPluginAtStartup(this, Caption(false), DefaultTuaregPaths());
}

void CMainDialog::OnRegisterTuaregPlugin() {
    RegisterTuaregPluginFromMenu(this, Caption(false), DefaultTuaregPaths(),
                                 [this](const QString& address) { OpenWebPage(address); });
}

// The last step of start-up: news when it is due, asked for unless news is automatic.
void CMainDialog::StartupNewsCheck() {
    CheckNewsSchedule(
        settings_, QDateTime::currentSecsSinceEpoch(),
        [this] {
            QMessageBox box(QMessageBox::Question, Caption(true), QString::fromLatin1(NewsQuestion),
                            QMessageBox::Yes | QMessageBox::No, this);
            return box.exec() == QMessageBox::Yes;
        },
        [this] { OnGetNewsNow(); });
}

void CMainDialog::OnGetNewsNow() {
    GetNewsNow(*banner_, settings_);
}

void CMainDialog::OnNewsSettings() {
    EditNewsSettings(settings_, this);
}

// Every movie the banner plays may send commands; only "Set<Key>" does anything.
void CMainDialog::OnBannerCommand(const QString& command, const QString& arguments) {
    HandleBannerCommand(settings_, command.toStdString(), arguments.toStdString());
}

int CMainDialog::SelectedOscillator() const {
    const int count = ClampCount(sound_->Count);
    // The "New" tab and any index past the table map to the last oscillator. With 3 oscillators,
    // index 3 gives 2. With none, or with index -1, the result is 0.
    return std::clamp(OscillatorTabs()->currentIndex(), 0, std::max(count - 1, 0));
}

void CMainDialog::SelectOscillatorTab(int index) {
    // With signals blocked, OnOscillatorTabChosen does not run. lastOscillatorTab_ is read back
    // from the row, so it holds what the row actually selected.
    const QSignalBlocker blocker(OscillatorTabs());
    OscillatorTabs()->setCurrentIndex(index);
    lastOscillatorTab_ = OscillatorTabs()->currentIndex();
}

void CMainDialog::RebuildOscillatorTabs() {
    QTabBar* row = OscillatorTabs();
    const QSignalBlocker blocker(row);
    const int selected = row->currentIndex();
    const int count = ClampCount(sound_->Count);
    // The row must end with count + 1 tabs. With 3 oscillators it has tabs 0 to 2 for them and tab
    // 3 for "New". Surplus tabs go from the end. Missing ones are added as placeholders and filled
    // in by the loop below.
    while (row->count() > count + 1) {
        row->removeTab(row->count() - 1);
    }
    while (row->count() < count + 1) {
        const int tab = row->addTab(ResourceImage(QStringLiteral("osc-4")), QString());
        row->setTabData(tab, int{ImageNewTab});
    }
    // Each oscillator's tab shows the image number that OscillatorTabImage picks from its
    // settings, and stores that number as the tab's data.
    for (int i = 0; i < count; ++i) {
        const Oscillator& oscillator = sound_->Oscillators[i];
        const int image = OscillatorTabImage(oscillator);
        row->setTabText(i, OscillatorTabText(i, oscillator));
        row->setTabIcon(i, ResourceImage(QStringLiteral("osc-%1").arg(image)));
        row->setTabData(i, image);
        row->setTabEnabled(i, true);
    }
    row->setTabText(count, QStringLiteral("New"));
    row->setTabIcon(count, ResourceImage(QStringLiteral("osc-4")));
    row->setTabData(count, int{ImageNewTab});
    // The old selection comes back under the blocker, so rebuilding never looks like a user's
    // choice.
    row->setCurrentIndex(selected);
    LinkOscillators(sound_->Oscillators, sound_->Count);
}

void CMainDialog::SetupParameterTabs(int index) {
    const Oscillator& shown = sound_->Oscillators[std::clamp(index, 0, MaxOscillators - 1)];
    QTabBar* row = ParameterTabBar();
    // Oscillators and filters have different parameter tab sets. The row is refilled only when the
    // number of tabs differs, and a refill always goes back to the first tab.
    const bool filter = shown.Filter != 0;
    const QVector<ParameterTab> tabs = ParameterTabs(filter);
    if (row->count() != tabs.size()) {
        const QSignalBlocker blocker(row);
        while (row->count() > 0) {
            row->removeTab(0);
        }
        for (const ParameterTab& tab : tabs) {
            const int added =
                row->addTab(ResourceImage(QStringLiteral("param-%1").arg(tab.Image)), tab.Text);
            row->setTabData(added, tab.Image);
        }
        row->setCurrentIndex(0);
    }
    // The tab set follows the clamped index passed in, but the page area follows the oscillator
    // the tab row has selected.
    const Oscillator& selected = sound_->Oscillators[SelectedOscillator()];
    const int tab = row->currentIndex();
    const PageArea area = PageAreaFor(tab, selected.Enabled);
    ui_.OffLabel->setVisible(area.OffLabel);
    // When PageAreaFor says to change nothing, only the "off" label is updated and both pages keep
    // their visibility.
    if (area.ChangeNothing) {
        return;
    }
    waveformPage_->setVisible(area.WaveformPage);
    envelopePage_->setVisible(area.EnvelopePage);
    // Only the two envelope tabs, frequency and amplitude, carry a corner icon.
    if (tab == 0 || tab == 1) {
        envelopePage_->SetCornerIcon(EnvelopeCornerIcon(tab, selected.Filter != 0));
    }
}

void CMainDialog::ShowOscillator(int index) {
    LinkOscillators(sound_->Oscillators, sound_->Count);
    SetupParameterTabs(index);
    Oscillator& oscillator = sound_->Oscillators[std::clamp(index, 0, MaxOscillators - 1)];
    const QHash<std::int32_t, QPushButton*> stateButtons = {
        {Off, ui_.StateOff}, {On, ui_.StateOn}, {Inaudible, ui_.StateInaudible}};
    // An Enabled value outside the three states leaves the buttons as they were.
    if (stateButtons.contains(oscillator.Enabled)) {
        stateButtons.value(oscillator.Enabled)->setChecked(true);
    }
    (oscillator.Filter != 0 ? ui_.RoleFilter : ui_.RoleOscillator)->setChecked(true);

    QComboBox* modulators = envelopePage_->ModulationList();
    {
        const QSignalBlocker blocker(modulators);
        // The list holds "-" and then one entry per oscillator, so an item's index is the
        // oscillator's number and 0 means none. With 3 oscillators the list is "-", "1", "2", "3".
        modulators->clear();
        modulators->addItem(QStringLiteral("-"));
        for (int i = 1; i <= ClampCount(sound_->Count); ++i) {
            modulators->addItem(QString::fromStdString(FormatInt(i)));
        }
    }

    Oscillator& o = oscillator;
    switch (ParameterTabBar()->currentIndex()) {
    case 0:
        // Tab 0 binds the frequency envelope. Start and end values accept notes only for an
        // oscillator, not for a filter, and the comment box shows the oscillator's comment.
        envelopePage_->StartValueEdit()->NoteCapable = o.Filter == 0;
        envelopePage_->EndValueEdit()->NoteCapable = o.Filter == 0;
        envelopePage_->BindEnvelope(FrequencyEnvelope(o, valueRanges_[0]));
        {
            QPlainTextEdit* comment = envelopePage_->CommentBox();
            const QSignalBlocker blocker(comment);
            // The comment is stored as UTF-8 and is loaded without signals, so filling the box is
            // not taken as an edit.
            const std::string_view text = GetText(o.Comment);
            comment->setPlainText(
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            comment->show();
        }
        break;
    case 1:
        envelopePage_->StartValueEdit()->NoteCapable = false;
        envelopePage_->EndValueEdit()->NoteCapable = false;
        envelopePage_->BindEnvelope(AmplitudeEnvelope(o, valueRanges_[1]));
        envelopePage_->CommentBox()->hide();
        break;
    case 2:
        // Tab 2 binds the waveform page instead of the envelope page.
        waveformPage_->BindWaveform(o);
        break;
    default:
        break;
    }
}

void CMainDialog::OnOscillatorTabChosen(int index) {
    if (index < 0) {
        return;
    }
    // A click on the "New" tab adds an oscillator. When the table is full, the previous tab is
    // selected again without running this handler a second time, and the user is told.
    if (index >= sound_->Count) {
        if (!CanGrow(*sound_)) {
            SelectOscillatorTab(lastOscillatorTab_);
            TellTableIsFull();
            return;
        }
        // The new oscillator is always appended at the end of the table, whichever index at or
        // past Count was chosen.
        index = sound_->Count;
        NewOscillator(sound_->Oscillators[index]);
        sound_->Count += 1;
    }
    lastOscillatorTab_ = index;
    // Because Count has already grown, SelectedOscillator now finds the clicked tab inside the
    // table. Rebuilding then adds a fresh "New" tab after the new oscillator.
    ShowOscillator(index);
    RebuildOscillatorTabs();
    CommitChanges();
}

void CMainDialog::OnParameterTabChosen() {
    ShowOscillator(SelectedOscillator());
}

void CMainDialog::OnEnabledButton(std::int32_t state) {
    const int selected = SelectedOscillator();
    // Every button handler follows the same order: change the sound, refill the controls, refresh
    // the tab images, then commit.
    sound_->Oscillators[selected].Enabled = state;
    ShowOscillator(selected);
    RebuildOscillatorTabs();
    CommitChanges();
}

void CMainDialog::OnRoleButton(std::int32_t filter) {
    const int selected = SelectedOscillator();
    sound_->Oscillators[selected].Filter = filter;
    ShowOscillator(selected);
    RebuildOscillatorTabs();
    CommitChanges();
}

void CMainDialog::OnSolo(bool on) {
    SetSolo(*sound_, SelectedOscillator(), on);
    RebuildOscillatorTabs();
    CommitChanges();
}

void CMainDialog::OpenSoundFile(const QString& path) {
    if (!pluginMode_) { // Tuareg's working file is no sound of the user's
        NoteRecentSound(path);
    }
    // The sound is loaded into the existing object, so the pages' bindings stay valid. The path
    // and the history change only after the load.
    LoadSound(LocalPath(path), *sound_);
    CheckSampleFrequencyMenu();
    documentPath_ = path;
    ClearHistory();
    modified_ = false;
    UpdateTitle();
    RebuildOscillatorTabs();
    SelectOscillatorTab(0);
    valueRanges_[0] = 0.0;
    valueRanges_[1] = 0.0;
    // The curve display's time range becomes the longest end time of any oscillator. End times of
    // 0.5 and 1.2 give 1.2, and a sound with no oscillators gives 0.0.
    double longestEndT = 0.0;
    for (int i = 0; i < ClampCount(sound_->Count); ++i) {
        longestEndT = std::max(longestEndT, sound_->Oscillators[i].EndT);
    }
    envelopePage_->CurveDisplay()->TimeRange = longestEndT;
    ShowOscillator(0);
    SoundChanged();
}

void CMainDialog::ResetToNewSound() {
    NewSound(*sound_);
    CheckSampleFrequencyMenu();
    RebuildOscillatorTabs();
    SelectOscillatorTab(0);
    ShowOscillator(0);
    ClearHistory();
    SoundChanged();
    // modified_ is cleared after SoundChanged runs, so the title shows the new sound as
    // unmodified.
    modified_ = false;
    // In a session the sound always lives in the session's file.
    documentPath_ = sessionSoundPath_;
    UpdateTitle();
}

} // namespace kettrik
