// The main window as a user meets it: clicks on tabs and buttons, real sound files, real
// WAV files rendered to disk.
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/main_dialog.h"
#include "app/render_view.h"
#include "app/tempo_loop.h"
#include "editors/curve_display.h"
#include "editors/envelope_page.h"
#include "editors/frequency_edit.h"
#include "editors/waveform_page.h"
#include "engine/temp_wav_file.h"
#include "gui/gui_test_support.h"
#include "gui/window_fixture.h"
#include "model/sound_file.h"
#include "platform/audio_player.h"
#include "platform/settings_store.h"
#include "resources/resource_ids.h"
#include "resources/resource_loader.h"

using namespace kettrik;

using test::OpenCommand;
using test::Window;
using test::WriteSound;

// Qt Test runs each private slot as a test, in declaration order.
// largeFontsScaleTheWholeWindow_data supplies the rows for the test of the same name.
class MainDialogTest : public QObject {
    Q_OBJECT
private slots:
    void startUpShowsOneOscillatorAndTheFrequencyPage();
    void choosingNewAddsAnOffOscillator();
    void filterButtonSwitchesTabsAndNotes();
    void parameterTabFollowsTheRoleBetweenOscillators();
    void tabImagesFollowStateAndRole();
    void soloCrossesOutTheOthers();
    void pageAreaFollowsTabAndState();
    void modulationListAndCommentBox();
    void fullTableRefusesNew();
    void openingAMissingFileGivesOneOffOscillator();
    void openingAFileSetsTheTimeRange();
    void commandLineForms();
    void liveOptionsComeBeforeTheSound();
    void quotedPathWithBlanksOpens();
    void pluginModeSavesBothFilesAndEnds();
    void pluginModeWithExistingSoundLoadsIt();
    void pluginModeThatCannotWriteStaysOpen();
    void writeWavWritesTheChosenFile();
    void writeWavThatCannotWriteSaysSo();
    void playRendersOnlyAfterAChange();
    void playWithoutATemporaryFilePlaysNothing();
    void aLongRenderIsStoppedByThePlayButtonOrEscape();
    void aSoundTooLongForThePlayerIsNamedInsteadOfRendered();
    void aFullDiskEndsTheRenderAtOnce();
    void aCancelledSaveWavAndReturnStaysOpenAndKeepsTheOldWav();
    void tempoLoopPeriod();
    void tempoLoopStartsOnlyForAUsableTempo();
    void normalizeDividesTheGeneratorsByThePeak();
    void sampleFrequencyChangeIsAnEdit();
    void largeFontsScaleTheWholeWindow_data();
    void largeFontsScaleTheWholeWindow();
    void screenshots();
};

void MainDialogTest::startUpShowsOneOscillatorAndTheFrequencyPage() {
    Window w;
    QCOMPARE(w.TabTexts(w.Oscillators()), (QStringList{"1", "New"}));
    // Tab images are integers kept as tab data. Here 0 marks the enabled generator and 4 the "New"
    // tab, which keeps 4 in every test.
    QCOMPARE(w.TabImages(w.Oscillators()), (QList<int>{0, 4}));
    QCOMPARE(w.TabTexts(w.Parameters()), (QStringList{"Frequency", "Amplitude", "Waveshape"}));
    QCOMPARE(w.TabImages(w.Parameters()), (QList<int>{0, 1, 2}));
    QCOMPARE(w.Parameters()->currentIndex(), 0);
    QVERIFY(w.Dialog->EnvelopePage()->isVisible());
    QVERIFY(!w.Dialog->WaveformPage()->isVisible());
    QVERIFY(!w.Controls().OffLabel->isVisible());
    QCOMPARE(w.Dialog->EnvelopePage()->CornerIcon(), ids::FrequencyIcon);
    // The title has no "*" before "untitled", which is how an unmodified sound is shown; compare
    // the "[*untitled]" after an edit.
    QCOMPARE(w.Dialog->windowTitle(), QStringLiteral("Kettrik Orvalene 5.01 [untitled]"));
    QCOMPARE(w.Controls().WriteWav->text(), QStringLiteral("Write WAV file..."));
    QVERIFY(w.Controls().StateOn->isChecked());
    QVERIFY(w.Controls().RoleOscillator->isChecked());
    QCOMPARE(w.Controls().TempoBox->text(), QStringLiteral("120"));
    QCOMPARE(w.Controls().StateInaudible->toolTip(),
             QStringLiteral("On, but does not generat sound (used for modulation)"));
    QCOMPARE(w.Dialog->CurrentSound().SampleFrequency, 22050);
    QVERIFY(!w.Dialog->Modified());
    // A fresh window has nothing rendered yet, so it needs a render even though nothing was
    // edited.
    QVERIFY(w.Dialog->NeedsRender());
}

void MainDialogTest::choosingNewAddsAnOffOscillator() {
    Window w;
    // Clicking the "New" tab appends an oscillator and selects it. The new oscillator starts Off,
    // which is image 5, so both pages hide and the Off label shows.
    w.ClickTab(w.Oscillators(), 1);
    QCOMPARE(w.TabTexts(w.Oscillators()), (QStringList{"1", "2", "New"}));
    QCOMPARE(w.TabImages(w.Oscillators()), (QList<int>{0, 5, 4}));
    QCOMPARE(w.Oscillators()->currentIndex(), 1);
    QCOMPARE(w.Dialog->CurrentSound().Count, 2);
    QVERIFY(w.Controls().StateOff->isChecked());
    QVERIFY(w.Controls().OffLabel->isVisible());
    QVERIFY(!w.Dialog->EnvelopePage()->isVisible());
    QVERIFY(!w.Dialog->WaveformPage()->isVisible());
    // Adding an oscillator counts as an edit, so the title gains its "*".
    QVERIFY(w.Dialog->Modified());
    QCOMPARE(w.Dialog->windowTitle(), QStringLiteral("Kettrik Orvalene 5.01 [*untitled]"));
}

