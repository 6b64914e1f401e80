// The program's one window: the oscillator tab row, the parameter tab row with its two pages,
// the state and role buttons, and Play, the tempo loop and WAV export below.
//
// The window owns the sound being edited. The oscillator being edited is always the one whose
// tab is selected; the pages edit its fields in place and end each gesture with
// CommitChanges, which finds what changed by comparing the table with a snapshot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/command_line.h"
#include "app/tempo_clock.h"
#include "editors/editor_host.h"
#include "engine/render_session.h"
#include "engine/temp_wav_file.h"
#include "engine/wav_writer.h"
#include "integration/render_job.h"
#include "model/oscillator_editing.h"
#include "model/snapshot.h"
#include "model/sound.h"
#include "model/undo_history.h"
#include "platform/drag_file.h"
#include "platform/sound_export.h"
#include "resources/main_window_controls.h"

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabBar;

class QTimer;

namespace kettrik {

class AudioPlayer;
class CBannerFlash;
class CEnvelopePage;
class CKettrikFileDialog;
class CWaveformPage;
class JackAudio;
class NsmClient;
class LiveRender;
class RenderView;
class SettingsStore;

class CMainDialog : public QDialog, public EditorHost {
    Q_OBJECT
public:
    // Builds the window and runs its start-up: a new sound, then the command line.
    CMainDialog(SettingsStore& settings, AudioPlayer& player, const StartupCommand& command,
                QWidget* parent = nullptr);
    // The same, playing live through a JACK client that outlives the window (null: ALSA only).
    // The client opens before start-up asks anything, so pads play while a question waits.
    // Under a session manager (session not null) the JACK client opens only when the manager
    // says where the sound lives, under the name it gives.
    CMainDialog(SettingsStore& settings, AudioPlayer& player, const StartupCommand& command,
                JackAudio* live, NsmClient* session = nullptr, QWidget* parent = nullptr);
    // The sound file of the session, once the manager has opened one.
    const QString& SessionSoundPath() const { return sessionSoundPath_; }
    ~CMainDialog() override;

    // Replacing the whole sound.
    void OpenSoundFile(const QString& path);
    void ResetToNewSound();

    // Showing the table.
    void ShowOscillator(int index);
    void RebuildOscillatorTabs();
    void SetupParameterTabs(int index);
    int SelectedOscillator() const;
    void UpdateTitle();
    // The caption of the title bar and the message boxes: this program's name and version,
    // and its build when asked.
    QString Caption(bool withBuild) const;

    // Recording an edit: sets NeedsRender and Modified when the sound changed.
    void CommitChanges() override;
    std::string SoundFolder() const override;

    // Editing the table; a position of nullopt means the selected oscillator. Insert and
    // paste tell the user when the table is full and change nothing.
    void OnInsertOscillator(const Oscillator* record = nullptr,
                            std::optional<int> position = std::nullopt);
    void OnDeleteOscillator(std::optional<int> position = std::nullopt);
    void Undo();
    void Redo();
    void Copy();
    void Cut();
    void Paste();

    // The file commands. Each returns true when it went through.
    bool QuerySaveChanges();
    void FileNew();
    void FileOpen();
    bool Save();
    bool SaveAs();
    bool DocumentIsTemplate() const;
    // File, Recent Sounds: opens the sound as Open does; one that is gone leaves the list.
    void OpenRecentSound(int index);
    void Exit();
    void ShowAbout();
    // Escape and the default close: end the window once the save question is settled.
    void reject() override;

    // The only way a web page is opened: the address gets the build and the user's
    // connection type as its query.
    void OpenWebPage(const QString& address);

    // Carries out a command of the menu bar, the accelerators or the tab context menu.
    void ExecuteCommand(int command);

    // Commands of the buttons.
    void Play();
    void TempoChanged();
    // The button "Write WAV file...", which reads "Save WAV and Return" in plug-in mode.
    void WriteWavFile();
    void Normalize();
    // The rendered sound as a file named after the sound, for a drag out of the window;
    // renders first when the sound changed. Empty when it could not be made.
    QString WriteDragFile();
    void SetSampleFrequency(int hertz);
    void CheckSampleFrequencyMenu();

    // The news and the Tuareg plug-in registration, for the menus.
    void OnGetNewsNow();
    void OnNewsSettings();
    void OnRegisterTuaregPlugin();

    // State, for the menus and for tests.
    Sound& CurrentSound() { return *sound_; }
    bool NeedsRender() const { return needsRender_; }
    bool Modified() const { return modified_; }
    const QString& DocumentPath() const { return documentPath_; }
    bool PluginMode() const { return pluginMode_; }
    const QString& PluginWavPath() const { return pluginWavPath_; }
    const QString& PluginSoundPath() const { return pluginSoundPath_; }
    const std::string& PlaybackFile() const { return tempWavFile_.Name(); }
    bool TempoLoopRunning() const { return tempoClock_.Running(); }
    int TempoLoopInterval() const { return tempoClock_.Period(); }
    // A render runs on the worker; the window waits for it in one clear state.
    bool Rendering() const { return render_ != nullptr; }
    double ValueRange(int parameterTab) const { return valueRanges_[parameterTab == 0 ? 0 : 1]; }

    bool HoldsClipboardOscillator() const { return clipboard_.Holds; }
    const UndoHistory& History() const { return history_; }

