// Sounds going in and out of the window as a user moves them: files dropped from a file
// manager, the rendered sound dragged out, the recent sounds of the File menu shared by two
// windows, and "Write WAV file..." in its further formats.
#include <cstring>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/render_view.h"
#include "editors/envelope_page.h"
#include "editors/wave_preview.h"
#include "editors/waveform_page.h"
#include "engine/wav_writer.h"
#include "gui/gui_test_support.h"
#include "gui/window_fixture.h"
#include "platform/shell_tools.h"

using namespace kettrik;
using namespace kettrik::test;

namespace {

// The main window's controls that tests drop files on.
using ControlOf = QWidget* (*)(const Ui::MainWindow&);
QWidget* PlayButton(const Ui::MainWindow& ui) {
    return ui.Play;
}
QWidget* TempoBox(const Ui::MainWindow& ui) {
    return ui.TempoBox;
}
QWidget* WriteWavButton(const Ui::MainWindow& ui) {
    return ui.WriteWav;
}

QString OneOscillatorSound(const QTemporaryDir& folder, const QString& name, double endF) {
    return WriteSound(folder, name, 1, [endF](int, Oscillator& o) {
        o.Enabled = On;
        o.EndT = 100;
        o.StartA = 1.7; // clips in the integer formats
        o.EndF = endF;
    });
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts a drag on the render view as a person does (press, then move beyond the drag
// distance, through the window's hit test) and returns the files it offers; the drag is
// cancelled once seen, as when the user presses Escape.
QList<QUrl> DragFromRenderView(Window& w) {
    RenderView* view = w.Dialog->RenderArea();
    const QPoint start = view->rect().center();
    QWidget* target = WidgetUnder(view, start);
    if (target != view) {
        return {};
    }
    qDeleteAll(view->findChildren<QDrag*>());
    QList<QUrl> offered;
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, view, &offered] {
        auto* drag = view->findChild<QDrag*>();
        if (drag == nullptr || drag->mimeData() == nullptr) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        offered = drag->mimeData()->urls();
        QDrag::cancel();
    });
    timer->start();
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 0)),
                     QPointF(view->mapToGlobal(start + QPoint(40, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(view, &move);
    delete timer;
    // Without a desktop to drop on, the drag ends at once; what it offered stays readable.
    const QList<QDrag*> drags = view->findChildren<QDrag*>();
    if (offered.isEmpty() && !drags.isEmpty() && drags.back()->mimeData() != nullptr) {
        offered = drags.back()->mimeData()->urls();
    }
    qDeleteAll(drags); // deleteLater may still be pending when no drag started
    QTest::mouseRelease(view, Qt::LeftButton, {}, start);
    return offered;
}

// The Recent Sounds items as the user sees them when the File menu next opens.
QStringList RecentItems(CMainDialog& window) {
    QMenuBar* bar = window.MenuBar();
    QAction* title = bar->actions().front();
    ClickThroughWindow(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QStringList shown;
    if (QTest::qWaitFor([title] { return title->menu()->isVisible(); })) {
        for (QAction* item : window.RecentSoundsMenu()->actions()) {
            shown << item->text();
        }
        title->menu()->close();
    }
    return shown;
}

// The popup that opens for a menu-bar title, grabbed to a picture.
void ScreenshotMenu(Window& w, const QString& title, const QString& name) {
    QMenuBar* bar = w.Dialog->MenuBar();
    for (QAction* action : bar->actions()) {
        if (action->text() == title) {
            ClickThroughWindow(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
            QTRY_VERIFY(action->menu()->isVisible());
            SaveScreenshot(action->menu(), name);
            action->menu()->close();
        }
    }
}

} // namespace

class FileExchangeTest : public QObject {
    Q_OBJECT
private slots:
    void droppedSoundFilesOpenAsFileOpenDoes();
    void otherDropsAreRefused();
    void aWavFileDroppedOnTheWaveformPageIsTakenAsBrowseTakesIt();
    void dragOutOffersTheRenderedSoundUnderItsName();
    void recentSoundsAreSharedByTwoWindows();
    void writeWavFileOffersFurtherFormatsAndRemembersTheChoice();
    void aTypedExtensionDecidesTheFileType();
    void screenshots();
};

void FileExchangeTest::droppedSoundFilesOpenAsFileOpenDoes() {
    const QTemporaryDir folder;
    struct Case {
        const char* Name;
        ControlOf Control; // where it lands
        QMessageBox::StandardButton Answer;
        bool Opens;
    };
    const Case cases[] = {
        {"kick.ktu", PlayButton, QMessageBox::No, true},
        {"SNARE.KTP", TempoBox, QMessageBox::No, true}, // a text box does not paste its name
        {"hat.Ktu", WriteWavButton, QMessageBox::Cancel, false},
    };
    for (const Case& c : cases) {
        const QString path = OneOscillatorSound(folder, QString::fromLatin1(c.Name), 500);
        Window w;
        ClickThroughWindow(w.Oscillators(), Qt::LeftButton, {},
                           w.Oscillators()->tabRect(1).center()); // "New": a change to save
        QVERIFY(w.Dialog->Modified());
        const auto answer = AnswerMessageBox(c.Answer);
        QVERIFY2(DropFiles(c.Control(w.Controls()), Files({path})), c.Name);
        QTRY_VERIFY2(answer->Shown, c.Name);
        QVERIFY(answer->Text.startsWith(QStringLiteral("Save changes to")));
        if (c.Opens) {
            QTRY_COMPARE(w.Dialog->DocumentPath(), path);
            QCOMPARE(w.Dialog->CurrentSound().Oscillators[0].EndF, 500.0);
            QVERIFY(!w.Dialog->Modified());
        } else {
            QTest::qWait(50);
            QVERIFY(w.Dialog->DocumentPath().isEmpty());
            QCOMPARE(w.Dialog->CurrentSound().Count, 2);
        }
        QCOMPARE(w.Controls().TempoBox->text(), QStringLiteral("120"));
    }
}

void FileExchangeTest::otherDropsAreRefused() {
    const QTemporaryDir folder;
    const QString sound = OneOscillatorSound(folder, QStringLiteral("kick.ktu"), 500);
    const QString other = OneOscillatorSound(folder, QStringLiteral("snare.ktu"), 600);
    QFile text(folder.filePath(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder.ktu")));
    struct Case {
        const char* Why;
        QList<QUrl> Urls;
    };
    const Case cases[] = {
        {"not a sound", Files({folder.filePath(QStringLiteral("notes.txt"))})},
        {"two sounds at once", Files({sound, other})},
        {"a folder", Files({folder.filePath(QStringLiteral("folder.ktu"))})},
        {"not a local file", {QUrl(QStringLiteral("http://127.0.0.1:9/kick.ktu"))}},
        {"a WAV file away from the waveform page",
         Files({folder.filePath(QStringLiteral("kick.wav"))})},
    };
    Window w;
    for (const Case& c : cases) {
        for (const ControlOf control : {PlayButton, TempoBox}) {
            QVERIFY2(!DropFiles(control(w.Controls()), c.Urls), c.Why);
        }
    }
    QTest::qWait(50);
    QVERIFY(w.Dialog->DocumentPath().isEmpty());
}

void FileExchangeTest::aWavFileDroppedOnTheWaveformPageIsTakenAsBrowseTakesIt() {
    const QTemporaryDir folder;
    // 22050 frames at 44100 Hz, written by the program's own writer.
    auto source = std::make_unique<Sound>();
    NewSound(*source);
    source->SampleFrequency = 44100;
    source->Oscillators[0].Enabled = On;
    source->Oscillators[0].StartT = 0;
    source->Oscillators[0].EndT = 500;
    const QString wav = folder.filePath(QStringLiteral("Loop.WAV"));
    QVERIFY(RenderToWav(QFile::encodeName(wav).toStdString(), *source).Samples == 22050);

    Window w;
    Oscillator& o = w.Dialog->CurrentSound().Oscillators[0];
    o.Enabled = On;
    o.StartT = 100;
    w.Dialog->ShowOscillator(0);
    QTabBar* pages = w.Dialog->ParameterTabBar();
    ClickThroughWindow(pages, Qt::LeftButton, {}, pages->tabRect(2).center());
    CWaveformPage* page = w.Dialog->WaveformPage();
    QVERIFY(page->isVisible());
    // Not on the envelope page's place while it is hidden: on the waveform picture.
    const auto answer = AnswerMessageBox(QMessageBox::Yes);
    QVERIFY(DropFiles(page->Preview(), Files({wav})));
    QTRY_VERIFY(answer->Shown);
    QCOMPARE(answer->Text,
             QStringLiteral("Set this oscillator to the sampling frequency and length of the WAV "
                            "file?"));
    QCOMPARE(QString::fromLocal8Bit(GetText(o.WavFile)), wav);
    QCOMPARE(o.WaveForm, std::int32_t{WavFileWave});
    QCOMPARE(o.StartF, 44100.0);
    QCOMPARE(o.EndF, 44100.0);
    QCOMPARE(o.EndT, 600.0);
    QVERIFY(page->Controls().Browse->isVisible()); // the WAV controls show, as after Browse

    // On the envelope page a WAV file is refused, and a sound file still opens there.
    ClickThroughWindow(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
    QVERIFY(!DropFiles(w.Dialog->EnvelopePage(), Files({wav})));
}

void FileExchangeTest::dragOutOffersTheRenderedSoundUnderItsName() {
    const QTemporaryDir folder;
    const QString kick = OneOscillatorSound(folder, QStringLiteral("kick.ktu"), 500);
    Window w;
    // Before anything is rendered: the drag renders, named for the untitled sound.
    QVERIFY(w.Dialog->NeedsRender());
    const QList<QUrl> untitled = DragFromRenderView(w);
    QCOMPARE(untitled.size(), 1);
    QCOMPARE(QFileInfo(untitled.front().toLocalFile()).fileName(), QStringLiteral("untitled.wav"));
    QVERIFY(!w.Dialog->NeedsRender());

    w.Dialog->OpenSoundFile(kick);
    ClickThroughWindow(w.Controls().Play);
    QVERIFY(w.WaitForRender());
    const QByteArray played = Contents(QString::fromStdString(w.Dialog->PlaybackFile()));
    QVERIFY(played.size() > 44);
    const QList<QUrl> offered = DragFromRenderView(w);
    QCOMPARE(offered.size(), 1);
    const QString dragged = offered.front().toLocalFile();
    QCOMPARE(QFileInfo(dragged).fileName(), QStringLiteral("kick.wav"));
    QCOMPARE(Contents(dragged), played); // exactly what Play plays
    QCOMPARE(QFileInfo(dragged).dir().path(),
             QFileInfo(QString::fromStdString(w.Dialog->PlaybackFile()))
                 .dir()
                 .filePath(QStringLiteral("drag")));
    // The folder is the user's alone.
    QCOMPARE(QFileInfo(QFileInfo(dragged).path()).permissions() & 0x0077, QFile::Permissions());

    // An edit since the last render: the drag renders it first.
    w.Dialog->CurrentSound().Oscillators[0].EndF = 900;
    const QList<QUrl> edited = DragFromRenderView(w);
    QCOMPARE(edited.size(), 1);
    QVERIFY(Contents(edited.front().toLocalFile()) != played);
    QCOMPARE(Contents(edited.front().toLocalFile()),
             Contents(QString::fromStdString(w.Dialog->PlaybackFile())));

    // The file goes with the window.
    w.Dialog.reset();
    QVERIFY(!QFile::exists(dragged));
}

void FileExchangeTest::recentSoundsAreSharedByTwoWindows() {
    const QTemporaryDir folder;
    const QString kick = OneOscillatorSound(folder, QStringLiteral("kick.ktu"), 500);
    const QString snare = OneOscillatorSound(folder, QStringLiteral("snare & co.ktu"), 600);
    Window first;
    CMainDialog second(first.Settings, first.Player, {});
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));

    // Opened in the first window, saved in the second under a new name.
    QVERIFY(first.Activate());
    ChooseFile(kick);
    ChooseMenuItem(first.Dialog->MenuBar(), {"&File", "Open...\tCtrl+O"});
    QTRY_COMPARE(first.Dialog->DocumentPath(), kick);
    const QString saved = folder.filePath(QStringLiteral("saved.ktu"));
    QApplication::setActiveWindow(&second);
    QVERIFY(QTest::qWaitForWindowActive(&second));
    ChooseFile(saved);
    ChooseMenuItem(second.MenuBar(), {"&File", "S&ave as...\tCtrl+Shift+S"});
    QTRY_COMPARE(second.DocumentPath(), saved);
    ChooseFile(snare);
    ChooseMenuItem(second.MenuBar(), {"&File", "Open...\tCtrl+O"});
    QTRY_COMPARE(second.DocumentPath(), snare);

    // The first window's menu shows all three, newest first; "&" in a name stays a "&".
    QVERIFY(first.Activate());
    const auto item = [](int number, QString path) {
        return QStringLiteral("&%1 ").arg(number) + path.replace(QLatin1Char('&'), "&&");
    };
    QCOMPARE(RecentItems(*first.Dialog),
             (QStringList{item(1, snare), item(2, saved), item(3, kick)}));
    ChooseMenuItem(first.Dialog->MenuBar(), {"&File", "Recent Sounds", item(3, kick)});
    QTRY_COMPARE(first.Dialog->DocumentPath(), kick);
    QCOMPARE(RecentItems(*first.Dialog),
             (QStringList{item(1, kick), item(2, snare), item(3, saved)}));

    // A sound that is gone leaves the list with a word to the user, in both windows.
    QVERIFY(QFile::remove(saved));
    QVERIFY(first.Activate());
    const auto told = AnswerMessageBox(QMessageBox::Ok);
    ChooseMenuItem(first.Dialog->MenuBar(), {"&File", "Recent Sounds", item(3, saved)});
    QTRY_VERIFY(told->Shown);
    QVERIFY(told->Text.contains(saved));
    QVERIFY(told->Text.contains(QStringLiteral("no longer exists")));
    QCOMPARE(first.Dialog->DocumentPath(), kick);
    QApplication::setActiveWindow(&second);
    QVERIFY(QTest::qWaitForWindowActive(&second));
    QCOMPARE(RecentItems(second), (QStringList{item(1, kick), item(2, snare)}));
    ChooseMenuItem(second.MenuBar(), {"&File", "Recent Sounds", item(1, kick)});
    QTRY_COMPARE(second.DocumentPath(), kick);
}

void FileExchangeTest::writeWavFileOffersFurtherFormatsAndRemembersTheChoice() {
    if (!HaveTool("sndfile-info")) {
        QFAIL("sndfile-info is needed (scripts/setup.sh installs it)");
    }
    const QTemporaryDir folder;
    Window w(OpenCommand(OneOscillatorSound(folder, QStringLiteral("kick.ktu"), 500)));
    ClickThroughWindow(w.Controls().Play);
    QVERIFY(w.WaitForRender());
    const QByteArray played = Contents(QString::fromStdString(w.Dialog->PlaybackFile()));

    struct Case {
        int Steps; // presses of Down (Up when negative) in the file type list
        const char* Name;
        const char* Extension; // added to the name typed without one
        const char* Info;
        bool Classic;
    };
    const Case cases[] = {
        {0, "classic", "wav", "Bit Width     : 16", true},
        {4, "flac", "flac", "Format      : 0x00170003", false},       // FLAC, 24-bit
        {0, "remembered", "flac", "Format      : 0x00170003", false}, // the list starts on it
        {-2, "float", "wav", "WAVE_FORMAT_IEEE_FLOAT", false},
        {-1, "wav24", "wav", "Bit Width     : 24", false},
        {-1, "back", "wav", "Bit Width     : 16", true},
    };
    for (const Case& c : cases) {
        QVERIFY(w.Activate());
        WhenShown<QFileDialog>([&c, &folder](QFileDialog* dialog) {
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            types->setFocus();
            for (int i = 0; i < std::abs(c.Steps); ++i) {
                QTest::keyClick(types, c.Steps > 0 ? Qt::Key_Down : Qt::Key_Up);
            }
            dialog->selectFile(folder.filePath(QString::fromLatin1(c.Name)));
            static_cast<QDialog*>(dialog)->accept();
        });
        ClickThroughWindow(w.Controls().WriteWav);
        QVERIFY(w.WaitForRender());
        QStringList found;
        QTRY_VERIFY2(!(found = QDir(folder.path())
                                   .entryList({QString::fromLatin1(c.Name) + QStringLiteral(".*")}))
                          .isEmpty(),
                     c.Name);
        QCOMPARE(found.size(), 1);
        QCOMPARE(QFileInfo(found.front()).suffix().toLower(), QString::fromLatin1(c.Extension));
        const QString written = folder.filePath(found.front());
        const auto info = RunShell("sndfile-info " + Quoted(written.toStdString()));
        QVERIFY2(info.Output.find(c.Info) != std::string::npos, info.Output.c_str());
        QVERIFY2(info.Output.find("Frames      : 2205") != std::string::npos, c.Name);
        if (c.Classic) {
            QCOMPARE(Contents(written), played); // the classic writer, byte for byte
        }
    }
    QCOMPARE(w.Settings.GetString(settings::Export, settings::ExportFormat, ""),
             std::string("wav16"));
}

// A name typed with an extension that contradicts the chosen file type: the file is what its
// name says, at the chosen depth.
void FileExchangeTest::aTypedExtensionDecidesTheFileType() {
    const QTemporaryDir folder;
    Window w(OpenCommand(OneOscillatorSound(folder, QStringLiteral("kick.ktu"), 500)));
    const struct {
        int Steps; // presses of Down in the file type list, from the first type
        const char* Typed;
        const char* Info;
    } cases[] = {
        {0, "typed.flac", "Format      : 0x00170002"}, // 16-bit WAV chosen: 16-bit FLAC
        {4, "typed.wav", "Bit Width     : 24"},        // 24-bit FLAC chosen: 24-bit WAV
    };
    for (const auto& c : cases) {
        QVERIFY(w.Activate());
        WhenShown<QFileDialog>([&c, &folder](QFileDialog* dialog) {
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            types->setFocus();
            types->setCurrentIndex(0);
            for (int i = 0; i < c.Steps; ++i) {
                QTest::keyClick(types, Qt::Key_Down);
            }
            dialog->selectFile(folder.filePath(QString::fromLatin1(c.Typed)));
            static_cast<QDialog*>(dialog)->accept();
        });
        ClickThroughWindow(w.Controls().WriteWav);
        QVERIFY(w.WaitForRender());
        const QString written = folder.filePath(QString::fromLatin1(c.Typed));
        QTRY_VERIFY2(QFile::exists(written), c.Typed);
        const auto info = RunShell("sndfile-info " + Quoted(written.toStdString()));
        QVERIFY2(info.Output.find(c.Info) != std::string::npos, info.Output.c_str());
    }
}

void FileExchangeTest::screenshots() {
    const QTemporaryDir folder;
    Window w;
    for (const char* name : {"kick.ktu", "snare.ktu", "open hat.ktu"}) {
        w.Dialog->OpenSoundFile(OneOscillatorSound(folder, QString::fromLatin1(name), 500));
    }
    ClickThroughWindow(w.Oscillators(), Qt::LeftButton, {}, w.Oscillators()->tabRect(1).center());
    QTest::keyClick(w.Oscillators(), Qt::Key_Z, Qt::ControlModifier);
    ScreenshotMenu(w, QStringLiteral("&Edit"), QStringLiteral("edit-menu"));
    ScreenshotMenu(w, QStringLiteral("&File"), QStringLiteral("file-menu"));
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, &w] {
        if (w.Dialog->RecentSoundsMenu()->isVisible()) {
            timer->stop();
            timer->deleteLater();
            SaveScreenshot(w.Dialog->RecentSoundsMenu(), QStringLiteral("recent-sounds-menu"));
            QApplication::activePopupWidget()->close();
            w.Dialog->MenuBar()->actions().front()->menu()->close();
        }
    });
    timer->start();
    QMenuBar* bar = w.Dialog->MenuBar();
    QMenu* file = bar->actions().front()->menu();
    ClickThroughWindow(bar, Qt::LeftButton, {},
                       bar->actionGeometry(bar->actions().front()).center());
    QTRY_VERIFY(file->isVisible());
    for (QAction* item : file->actions()) {
        if (item->menu() == w.Dialog->RecentSoundsMenu()) {
            file->setActiveAction(item);
            QTest::keyClick(file, Qt::Key_Right);
        }
    }
    QTRY_VERIFY(!file->isVisible());

    // "Write WAV file..." with its list of file types open.
    WhenShown<QFileDialog>([](QFileDialog* dialog) {
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        types->showPopup();
        QTest::qWait(50);
        SaveScreenshot(dialog, QStringLiteral("write-wav-dialog"));
        SaveScreenshot(types->view()->window(), QStringLiteral("write-wav-file-types"));
        types->hidePopup();
        dialog->reject();
    });
    ClickThroughWindow(w.Controls().WriteWav);
    QVERIFY(w.WaitForRender());
}

int main(int argc, char** argv) {
    PrivateHome home;
    QApplication application(argc, argv);
    FileExchangeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "file_exchange_test.moc"