void MainDialogTest::filterButtonSwitchesTabsAndNotes() {
    Window w;
    w.ClickTab(w.Oscillators(), 1);
    // Switched on first, because an Off oscillator hides the envelope page whose edits are being
    // checked.
    w.Click(w.Controls().StateOn); // ON
    QVERIFY(w.Dialog->EnvelopePage()->StartValueEdit()->NoteCapable);
    w.Click(w.Controls().RoleFilter);
    // The filter role prefixes the tab text with "F", and the parameter tabs become the filter's
    // two.
    QCOMPARE(w.TabTexts(w.Oscillators()), (QStringList{"1", "F2", "New"}));
    QCOMPARE(w.TabImages(w.Oscillators()), (QList<int>{0, 1, 4}));
    QCOMPARE(w.TabTexts(w.Parameters()), (QStringList{"Cutoff F", "Resonance "}));
    QCOMPARE(w.TabImages(w.Parameters()), (QList<int>{3, 4}));
    QCOMPARE(w.Parameters()->currentIndex(), 0);
    CEnvelopePage* page = w.Dialog->EnvelopePage();
    QVERIFY(!page->StartValueEdit()->NoteCapable);
    QVERIFY(!page->EndValueEdit()->NoteCapable);
    QCOMPARE(page->CornerIcon(), ids::CutoffIcon);
    w.ClickTab(w.Parameters(), 1);
    QCOMPARE(page->CornerIcon(), ids::ResonanceIcon);
    // The role is stored as Filter = 1 on the second oscillator, at index 1.
    QCOMPARE(w.Dialog->CurrentSound().Oscillators[1].Filter, 1);
}

void MainDialogTest::parameterTabFollowsTheRoleBetweenOscillators() {
    const QTemporaryDir folder;
    // Three enabled oscillators; only the third, index 2, is a filter.
    const QString path = WriteSound(folder, "three.ktu", 3, [](int i, Oscillator& o) {
        o.Enabled = On;
        o.Filter = i == 2 ? 1 : 0;
    });
    Window w(OpenCommand(path));
    // Tab 2 is Waveshape, which only a generator has.
    w.ClickTab(w.Parameters(), 2);
    QVERIFY(w.Dialog->WaveformPage()->isVisible());
    w.ClickTab(w.Oscillators(), 1);
    // Moving to another generator keeps the Waveshape tab.
    QCOMPARE(w.Parameters()->tabText(w.Parameters()->currentIndex()), QStringLiteral("Waveshape"));
    QVERIFY(w.Dialog->WaveformPage()->isVisible());
    w.ClickTab(w.Oscillators(), 2);
    // A filter has no Waveshape tab, so its first tab, Cutoff F, is shown instead.
    QCOMPARE(w.Parameters()->tabText(w.Parameters()->currentIndex()), QStringLiteral("Cutoff F"));
    w.ClickTab(w.Oscillators(), 0);
    // Back on a generator, the first tab is shown rather than the Waveshape chosen there earlier,
    // since the index left by the filter was 0.
    QCOMPARE(w.Parameters()->tabText(w.Parameters()->currentIndex()), QStringLiteral("Frequency"));
    QVERIFY(w.Dialog->EnvelopePage()->isVisible());
    QVERIFY(!w.Dialog->WaveformPage()->isVisible());
}

void MainDialogTest::tabImagesFollowStateAndRole() {
    using Button = QPushButton* Ui::MainWindow::*;
    constexpr Button On = &Ui::MainWindow::StateOn, Off = &Ui::MainWindow::StateOff,
                     Inaudible = &Ui::MainWindow::StateInaudible;
    constexpr Button Generator = &Ui::MainWindow::RoleOscillator,
                     Filter = &Ui::MainWindow::RoleFilter;
    // Expected text and image for each state and role. An enabled generator is 0 and an enabled
    // filter 1; inaudible ones are 2 and 3; Off is 5 in either role. A filter's tab text gains
    // "F".
    const struct {
        Button State;
        Button Role;
        const char* Text;
        int Image;
    } cases[] = {
        {On, Generator, "1", 0},      {On, Filter, "F1", 1},    {Inaudible, Generator, "1", 2},
        {Inaudible, Filter, "F1", 3}, {Off, Generator, "1", 5}, {Off, Filter, "F1", 5},
    };
    Window w;
    for (const auto& c : cases) {
        // All cases run on one window in turn, and the state is clicked before the role, so each
        // case starts from the one before it.
        w.Click(w.Controls().*c.State);
        w.Click(w.Controls().*c.Role);
        QCOMPARE(w.Oscillators()->tabText(0), QString::fromLatin1(c.Text));
        QCOMPARE(w.Oscillators()->tabData(0).toInt(), c.Image);
    }
}

void MainDialogTest::soloCrossesOutTheOthers() {
    const QTemporaryDir folder;
    const QString path =
        WriteSound(folder, "five.ktu", 5, [](int, Oscillator& o) { o.Enabled = On; });
    Window w(OpenCommand(path));
    w.ClickTab(w.Oscillators(), 2);
    // Solo on the third oscillator shows every other oscillator with image 5, as if Off. "New"
    // keeps 4, and a second click gives every image back.
    w.Click(w.Controls().Solo);
    QCOMPARE(w.TabImages(w.Oscillators()), (QList<int>{5, 5, 0, 5, 5, 4}));
    // Soloing counts as an edit.
    QVERIFY(w.Dialog->Modified());
    w.Click(w.Controls().Solo);
    QCOMPARE(w.TabImages(w.Oscillators()), (QList<int>{0, 0, 0, 0, 0, 4}));
}

void MainDialogTest::pageAreaFollowsTabAndState() {
    using Button = QPushButton* Ui::MainWindow::*;
    constexpr Button On = &Ui::MainWindow::StateOn, Off = &Ui::MainWindow::StateOff,
                     Inaudible = &Ui::MainWindow::StateInaudible;
    const struct {
        int Tab;
        Button State;
        bool Envelope, Waveform, OffLabel;
    } cases[] = {
        {0, Off, false, false, true},       {0, On, true, false, false},
        {1, Inaudible, true, false, false}, {1, Off, false, false, true},
        {2, Off, false, false, true},       {2, On, false, true, false},
        {2, Inaudible, false, true, false},
    };
    Window w;
    for (const auto& c : cases) {
        // The tab is picked before the state. Off hides both pages and shows the Off label; tabs 0
        // and 1 show the envelope page and tab 2 the waveform page.
        QPushButton* state = w.Controls().*c.State;
        w.ClickTab(w.Parameters(), c.Tab);
        w.Click(state);
        const QString where = QStringLiteral("tab %1, %2").arg(c.Tab).arg(state->text());
        QVERIFY2(w.Dialog->EnvelopePage()->isVisible() == c.Envelope, qPrintable(where));
        QVERIFY2(w.Dialog->WaveformPage()->isVisible() == c.Waveform, qPrintable(where));
        QVERIFY2(w.Controls().OffLabel->isVisible() == c.OffLabel, qPrintable(where));
    }
}

