// The window while a render runs on its worker: every command that would change the sound,
// open or save a file or start another render waits, the window keeps painting and answers
// Stop, and afterwards everything is as it was. Also the tempo loop's clock and its refusal,
// and an export into a pipe that nobody empties.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/tempo_clock.h"
#include "engine/render.h"
#include "engine/render_session.h"
#include "engine/temp_wav_file.h"
#include "gui/window_fixture.h"
#include "integration/render_job.h"
#include "resources/resource_ids.h"

using namespace kettrik;
using namespace kettrik::test;

namespace {

// An hour of sound: the render runs far longer than any test waits for it.
QString WriteLongSound(const QTemporaryDir& folder) {
    return WriteSound(folder, QStringLiteral("long.ktu"), 2, [](int i, Oscillator& o) {
        o.Enabled = On;
        o.EndT = i == 0 ? 3'600'000 : 100;
    });
}

// Every file in the sound's folder with its size and time, and the names in the program's
// private temporary folder (where the running render's file grows as it should).
QStringList FilesAndSizes(const QString& folder) {
    QStringList seen;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        seen << info.fileName() + ":" + QString::number(info.size()) + ":" +
                    QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    seen << QDir(QString::fromStdString(PrivateTempFolder())).entryList(QDir::Files);
    return seen;
}

// What the user has in the window: the sound to the byte, the undo history, the title.
struct WindowState {
    QByteArray Sound;
    std::size_t HistorySize;
    QString Title;
    bool operator==(const WindowState&) const = default;
};

WindowState StateOf(const Window& w) {
    const kettrik::Sound& sound = w.Dialog->CurrentSound();
    return {QByteArray(reinterpret_cast<const char*>(&sound), sizeof sound),
            w.Dialog->History().Size(), w.Title()};
}

// Notes and closes any box or dialog that comes up: none may while a render runs.
struct ModalWatch {
    ModalWatch() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown << modal->metaObject()->className();
                modal->close();
            }
        });
        timer.start();
    }
    QTimer timer;
    QStringList shown;
};

} // namespace

class RenderingTest : public QObject {
    Q_OBJECT
private slots:
    void everyCommandWaitsForTheRender_data();
    void everyCommandWaitsForTheRender();
    void theMenusShowTheirCommandsWaiting();
    void saveAndUndoDuringARenderOfASampleChangeNothing();
    void anUnplayableSoundStopsTheTempoLoopWithOneWord();
    void theTempoClockKeepsTime();
    void anExportIntoAPipeNobodyEmptiesStopsWithEscape();
    void theNoiseGeneratorMovesOnlyWithARenderThatCompletes();
};