    const Ui::MainWindow& Controls() const { return ui_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    // The menu bar's action for a command, or null.
    QAction* MenuCommand(int command) const;
    QTabBar* OscillatorTabs() const;
    QTabBar* ParameterTabBar() const;
    CEnvelopePage* EnvelopePage() const { return envelopePage_; }
    CWaveformPage* WaveformPage() const { return waveformPage_; }
    RenderView* RenderArea() const { return renderView_; }
    // Tells the user, once per window, that Play cannot reach the sound device.
    void ShowNoSoundDevice(const QString& device, const QString& reason);
    // The notice in the render view and in every open file dialog; empty takes it away.
    void ShowSoundNotice(const QString& text);
    CBannerFlash* BannerFlash() const { return banner_; }

    QMenu* RecentSoundsMenu() const { return recentMenu_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildWindow();
    void BuildMenus();
    void ConnectSignals();
    void RunCommandLine(const StartupCommand& command);

    void OnOscillatorTabChosen(int index);
    void OnParameterTabChosen();
    void OnEnabledButton(std::int32_t state);
    void OnRoleButton(std::int32_t filter);
    void OnSolo(bool on);

    void ShowTabContextMenu(const QPoint& globalPosition);
    void OnOscillatorTabKey(int key);
    bool TellTableIsFull();

    void OnTempoTick();
    // Renders a copy of the sound on a worker into path in the format (no format: only the
    // peak is wanted, no file is written), then calls then with the result. Meanwhile the
    // window waits in one state (SetRendering) and Play, Escape or closing stop the render.
    // drawn: the waveform grows in the render view.
    void StartRender(const std::string& path, std::optional<ExportFormat> format, bool drawn,
                     std::function<void(const RenderResult&)> then);
    void SetRendering(bool on);
    void CancelRender();
    // The commands that touch neither the sound nor a file and start no render.
    static bool StaysDuringRender(int command);
    QList<QAction*> CommandActions() const;
    void SaveWavAndReturn();
    void SavedWavAndReturn(bool soundSaved, const std::string& soundError,
                           const RenderResult& outcome);
    void RenderThen(std::function<void()> ready);
    // Live playing over JACK: the window keeps a render of the sound at the server's rate
    // ready for MIDI hits, flashes the render view on each, plays Play and the tempo loop
    // through it, and falls back to the ALSA player while no server answers.
    void SetLiveOutput(JackAudio* jack);
    // The sound changed: Play renders again and the live render is brought up to date.
    void SoundChanged();
    void LiveSoundChanged();
    void PollLive();
    void PlayRendered();
    // The file dialog's preview of sound files through JACK while a server runs; the hits
    // play the previewed sound until the dialog closes, then the window's own again.
    void PreviewLive(CKettrikFileDialog& dialog);
    void EndPreviewLive();
    // The session manager's requests, and the unsaved state it is told of.
    void PollSession();
    bool LiveAllowed() const { return session_ == nullptr || !sessionSoundPath_.isEmpty(); }
    void RebuildRecentSounds();
    void NoteRecentSound(const QString& path);
    void OpenDroppedSound(const QString& path);
    void ExportWav();
    void ClearHistory();
    void ShowRestoredStep(const StepSelection& restored);
    void UpdateHistoryItems();
    void SelectOscillatorTab(int index);
    // Each failure is a path and why it could not be written.
    static QString WriteFailureLine(const QString& path, const std::string& reason);
    void ShowWriteFailure(const QStringList& failures, bool staysOpen);
    void OnBannerCommand(const QString& command, const QString& arguments);

    void StartupTuaregRegistration();
    void StartupNewsCheck();

    SettingsStore& settings_;
    AudioPlayer& player_;
    std::unique_ptr<Sound> sound_;
    std::unique_ptr<Snapshot> snapshot_;
    UndoHistory history_;
    OscillatorClipboard clipboard_;
    int lastOscillatorTab_ = 0; // where a refused "New" puts the selection back
    bool needsRender_ = false;
    bool modified_ = false;
    QString documentPath_;
    TempWavFile tempWavFile_;
    DragFile dragFile_;
    TempoClock tempoClock_;
    QPointer<RenderJob> render_;
    QList<QPointer<QWidget>> disabledForRender_;
    QList<QPointer<QAction>> disabledActions_;
    QPointer<QWidget> focusBeforeRender_;
    QString playText_;
    double valueRanges_[2] = {0.0, 0.0};
    JackAudio* jack_ = nullptr;
    LiveRender* liveRender_ = nullptr;
    QTimer* liveTimer_ = nullptr;
    std::uint32_t hitsSeen_ = 0;
    int reconnectTicks_ = 0;
    bool playWhenLiveReady_ = false;
    NsmClient* session_ = nullptr;
    QString sessionSoundPath_;
    bool reportedDirty_ = false;
    bool previewingLive_ = false;

    QString versionText_;
    QString buildText_;
    bool pluginMode_ = false;
    QString pluginWavPath_;
    QString pluginSoundPath_;

    QMenuBar* menuBar_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QStringList recentShown_; // the paths behind the Recent Sounds items, as last shown
    QVector<std::pair<QAction*, int>> accelerators_; // window-wide keys and their commands
    QWidget* client_ = nullptr; // the template's area; the menu bar goes above it
    Ui::MainWindow ui_;
    CEnvelopePage* envelopePage_ = nullptr;
    CWaveformPage* waveformPage_ = nullptr;
    RenderView* renderView_ = nullptr;
    CBannerFlash* banner_ = nullptr;
};

} // namespace kettrik