void MainDialogTest::modulationListAndCommentBox() {
    const QTemporaryDir folder;
    const QString path = WriteSound(folder, "three.ktu", 3, [](int i, Oscillator& o) {
        o.Enabled = On;
        // The third oscillator is frequency-modulated by oscillator 0; the others name
        // NoOscillator.
        o.FMModBy = i == 2 ? 0 : NoOscillator;
        SetText(o.Comment, i == 2 ? "third" : "");
    });
    Window w(OpenCommand(path));
    w.ClickTab(w.Oscillators(), 2);
    QComboBox* list = w.Dialog->EnvelopePage()->ModulationList();
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        entries << list->itemText(i);
    }
    // "-" means no modulator and the numbers are 1-based, so oscillator 0 is entry "1", at index
    // 1.
    QCOMPARE(entries, (QStringList{"-", "1", "2", "3"}));
    QCOMPARE(list->currentIndex(), 1);
    QPlainTextEdit* comment = w.Dialog->EnvelopePage()->CommentBox();
    QVERIFY(comment->isVisible());
    QCOMPARE(comment->toPlainText(), QStringLiteral("third"));
    // The comment box shows on the Frequency tab but not on Amplitude.
    w.ClickTab(w.Parameters(), 1);
    QVERIFY(!comment->isVisible());
    QVERIFY(!w.Dialog->Modified()); // looking is no edit
}

void MainDialogTest::fullTableRefusesNew() {
    const QTemporaryDir folder;
    // The table is filled to the limit of MaxOscillators, and the message checked below names 128.
    const QString path =
        WriteSound(folder, "full.ktu", MaxOscillators, [](int, Oscillator& o) { o.Enabled = On; });
    Window w(OpenCommand(path));
    // Every oscillator has its tab, plus one for "New".
    QCOMPARE(w.Oscillators()->count(), MaxOscillators + 1);
    // Tab 5 is selected so the check further down can show that a refusal leaves the selection
    // where it was.
    w.ClickTab(w.Oscillators(), 5);
    // "New", Insert and Paste all refuse a full table alike, and say why.
    const std::function<void()> ways[] = {
        [&] { w.Oscillators()->setCurrentIndex(MaxOscillators); }, // as a keyboard would
        [&] { w.Dialog->ExecuteCommand(command::InsertOscillator); },
        [&] {
            // The copy succeeds; the paste is what has to be refused.
            w.Dialog->ExecuteCommand(command::EditCopy);
            w.Dialog->ExecuteCommand(command::EditPaste);
        },
    };
    for (const auto& way : ways) {
        QString told;
        // The message box is modal, so way() blocks in its event loop; the zero-delay timer runs
        // inside that loop, reads the text and closes the box. If no box comes, QVERIFY only
        // leaves the lambda, and the empty text fails the check after way().
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            told = box->text();
            box->accept();
        });
        way();
        QVERIFY2(told.contains(QStringLiteral("128 oscillators")), qPrintable(told));
        QCOMPARE(w.Dialog->CurrentSound().Count, MaxOscillators);
        QCOMPARE(w.Oscillators()->count(), MaxOscillators + 1);
        QCOMPARE(w.Oscillators()->currentIndex(), 5);
        QVERIFY(!w.Dialog->Modified());
    }
}

void MainDialogTest::openingAMissingFileGivesOneOffOscillator() {
    Window w;
    // The window's own folder has no file of this name, so the open has to fail.
    const QString path = w.Folder.filePath(QStringLiteral("no such sound.ktu"));
    w.Dialog->OpenSoundFile(path);
    const Sound& sound = w.Dialog->CurrentSound();
    QCOMPARE(sound.Count, 1);
    // A file that cannot be read still leaves one Off oscillator at the default 22050 Hz. The
    // title carries the path with no "*".
    QCOMPARE(sound.Oscillators[0].Enabled, std::int32_t{Off});
    QCOMPARE(sound.SampleFrequency, 22050);
    QCOMPARE(w.Dialog->windowTitle(), QStringLiteral("Kettrik Orvalene 5.01 [") + path + "]");
    QCOMPARE(w.TabImages(w.Oscillators()), (QList<int>{5, 4}));
    QVERIFY(w.Controls().OffLabel->isVisible());
}

void MainDialogTest::openingAFileSetsTheTimeRange() {
    const QTemporaryDir folder;
    const QString path = WriteSound(folder, "long.ktu", 2, [](int i, Oscillator& o) {
        o.Enabled = On;
        // The second oscillator ends at 500 and the first at 100, so the longest is 500.
        o.EndT = i == 1 ? 500 : 100;
    });
    Window w(OpenCommand(path));
    // The time range follows the longest oscillator, though the one shown ends at 100.
    QCOMPARE(w.Dialog->EnvelopePage()->CurveDisplay()->TimeRange, 500.0);
    // Cleared by the opening, then fitted to the first oscillator's 2000 Hz when it is shown.
    QCOMPARE(w.Dialog->ValueRange(0), 1.1 * 2000.0);
    QCOMPARE(w.Oscillators()->currentIndex(), 0);
}