void RenderingTest::everyCommandWaitsForTheRender_data() {
    QTest::addColumn<QKeySequence>("keys");
    for (const char* keys : {"Ctrl+N", "Ctrl+O", "Ctrl+S", "Ctrl+M", "Ctrl+X", "Ctrl+C", "Ctrl+V",
                             "Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "Ins", "Del"}) {
        QTest::newRow(keys) << QKeySequence(QString::fromLatin1(keys));
    }
}

// Each key of the window, pressed while Play renders: the sound, its history, its title and
// the files stay as they were, no box comes up, and the one render goes on until Stop.
void RenderingTest::everyCommandWaitsForTheRender() {
    QFETCH(QKeySequence, keys);
    const QTemporaryDir folder;
    const QString path = WriteLongSound(folder);
    Window w(OpenCommand(path));
    // An edit, so that New and Open would have a question to ask, and Undo something to undo.
    w.ClickTab(1);
    w.Click(w.Controls().StateOff);
    w.ClickTab(w.Oscillators(), 0);
    w.ClickTab(w.Oscillators(), 1);
    ClickThroughWindow(w.Oscillators()); // the tab row has the focus, as Ins and Del want
    w.Click(w.Controls().Play);
    QVERIFY(w.Dialog->Rendering());
    QTest::qWait(200); // the worker has made its files by now
    const QList<RenderJob*> jobs = w.Dialog->findChildren<RenderJob*>();
    QCOMPARE(jobs.size(), 1);
    const WindowState before = StateOf(w);
    const QStringList files = FilesAndSizes(folder.path());

    ModalWatch watch;
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.Dialog.get();
    QTest::keySequence(target, keys);
    QTest::qWait(100);

    QCOMPARE(watch.shown, QStringList());
    QVERIFY(StateOf(w) == before);
    QCOMPARE(FilesAndSizes(folder.path()), files);
    QVERIFY(w.Dialog->Rendering());
    QCOMPARE(w.Dialog->findChildren<RenderJob*>(), jobs); // no second render began
    QCOMPARE(w.Controls().Play->text(), QStringLiteral("Stop"));

    w.Click(w.Controls().Play);
    QVERIFY(w.WaitForRender(2000));
    QVERIFY(StateOf(w) == before);
    QCOMPARE(w.Controls().Play->text(), QStringLiteral("&Play"));
    // Everything answers again: the same key now acts (Undo, say, undoes).
    QVERIFY(w.Dialog->MenuCommand(command::EditUndo)->isEnabled());
    QVERIFY(w.Controls().StateOn->isEnabled());
}

// A person who opens a menu during a render sees what must wait greyed out, and what touches
// neither the sound nor a file (the web pages, the help, About) still there.
void RenderingTest::theMenusShowTheirCommandsWaiting() {
    const QTemporaryDir folder;
    Window w(OpenCommand(WriteLongSound(folder)));
    w.ClickTab(1);
    w.Click(w.Controls().StateOff); // something to undo; the hour-long oscillator stays on
    w.ClickTab(0);
    w.Click(w.Controls().Play);
    QVERIFY(w.Dialog->Rendering());
    QTest::qWait(300); // the waveform begins to grow
    const int waiting[] = {command::FileNew,
                           command::FileOpen,
                           command::FileSave,
                           command::FileSaveAs,
                           command::FileExit,
                           command::EditUndo,
                           command::EditCut,
                           command::EditCopy,
                           command::EditPaste,
                           command::Normalize,
                           command::InsertOscillator,
                           command::DeleteOscillator,
                           command::SampleFrequency44100,
                           command::RegisterTuaregPlugin};
    for (const int id : waiting) {
        QVERIFY2(!w.Dialog->MenuCommand(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    for (const int id : {command::About, command::Documentation, command::AuthorHomepage}) {
        QVERIFY2(w.Dialog->MenuCommand(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    QVERIFY(!w.Controls().StateOn->isEnabled());
    QVERIFY(!w.Oscillators()->isEnabled());
    QVERIFY(!w.Controls().WriteWav->isEnabled());
    QVERIFY(w.Controls().Play->isEnabled());
    QVERIFY(w.Controls().TempoLoop->isEnabled());
    SaveScreenshot(w.Dialog.get(), QStringLiteral("main_window_rendering"));
    QTest::keyClick(w.Dialog.get(), Qt::Key_Escape);
    QVERIFY(w.WaitForRender(2000));
    QVERIFY(w.Dialog->isVisible()); // Escape ended the render, not the window
    for (const int id : waiting) {
        QVERIFY2(id == command::EditPaste || w.Dialog->MenuCommand(id)->isEnabled(),
                 qPrintable(QString::number(id)));
    }
    QVERIFY(w.Controls().StateOn->isEnabled());
}

// The sequence that once freed a WAV source under the render: Save, a click on "ON", Undo and
// Play again while a sampled sound renders. Now they wait, and the second Play renders anew.
void RenderingTest::saveAndUndoDuringARenderOfASampleChangeNothing() {
    QTemporaryDir kit;
    QVERIFY(QDir(kit.path()).mkpath(QStringLiteral("samples")));
    QVERIFY(QFile::copy(Examples + "/samples/knock.wav", kit.filePath("samples/knock.wav")));
    const QString path = kit.filePath(QStringLiteral("knock.ktu"));
    auto sound = std::make_unique<Sound>();
    LoadSound((Examples + "/sample_knock.ktu").toStdString(), *sound);
    for (int i = 0; i < sound->Count; ++i) {
        sound->Oscillators[i].EndT = 3'600'000;
        sound->Oscillators[i].LoopWav = 1;
    }
    QVERIFY(SaveSound(path.toStdString(), *sound));
    Window w(OpenCommand(path));
    const WindowState before = StateOf(w);

    w.Click(w.Controls().Play);
    QVERIFY(w.Dialog->Rendering());
    QTest::qWait(200);
    QTest::keyClick(w.Dialog.get(), Qt::Key_S, Qt::ControlModifier);
    ClickThroughWindow(w.Controls().StateOn);
    QTest::keyClick(w.Dialog.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(StateOf(w) == before); // no phantom step, no "*"
    w.Click(w.Controls().Play);    // Stop
    QVERIFY(w.WaitForRender(2000));
    QVERIFY(w.Dialog->NeedsRender());
    QVERIFY(StateOf(w) == before);

    // The sound still renders from its file: a short version plays.
    for (int i = 0; i < w.Dialog->CurrentSound().Count; ++i) {
        w.Dialog->CurrentSound().Oscillators[i].EndT = 200;
    }
    w.Click(w.Controls().Play);
    QVERIFY(w.WaitForRender());
    QVERIFY(!w.Dialog->NeedsRender());
    QVERIFY(!w.Player.CurrentPath().empty());
}

// A sound the player refuses stops the loop at its first beat, with the refusal shown once,
// instead of bringing the box back at every beat.
void RenderingTest::anUnplayableSoundStopsTheTempoLoopWithOneWord() {
    const QTemporaryDir folder;
    const QString path = WriteSound(
        folder, QStringLiteral("fast.ktu"), 1,
        [](int, Oscillator& o) {
            o.Enabled = On;
            o.EndT = 100;
        },
        2'000'000);
    Window w(OpenCommand(path));
    int boxes = 0;
    QTimer answering;
    answering.setInterval(5);
    QObject::connect(&answering, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (!box->property("counted").toBool()) {
                box->setProperty("counted", true);
                ++boxes;
                QTimer::singleShot(0, box, &QMessageBox::accept);
            }
        }
    });
    answering.start();
    QLineEdit* tempo = w.Controls().TempoBox;
    tempo->selectAll();
    QTest::keyClicks(tempo, QStringLiteral("480")); // a beat every 125 ms
    w.Click(w.Controls().TempoLoop);
    QVERIFY(w.Dialog->TempoLoopRunning());
    QTRY_COMPARE(boxes, 1);
    QTest::qWait(800); // six more beats, had the loop gone on
    QCOMPARE(boxes, 1);
    QVERIFY(!w.Dialog->TempoLoopRunning());
    QVERIFY(!w.Controls().TempoLoop->isChecked());
    QVERIFY(w.Dialog->PlaybackFile().empty());
}

// Ticks come on the beat, scheduled from the loop's start, so timer latency never adds up.
void RenderingTest::theTempoClockKeepsTime() {
    TempoClock clock;
    std::vector<std::chrono::steady_clock::time_point> ticks;
    QObject::connect(&clock, &TempoClock::Tick,
                     [&ticks] { ticks.push_back(std::chrono::steady_clock::now()); });
    const auto start = std::chrono::steady_clock::now();
    clock.Start(500);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 9, 8000);
    clock.Stop();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        // Never early; late only by what the machine's load adds to one tick.
        QVERIFY2(ms(ticks[k] - start) >= 500.0 * static_cast<double>(k + 1) - 0.5,
                 qPrintable(QString::number(ms(ticks[k] - start))));
    }
    // Over eight periods, the loop keeps 500 ms a beat: lateness does not accumulate.
    const double period = ms(ticks[8] - ticks[0]) / 8.0;
    QVERIFY2(period > 498.0 && period < 502.0, qPrintable(QString::number(period)));
    QTest::qWait(700);
    QVERIFY(ticks.size() <= 10); // stopped means stopped
}

// A pipe whose reader stops reading: the window stays alive, and Escape gives up the export
// within a moment.
void RenderingTest::anExportIntoAPipeNobodyEmptiesStopsWithEscape() {
    const QTemporaryDir folder;
    Window w(OpenCommand(WriteLongSound(folder)));
    const QString pipe = folder.filePath(QStringLiteral("pipe.wav"));
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    // A reader that is there but never reads.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    ChooseFile(pipe);
    const auto replace = AnswerMessageBox(QMessageBox::Yes); // "replace it?" - the pipe exists
    w.Click(w.Controls().WriteWav);
    QTRY_VERIFY(replace->Shown);
    QVERIFY(w.Dialog->Rendering());
    QTest::qWait(500); // the pipe is full by now, and the write waits
    QVERIFY(w.Dialog->Rendering());
    ModalWatch watch;
    const auto stopped = std::chrono::steady_clock::now();
    QTest::keyClick(w.Dialog.get(), Qt::Key_Escape);
    QVERIFY(w.WaitForRender(2000));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    QVERIFY2(took < 0.5, qPrintable(QString::number(took)));
    QCOMPARE(watch.shown, QStringList()); // stopping is the user's choice, not a failure
    QVERIFY(w.Dialog->isVisible());
    ::close(reader);
}

// A render starts from the program's generator as it is then, and hands its end state back
// when it completes, as the renders on the window's thread always did; one that is stopped
// leaves the generator as if it had not run.
void RenderingTest::theNoiseGeneratorMovesOnlyWithARenderThatCompletes() {
    const QTemporaryDir folder;
    const auto noisy = [](double endT) {
        return [endT](int, Oscillator& o) {
            o.Enabled = On;
            o.EndT = endT;
            o.NoiseBW = 0.5;
            o.NoiseChangeRate = 10;
        };
    };
    const QString shortPath = WriteSound(folder, QStringLiteral("short.ktu"), 1, noisy(300));
    const QString longPath = WriteSound(folder, QStringLiteral("long.ktu"), 1, noisy(3'600'000));
    constexpr std::uint32_t Start = 12345;

    // What the engine alone makes of it: the playback file's name takes one number first.
    auto sound = std::make_unique<Sound>();
    LoadSound(shortPath.toStdString(), *sound);
    SetNoiseRandomState(Start);
    (void)NoiseRandomInt();
    NoiseGenerator expected{NoiseRandomState()};
    {
        DiscardSink discard;
        RenderSession session(*sound, {}, expected);
        QVERIFY(session.Run(discard).Written);
    }
    QVERIFY(expected.State != Start);

    {
        Window w(OpenCommand(shortPath));
        SetNoiseRandomState(Start);
        w.Click(w.Controls().Play);
        QVERIFY(w.WaitForRender());
        QCOMPARE(NoiseRandomState(), expected.State);
    } // its playback file goes, so the next window's name is drawn once again

    Window stopped(OpenCommand(longPath));
    SetNoiseRandomState(Start);
    stopped.Click(stopped.Controls().Play);
    QTest::qWait(200);
    stopped.Click(stopped.Controls().Play);
    QVERIFY(stopped.WaitForRender(2000));
    const std::uint32_t left = NoiseRandomState();
    QVERIFY(stopped.Dialog->NeedsRender());
    SetNoiseRandomState(Start);
    (void)NoiseRandomInt(); // the name of the file that was not kept
    QCOMPARE(left, NoiseRandomState());
}

int main(int argc, char** argv) {
    PrivateHome home;
    QApplication application(argc, argv);
    RenderingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "rendering_test.moc"