void MainDialogTest::commandLineForms() {
    using Kind = StartupCommand::Kind;
    // A quoted path loses its quotes, and unquoted pieces are joined with one blank. "-TU" or
    // "-tu" with two numbers, a WAV and a sound gives plugin mode. Too few arguments or a
    // non-number falls back to opening the whole line as one path. An unbalanced leading quote
    // drops the first and last characters, so "\"/tmp/half.ktu" becomes "/tmp/half.kt", and a lone
    // quote gives an empty path.
    const struct {
        QStringList Arguments;
        Kind Form;
        QString File, Wav, Sound;
    } cases[] = {
        {{}, Kind::None, {}, {}, {}},
        {{"\"/tmp/my sounds/kick.ktu\""}, Kind::OpenFile, "/tmp/my sounds/kick.ktu", {}, {}},
        {{"/tmp/my", "sounds/kick.ktu"}, Kind::OpenFile, "/tmp/my sounds/kick.ktu", {}, {}},
        {{"-TU", "3", "-7", "/tmp/out put.wav", "\"/tmp/in.ktu\""},
         Kind::Plugin,
         {},
         "/tmp/out put.wav",
         "/tmp/in.ktu"},
        {{"-tu", "1", "/tmp/in.ktu"}, Kind::OpenFile, "-tu 1 /tmp/in.ktu", {}, {}},
        {{"-tu", "x", "2", "/a.wav", "/b.ktu"}, Kind::OpenFile, "-tu x 2 /a.wav /b.ktu", {}, {}},
        {{"\"/tmp/half.ktu"}, Kind::OpenFile, "/tmp/half.kt", {}, {}},
        {{"\""}, Kind::OpenFile, "", {}, {}},
    };
    for (const auto& c : cases) {
        const StartupCommand command = ParseCommandLine(c.Arguments);
        // The arguments are joined with '|' only to name the failing case.
        const QString what = c.Arguments.join(QLatin1Char('|'));
        QVERIFY2(command.Form == c.Form, qPrintable(what));
        QCOMPARE(command.FilePath, c.File);
        QCOMPARE(command.PluginWavPath, c.Wav);
        QCOMPARE(command.PluginSoundPath, c.Sound);
    }
}

// The JACK options are taken only from the front; after them the rest is the command line as
// before, so a sound whose name starts with "--" still opens when it comes after them.
void MainDialogTest::liveOptionsComeBeforeTheSound() {
    struct Case {
        QStringList Arguments;
        QString Name;
        bool NoAutoconnect;
        QStringList Rest;
    };
    const std::vector<Case> cases = {
        {{"--jack-name", "pads", "kick.ktu"}, "pads", false, {"kick.ktu"}},
        {{"--jack-name=pads", "--no-autoconnect", "my", "kick.ktu"},
         "pads",
         true,
         {"my", "kick.ktu"}},
        {{"--no-autoconnect"}, "", true, {}},
        {{"kick.ktu", "--no-autoconnect"}, "", false, {"kick.ktu", "--no-autoconnect"}},
        {{"--jack-name"}, "", false, {"--jack-name"}}, // no name follows: a file of that name
        {{"-tu", "1", "2", "a.wav", "b.ktu"}, "", false, {"-tu", "1", "2", "a.wav", "b.ktu"}},
        {{}, "", false, {}},
    };
    for (const Case& c : cases) {
        QStringList rest = c.Arguments;
        // TakeLiveOptions removes what it takes from rest in place; the rest is checked
        // afterwards.
        const LiveOptions options = TakeLiveOptions(rest);
        const QString what = c.Arguments.join(QLatin1Char('|'));
        QVERIFY2(options.JackName == c.Name, qPrintable(what));
        QVERIFY2(options.NoAutoconnect == c.NoAutoconnect, qPrintable(what));
        QVERIFY2(rest == c.Rest, qPrintable(what));
    }
}

void MainDialogTest::quotedPathWithBlanksOpens() {
    const QTemporaryDir folder;
    // A folder name with a blank, so the path splits if it is not quoted.
    QDir(folder.path()).mkpath(QStringLiteral("my sounds"));
    const QString path = folder.filePath(QStringLiteral("my sounds/kick.ktu"));
    QVERIFY(QFile::copy(test::Examples + "/kick.ktu", path));
    // The whole path arrives as one quoted argument.
    Window w(ParseCommandLine({QLatin1Char('"') + path + QLatin1Char('"')}));
    QCOMPARE(w.Dialog->DocumentPath(), path);
    QVERIFY(w.Dialog->windowTitle().endsWith(path + "]"));
    auto expected = std::make_unique<Sound>();
    LoadSound(path.toStdString(), *expected);
    QCOMPARE(w.Dialog->CurrentSound().Count, expected->Count);
    QCOMPARE(w.Oscillators()->count(), expected->Count + 1);
}

void MainDialogTest::pluginModeSavesBothFilesAndEnds() {
    const QTemporaryDir folder;
    const QString wav = folder.filePath(QStringLiteral("from tuareg.wav"));
    const QString sound = folder.filePath(QStringLiteral("new sound.ktu"));
    // The sound file does not exist yet, so the window opens untitled in plugin mode.
    Window w(ParseCommandLine({"-TU", "1", "2", wav, sound}));
    QVERIFY(w.Dialog->PluginMode());
    QCOMPARE(w.Controls().WriteWav->text(), QStringLiteral("Save WAV and Return"));
    QCOMPARE(w.Dialog->windowTitle(), QStringLiteral("Kettrik Orvalene 5.01 [untitled]"));
    // In plugin mode the button writes both files and closes the window.
    w.Click(w.Controls().WriteWav);
    QVERIFY(w.WaitForRender());
    QVERIFY(!w.Dialog->isVisible());
    // The window closes as rejected even after a successful save.
    QCOMPARE(w.Dialog->result(), int{QDialog::Rejected});
    QVERIFY(IsSoundFile(sound.toStdString()));
    QFile written(wav);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // A WAV file starts with "RIFF", and a size above 44 means something was written past the bare
    // header.
    QCOMPARE(written.read(4), QByteArray("RIFF"));
    QVERIFY(written.size() > 44);
}

void MainDialogTest::pluginModeWithExistingSoundLoadsIt() {
    const QTemporaryDir folder;
    const QString sound = folder.filePath(QStringLiteral("snare.ktu"));
    QVERIFY(QFile::copy(test::Examples + "/snare.ktu", sound));
    const QString wav = folder.filePath(QStringLiteral("out.wav"));
    // The lowercase "-tu" also gives plugin mode, and an existing sound is loaded into the window.
    Window w(ParseCommandLine({"-tu", "0", "0", wav, sound}));
    QCOMPARE(w.Dialog->DocumentPath(), sound);
    // Closing by reject instead of the button must write no WAV.
    w.Dialog->reject(); // leaving another way writes no WAV
    QVERIFY(!QFile::exists(wav));
}

void MainDialogTest::pluginModeThatCannotWriteStaysOpen() {
    // Runs twice: first only the WAV path is unwritable, then only the sound path.
    for (const bool wavFails : {true, false}) {
        const QTemporaryDir folder;
        // A plain file stands where a folder is expected, so no path beneath it can be created.
        QFile blocker(folder.filePath(QStringLiteral("not a folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString unwritable = blocker.fileName() + "/out";
        const QString wav = wavFails ? unwritable : folder.filePath(QStringLiteral("out.wav"));
        const QString sound = wavFails ? folder.filePath(QStringLiteral("kept.ktu")) : unwritable;
        Window w(ParseCommandLine({"-tu", "1", "2", wav, sound}));
        w.Click(w.Controls().StateOn);
        // On, then Off, so the sound is modified and a lost save would matter.
        w.Click(w.Controls().StateOff); // an edit, so there is something to lose
        // The message box answer is arranged before the click, because the box comes up while the
        // click is handled.
        const auto answer = test::AnswerMessageBox(QMessageBox::Ok);
        w.Click(w.Controls().WriteWav);
        QVERIFY(w.WaitForRender());
        QTRY_VERIFY(answer->Shown);
        const QString caption = answer->Caption;
        const QString text = answer->Text;
        QVERIFY(w.Dialog->isVisible());
        QCOMPARE(caption, QStringLiteral("Kettrik Orvalene 5.01"));
        QVERIFY2(text.contains(unwritable), qPrintable(text));
        // What could be written was; the unsaved sound keeps its "*".
        if (wavFails) {
            QVERIFY(IsSoundFile(sound.toStdString()));
        } else {
            QVERIFY(QFile::exists(wav));
            QVERIFY(w.Dialog->Modified());
        }
    }
}

void MainDialogTest::writeWavWritesTheChosenFile() {
    Window w;
    const QString wav = w.Folder.filePath(QStringLiteral("written.wav"));
    // The zero-delay timer fires inside the file dialog's modal loop, which the click below
    // starts, and picks the file there.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        dialog->selectFile(wav);
        static_cast<QDialog*>(dialog)->accept();
    });
    w.Click(w.Controls().WriteWav);
    QVERIFY(w.WaitForRender());
    QFile written(wav);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.read(4), QByteArray("RIFF"));
    QVERIFY(w.Dialog->NeedsRender()); // the playback file is another matter
    QVERIFY(w.Dialog->isVisible());
}

void MainDialogTest::writeWavThatCannotWriteSaysSo() {
    Window w;
    QFile blocker(w.Folder.filePath(QStringLiteral("plain file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString wav = blocker.fileName() + "/out.wav";
    // The file dialog's answer is arranged in advance, as the message box answer is after it.
    test::ChooseFile(wav);
    const auto answer = test::AnswerMessageBox(QMessageBox::Ok);
    w.Click(w.Controls().WriteWav);
    QVERIFY(w.WaitForRender());
    QTRY_VERIFY(answer->Shown);
    QVERIFY2(answer->Text.contains(QStringLiteral("out.wav")), qPrintable(answer->Text));
}

void MainDialogTest::playRendersOnlyAfterAChange() {
    Window w(OpenCommand(test::Examples + "/kick.ktu"));
    // Even an unedited file renders on its first Play, since no playback file exists yet.
    w.Click(w.Controls().Play);
    QVERIFY(w.WaitForRender());
    const std::string first = w.Dialog->PlaybackFile();
    QVERIFY(!first.empty());
    QCOMPARE(w.Player.CurrentPath(), first);
    QVERIFY(QFileInfo(QString::fromStdString(first)).size() > 44);
    QVERIFY(!w.Dialog->NeedsRender());
    QVERIFY(!w.Dialog->Modified()); // playing is no edit
    const QImage& picture = w.Dialog->RenderArea()->Picture();
    // Counts non-white pixels in the render view: more than half the width, such as over 200 for
    // 400 columns, means a waveform was drawn.
    int drawn = 0;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            drawn += picture.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    QVERIFY(drawn > picture.width() / 2);

    // Stopped and played again without a change: the same file plays, and its unchanged time shows
    // that nothing was rendered.
    w.Player.Stop();
    const QDateTime writtenAt = QFileInfo(QString::fromStdString(first)).lastModified();
    w.Click(w.Controls().Play);
    QCOMPARE(w.Dialog->PlaybackFile(), first);
    QCOMPARE(w.Player.CurrentPath(), first); // asked again, same file
    QCOMPARE(QFileInfo(QString::fromStdString(first)).lastModified(), writtenAt);

    // The sound is changed directly, past the controls. The next Play finds the change, renders a
    // new file, deletes the old one, and the window then counts it as an edit.
    w.Dialog->CurrentSound().Oscillators[0].EndT += 50;
    w.Click(w.Controls().Play);
    QVERIFY(w.WaitForRender());
    const std::string second = w.Dialog->PlaybackFile();
    QVERIFY(second != first);
    QCOMPARE(w.Player.CurrentPath(), second);
    QVERIFY(!QFile::exists(QString::fromStdString(first)));
    QVERIFY(w.Dialog->Modified());
}

void MainDialogTest::playWithoutATemporaryFilePlaysNothing() {
    Window w;
    // Take the private temporary folder away: no playback file can be made.
    const QString folder = QString::fromStdString(PrivateTempFolder());
    // The private temporary folder is moved aside and a plain file put in its place, so no
    // playback file can be created there.
    const QString aside = folder + ".aside";
    QVERIFY(QDir().rename(folder, aside));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    w.Click(w.Controls().Play);
    QVERIFY(w.WaitForRender());
    // Results are read before the folder is restored, so the folder comes back even when a check
    // fails.
    const bool played = !w.Player.CurrentPath().empty();
    const bool stillNeedsRender = w.Dialog->NeedsRender();
    QVERIFY(blocker.remove());
    QVERIFY(QDir().rename(aside, folder));
    QVERIFY(!played);
    QVERIFY(stillNeedsRender);
    // With the folder back, the same Play renders and plays.
    w.Click(w.Controls().Play);
    QVERIFY(w.WaitForRender());
    QVERIFY(!w.Player.CurrentPath().empty());
}

// The temporary sound files in the window's private folder.
QStringList TemporaryFiles() {
    // Only files ending in .wav or .tmp are listed, and no folders.
    return QDir(QString::fromStdString(PrivateTempFolder()))
        .entryList({QStringLiteral("*.wav"), QStringLiteral("*.tmp")}, QDir::Files);
}

void MainDialogTest::aLongRenderIsStoppedByThePlayButtonOrEscape() {
    QTemporaryDir folder;
    // An hour of sound: minutes of rendering, though the player would take the file.
    const QString path = WriteSound(folder, "long.ktu", 1, [](int, Oscillator& o) {
        o.Enabled = On;
        o.EndT = 3'600'000;
    });
    struct Case {
        const char* Name;
        std::function<void(Window&)> Stop;
    };
    // The two ways a render can be stopped; each gets a fresh window.
    const Case cases[] = {
        {"the Play button", [](Window& w) { test::ClickThroughWindow(w.Controls().Play); }},
        {"Escape", [](Window& w) { QTest::keyClick(w.Dialog.get(), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        Window w(OpenCommand(path));
        const QString playText = w.Controls().Play->text();
        test::ClickThroughWindow(w.Controls().Play);
        // Rendering is already true right after the click, because the work happens on a worker
        // while the window keeps running.
        QVERIFY(w.Dialog->Rendering());
        // Column 0 is the first part the render draws, so any non-white pixel there shows that the
        // window is painting during the render.
        const auto drawn = [&w] {
            const QImage& picture = w.Dialog->RenderArea()->Picture();
            for (int y = 0; y < picture.height(); ++y) {
                if (picture.pixel(0, y) != qRgb(255, 255, 255)) {
                    return true;
                }
            }
            return false;
        };
        // The window goes on painting while the worker renders.
        QVERIFY2(QTest::qWaitFor(drawn, 5000), c.Name);
        // Kept now and checked only after the stop, so a failing check never leaves the hour-long
        // render running.
        const QString textWhileRendering = w.Controls().Play->text();
        test::SaveScreenshot(w.Dialog.get(), QStringLiteral("main_window_rendering"));
        // Anything but stopping waits: the "Off" button cannot be pressed meanwhile.
        test::ClickThroughWindow(w.Controls().StateOff);
        // Had the Off click gone through, Enabled would no longer be On.
        const bool editedWhileRendering = w.Dialog->CurrentSound().Oscillators[0].Enabled != On;
        c.Stop(w);
        // Bounded at 2000 ms, so stopping must be prompt.
        QVERIFY(w.WaitForRender(2000));
        QVERIFY2(textWhileRendering == QStringLiteral("Stop"), c.Name);
        QVERIFY2(!editedWhileRendering, c.Name);
        QCOMPARE(w.Controls().Play->text(), playText);
        QVERIFY(w.Dialog->isVisible());
        QVERIFY(w.Dialog->NeedsRender());
        QVERIFY(w.Dialog->PlaybackFile().empty());
        QVERIFY(w.Player.CurrentPath().empty());
        // A stopped render leaves neither a playback file nor temporary files behind.
        QCOMPARE(TemporaryFiles(), QStringList());
    }
}

// The rightmost column of the render view that the last render drew in, or -1.
int LastDrawnColumn(const QImage& picture) {
    // Scans columns from the right and returns the first with any non-white pixel. If a 500-wide
    // picture is drawn up to column 199, it returns 199.
    for (int x = picture.width() - 1; x >= 0; --x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (picture.pixel(x, y) != qRgb(255, 255, 255)) {
                return x;
            }
        }
    }
    return -1;
}

void MainDialogTest::aFullDiskEndsTheRenderAtOnce() {
    QTemporaryDir folder;
    // Five minutes of sound: a 13 MB WAV file, where the disk holds 1 MB.
    const QString path = WriteSound(folder, "long.ktu", 1, [](int, Oscillator& o) {
        o.Enabled = On;
        // 300 seconds of sound at the default 22050 Hz.
        o.EndT = 300'000;
        o.StartA = o.EndA = 0.5;
    });
    const QString temporary = QString::fromStdString(PrivateTempFolder());
    // A 1 MB tmpfs is mounted over the private temporary folder. Without root the mount fails and
    // the test is skipped.
    if (QProcess::execute(QStringLiteral("mount"),
                          {"-t", "tmpfs", "-o", "size=1m,mode=0700", "tmpfs", temporary}) != 0) {
        QSKIP("a small file system cannot be mounted here (needs root)");
    }
    Window w(OpenCommand(path));
    test::ClickThroughWindow(w.Controls().Play);
    QVERIFY(w.WaitForRender());
    // Everything is read before unmounting, so the folder is restored even when a check fails.
    const bool needsRender = w.Dialog->NeedsRender();
    const QStringList left = TemporaryFiles();
    const int lastColumn = LastDrawnColumn(w.Dialog->RenderArea()->Picture());
    const int width = w.Dialog->RenderArea()->Picture().width();
    QProcess::execute(QStringLiteral("umount"), {temporary});
    QVERIFY(needsRender);
    QVERIFY(w.Player.CurrentPath().empty());
    QCOMPARE(left, QStringList());
    // The waveform stops where the disk filled up, not at the end of the sound.
    QVERIFY2(lastColumn >= 0 && lastColumn < width / 2,
             qPrintable(QStringLiteral("drawn up to column %1 of %2").arg(lastColumn).arg(width)));
}

void MainDialogTest::aCancelledSaveWavAndReturnStaysOpenAndKeepsTheOldWav() {
    QTemporaryDir folder;
    const QString sound = WriteSound(folder, "long.ktu", 1, [](int, Oscillator& o) {
        o.Enabled = On;
        o.EndT = 3'600'000;
    });
    const QString wav = folder.filePath(QStringLiteral("from tuareg.wav"));
    {
        // The earlier take is written first, and the braces close the file before the window
        // starts.
        QFile old(wav);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the take before");
    }
    Window w(ParseCommandLine({"-tu", "0", "0", wav, sound}));
    // Escape arrives after 400 ms, while the hour-long render is still running.
    QTimer::singleShot(400, [&] { QTest::keyClick(w.Dialog.get(), Qt::Key_Escape); });
    // Cancelling is the user's choice, not a failure: no message may come up. Should one
    // come all the same, it is noted and closed, so the test ends.
    QString told;
    QTimer watchdog;
    watchdog.setInterval(3000);
    // While the render runs, every 3 seconds any message box is noted and closed, so a box cannot
    // hold the test forever.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = box->text();
            box->accept();
        }
    });
    watchdog.start();
    test::ClickThroughWindow(w.Controls().WriteWav);
    QVERIFY(w.WaitForRender());
    watchdog.stop();
    QCOMPARE(told, QString());
    QVERIFY(w.Dialog->isVisible());
    QFile kept(wav);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the take before"));
    QVERIFY(IsSoundFile(sound.toStdString())); // the sound was saved before the render
}

void MainDialogTest::aSoundTooLongForThePlayerIsNamedInsteadOfRendered() {
    QTemporaryDir folder;
    // Each case is refused before any render, with a message naming the cause: an end time of
    // 1e12, or a rate of 2147483647 Hz.
    const struct {
        const char* Name;
        double EndT;
        int SampleFrequency;
        const char* Says;
    } cases[] = {
        {"huge EndT", 1e12, 44100, "too long to play"},
        {"huge sample frequency", 1, 2147483647, "2147483647 Hz"},
    };
    for (const auto& c : cases) {
        const QString path = WriteSound(folder, "huge.ktu", 1, [&](int, Oscillator& o) {
            o.Enabled = On;
            o.EndT = c.EndT;
        });
        Window w(OpenCommand(path));
        // The rate is set after opening, so the file itself keeps the default.
        w.Dialog->SetSampleFrequency(c.SampleFrequency);
        QString told;
        // The same modal trick as above catches the message that Play raises.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            told = box->text();
            box->accept();
        });
        test::ClickThroughWindow(w.Controls().Play);
        QVERIFY2(told.contains(QLatin1String(c.Says)), qPrintable(c.Name + (": " + told)));
        QVERIFY(w.Dialog->NeedsRender());
        QVERIFY(w.Dialog->PlaybackFile().empty());
        QCOMPARE(TemporaryFiles(), QStringList());
    }
}

void MainDialogTest::tempoLoopPeriod() {
    // The tempo is in beats per minute, so a beat at 120 lasts 500 ms and every period found there
    // is a multiple of it. std::nullopt is expected for tempos at or below zero, NaN, 1e-9, and
    // for a length of 1e300.
    const struct {
        double Tempo, LongestEndT;
        std::optional<int> Period;
    } cases[] = {
        {120, 700, 1000},
        {120, 550, 500},
        {120, 0, 500},
        {120, 2000, 2000},
        {60, 1500, 2000},
        {0, 100, std::nullopt},
        {-5, 100, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), 100, std::nullopt},
        {1e-9, 100, std::nullopt},
        {1e12, 0, std::nullopt},
        {1e12, 100, 128},
        {120, std::numeric_limits<double>::infinity(), 500},
        {120, 1e300, std::nullopt},
    };
    for (const auto& c : cases) {
        // Comparing std::optional checks both that a value is present and the value itself.
        QCOMPARE(TempoLoopPeriod(c.Tempo, c.LongestEndT), c.Period);
    }
}

void MainDialogTest::tempoLoopStartsOnlyForAUsableTempo() {
    const QTemporaryDir folder;
    const QString path = WriteSound(folder, "long.ktu", 2, [](int i, Oscillator& o) {
        o.Enabled = i == 0 ? On : Off;
        // Only the enabled oscillator counts, so the period comes from 700 and not from 5000.
        o.EndT = i == 0 ? 700 : 5000; // an Off oscillator does not count
    });
    Window w(OpenCommand(path));
    auto* tempo = w.Controls().TempoBox;
    QVERIFY(!w.Dialog->TempoLoopRunning());
    w.Click(w.Controls().TempoLoop);
    QVERIFY(w.Dialog->TempoLoopRunning());
    QCOMPARE(w.Dialog->TempoLoopInterval(), 1000);
    // Each text is typed into a cleared box, and none of them leaves the loop running.
    for (const char* text : {"0", "abc", "-5", ""}) {
        tempo->clear();
        QTest::keyClicks(tempo, QString::fromLatin1(text));
        QVERIFY2(!w.Dialog->TempoLoopRunning(), text);
    }
    // The box is empty after the last case, so it reads "240". The period stays 1000, and the
    // click below then switches the loop off, as the check after it shows.
    QTest::keyClicks(tempo, QStringLiteral("240"));
    QCOMPARE(w.Dialog->TempoLoopInterval(), 1000);
    w.Click(w.Controls().TempoLoop);
    QVERIFY(!w.Dialog->TempoLoopRunning());
}

void MainDialogTest::normalizeDividesTheGeneratorsByThePeak() {
    const QTemporaryDir folder;
    // An enabled square at 1.7, an inaudible one at 0.5, and a filter that begins at 300, so the
    // peak comes from the first oscillator alone.
    const QString path = WriteSound(folder, "loud.ktu", 3, [](int i, Oscillator& o) {
        o.WaveForm = Square;
        o.StartF = o.EndF = 441;
        o.StartA = o.EndA = i == 0 ? 1.7 : 0.5;
        o.Enabled = i == 1 ? Inaudible : On;
        o.Filter = i == 2 ? 1 : 0;
        if (i == 2) { // a filter that starts after the sound, so the peak is the square's
            o.StartT = 300;
            o.EndT = 400;
        }
    });
    Window w(OpenCommand(path));
    w.Dialog->Normalize();
    QVERIFY(w.WaitForRender());
    const Sound& sound = w.Dialog->CurrentSound();
    // Only enabled generators are divided by the peak of 1.7; the inaudible oscillator and the
    // filter keep 0.5.
    QCOMPARE(sound.Oscillators[0].StartA, 1.7 / 1.7);
    QCOMPARE(sound.Oscillators[0].EndA, 1.7 / 1.7);
    QCOMPARE(sound.Oscillators[1].StartA, 0.5);
    QCOMPARE(sound.Oscillators[2].EndA, 0.5);
    QVERIFY(!w.Dialog->Modified()); // recorded by the next commit
    // The Frequency tab shows its value in note form; the Amplitude tab shows the normalized 1.
    QCOMPARE(w.Dialog->EnvelopePage()->StartValueEdit()->text(), QStringLiteral("A3+3.9"));
    w.ClickTab(w.Parameters(), 1);
    QCOMPARE(w.Dialog->EnvelopePage()->StartValueEdit()->text(), QStringLiteral("1"));
    // Committing records the normalization as an edit.
    w.Dialog->CommitChanges();
    QVERIFY(w.Dialog->Modified());
}

void MainDialogTest::sampleFrequencyChangeIsAnEdit() {
    Window w;
    // Setting the rate it already has, 22050, is no edit; 44100 is.
    w.Dialog->SetSampleFrequency(22050);
    QVERIFY(!w.Dialog->Modified());
    w.Dialog->SetSampleFrequency(44100);
    QVERIFY(w.Dialog->Modified());
    QCOMPARE(w.Dialog->CurrentSound().SampleFrequency, 44100);
    w.Click(w.Controls().Play);
    QVERIFY(w.WaitForRender());
    w.Player.Stop();
    // After a render, setting the same rate again keeps the playback file valid.
    w.Dialog->SetSampleFrequency(44100);
    QVERIFY(!w.Dialog->NeedsRender());
}

// The texts of `top`'s buttons and labels that do not fit their control, on either page.
static QStringList ClippedTexts(const QWidget* top) {
    QStringList clipped;
    for (const QWidget* control : top->findChildren<QWidget*>()) {
        // Only controls visible within the window and carrying ControlIdProperty are measured.
        if (!control->isVisibleTo(top) || !control->property(ControlIdProperty).isValid()) {
            continue;
        }
        QString text;
        int room = 0;
        const QFontMetrics metrics(control->font());
        if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            text = button->text();
            // 4 pixels of margin are kept for the button's frame.
            room = button->width() - 4; // the frame's least margins
        } else if (const auto* label = qobject_cast<const QLabel*>(control);
                   label != nullptr && !label->wordWrap()) {
            text = label->text();
            room = label->contentsRect().width();
        }
        // '&' marks a mnemonic and is not drawn, so it is removed before measuring.
        text.remove(QLatin1Char('&'));
        // A text 90 pixels wide in 86 pixels of room is listed as its name and text, then "(90 >
        // 86)".
        if (!text.isEmpty() && metrics.horizontalAdvance(text) > room) {
            clipped << QStringLiteral("%1 \"%2\" (%3 > %4)")
                           .arg(control->objectName(), text)
                           .arg(metrics.horizontalAdvance(text))
                           .arg(room);
        }
    }
    return clipped;
}

void MainDialogTest::largeFontsScaleTheWholeWindow_data() {
    QTest::addColumn<int>("points");
    for (const int points : {9, 12, 15, 20}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 pt").arg(points))) << points;
    }
}

// A desktop font of any size scales the whole window with it: the templates' dialog units,
// the pages and the curve display, with every text still whole.
void MainDialogTest::largeFontsScaleTheWholeWindow() {
    QFETCH(int, points);
    const QFont original = QApplication::font();
    // The scope guard restores the application font even when a check fails early.
    auto restore = qScopeGuard([original] { QApplication::setFont(original); });
    QFont font = original;
    font.setPointSize(points);
    QApplication::setFont(font);
    QSize sizeAt9;
    {
        // The window at 9 pt is the baseline. It is destroyed at the end of the block, after the
        // test's font is set again.
        QFont nine = original;
        nine.setPointSize(9);
        QApplication::setFont(nine);
        Window w;
        sizeAt9 = w.Dialog->size();
        QApplication::setFont(font);
    }
    Window w(test::OpenCommand(test::Examples + QStringLiteral("/kick.ktu")));
    const double growth = static_cast<double>(w.Dialog->width()) / sizeAt9.width();
    // The width must grow by at least 80% of the font's ratio: at 20 pt, more than 0.8 × 20 / 9 ≈
    // 1.78 times the width at 9 pt.
    QVERIFY2(growth > 0.8 * points / 9.0, qPrintable(QStringLiteral("%1 pt: %2 wide, %3 at 9 pt")
                                                         .arg(points)
                                                         .arg(w.Dialog->width())
                                                         .arg(sizeAt9.width())));
    // Tab 0 shows the envelope page and tab 2 the waveform page, so both are measured.
    for (const int tab : {0, 2}) {
        w.ClickTab(w.Parameters(), tab);
        const QStringList clipped = ClippedTexts(w.Dialog.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(", ")));
        test::SaveScreenshot(w.Dialog.get(),
                             QStringLiteral("main-%1pt-tab%2").arg(points).arg(tab));
    }
}

void MainDialogTest::screenshots() {
    Window w;
    test::SaveScreenshot(w.Dialog.get(), QStringLiteral("main-new-sound"));
    w.Click(w.Controls().RoleFilter);
    test::SaveScreenshot(w.Dialog.get(), QStringLiteral("main-filter"));
    w.ClickTab(w.Oscillators(), 1);
    test::SaveScreenshot(w.Dialog.get(), QStringLiteral("main-off-oscillator"));
    w.ClickTab(w.Oscillators(), 0);
    w.Click(w.Controls().RoleOscillator);
    w.ClickTab(w.Parameters(), 2);
    // Rendered before the last picture, so the render view shows a waveform.
    w.Click(w.Controls().Play);
    QVERIFY(w.WaitForRender());
    test::SaveScreenshot(w.Dialog.get(), QStringLiteral("main-waveshape"));
}

int main(int argc, char** argv) {
    // PrivateHome is created before the QApplication, as its header asks, so settings and
    // temporary files land in its own home.
    test::PrivateHome home;
    QApplication application(argc, argv);
    MainDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_dialog_test.moc"
