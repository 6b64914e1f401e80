// The main window's menus and file commands as a user meets them: the menu bar, the title,
// the save question with each of its answers, saving to files on disk, the About box and the
// web pages, opened through a stand-in for the desktop's opener.
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/about_dialog.h"
#include "editors/wave_preview.h"
#include "editors/waveform_page.h"
#include "engine/wav_writer.h"
#include "gui/gui_test_support.h"
#include "gui/window_fixture.h"
#include "resources/menu_resources.h"
#include "resources/resource_ids.h"

using namespace kettrik;
using namespace kettrik::test;

namespace {

StubOpener* opener = nullptr;

const QString Product = QStringLiteral("Kettrik Orvalene 5.01");

QStringList MenuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : MenuItemText(action));
    }
    return texts;
}

QMenu* Popup(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions()) {
        if (action->text() == title) {
            return action->menu();
        }
    }
    return nullptr;
}

QList<bool> SampleFrequencyChecks(const Window& w) {
    return {w.Dialog->MenuCommand(command::SampleFrequency22050)->isChecked(),
            w.Dialog->MenuCommand(command::SampleFrequency44100)->isChecked(),
            w.Dialog->MenuCommand(command::SampleFrequency48000)->isChecked()};
}

// Edits the sound as a page does: a field changed and shown, then the gesture committed.
void Edit(Window& w) {
    w.Dialog->CurrentSound().Oscillators[0].EndT += 10;
    w.Dialog->ShowOscillator(0);
    w.Dialog->CommitChanges();
}

QString ReadFileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class CommandsTest : public QObject {
    Q_OBJECT
private slots:
    void menuBarStandsAboveTheWindow();
    void menusAnswerTheKeyboard();
    void titleFollowsEditsSavesAndUndo();
    void saveQuestionAnswers();
    void closeBoxAsksOnce();
    void waveformEditsAreNotLostOnTheWayOut();
    void failedSaveKeepsTheSoundUnsaved();
    void unwritableSoundIsRefused();
    void anExampleIsSavedAsACopyInTheUsersFolder();
    void failedWritesSayWhy_data();
    void failedWritesSayWhy();
    void sampleIsFoundBesideTheSound();
    void openWhileModifiedAsksFirst();
    void sampleFrequencyCheckMarks();
    void aboutBoxAndItsWebButton();
    void webPagesCarryBuildAndConnection();
    void screenshots();
};

void CommandsTest::menuBarStandsAboveTheWindow() {
    Window w;
    QMenuBar* bar = w.Dialog->MenuBar();
    QStringList titles;
    for (const QAction* action : bar->actions()) {
        titles << action->text();
    }
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "Spe&cial", "&Web", "&Help"}));
    QCOMPARE(MenuTexts(Popup(bar, "&File")),
             (QStringList{"&New\tCtrl+N", "Open...\tCtrl+O", "&Save\tCtrl+S",
                          "S&ave as...\tCtrl+Shift+S", "Recent Sounds", "-", "E&xit\tCtrl+Q"}));
    QCOMPARE(
        MenuTexts(Popup(bar, "&Edit")),
        (QStringList{"&Undo\tCtrl+Z", "&Redo\tCtrl+Y", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
                     "&Paste\tCtrl+V", "-", "Insert Oscillator\tIns", "Delete Oscillator\tDel"}));
    QCOMPARE(w.Dialog->MenuCommand(command::AuthorHomepage)->text(),
             QStringLiteral("Homepage  -  www.kettrik.example"));
    // The window's own controls start below the bar.
    QVERIFY(w.Controls().Banner->mapTo(w.Dialog.get(), QPoint(0, 0)).y() >=
            bar->geometry().bottom());
}

// Alt and a title's letter open its menu; Save As and Exit have their usual keys; a screen
// reader hears each item's name without the shortcut, which it learns apart.
void CommandsTest::menusAnswerTheKeyboard() {
    Window w;
    QMenuBar* bar = w.Dialog->MenuBar();
    const struct {
        Qt::Key Letter;
        const char* Title;
    } titles[] = {{Qt::Key_F, "&File"},
                  {Qt::Key_E, "&Edit"},
                  {Qt::Key_C, "Spe&cial"},
                  {Qt::Key_W, "&Web"},
                  {Qt::Key_H, "&Help"}};
    for (const auto& title : titles) {
        QMenu* menu = Popup(bar, QString::fromLatin1(title.Title));
        QVERIFY(w.Activate());
        QTest::keyClick(w.Dialog.get(), title.Letter, Qt::AltModifier);
        QTRY_VERIFY2(menu->isVisible(), title.Title);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(reader != nullptr);
        for (int i = 0; i < reader->childCount(); ++i) {
            const QString name = reader->child(i)->text(QAccessible::Name);
            QVERIFY2(!name.contains(QLatin1Char('\t')) && !name.contains(QLatin1String("Ctrl")),
                     qPrintable(name));
        }
        if (menu == Popup(bar, "&File")) { // the shortcut, told apart
            QCOMPARE(reader->child(0)->text(QAccessible::Accelerator), QStringLiteral("Ctrl+N"));
        }
        menu->close();
    }
    // Ctrl+Shift+S asks for a file as Save As does; Ctrl+Q leaves as Exit does.
    Edit(w);
    const QString path = w.Folder.filePath(QStringLiteral("keys.ktu"));
    ChooseFile(path);
    QVERIFY(w.Activate());
    QTest::keyClick(w.Dialog.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(QFile::exists(path));
    QCOMPARE(w.Dialog->DocumentPath(), path);
    QVERIFY(w.Activate());
    QTest::keyClick(w.Dialog.get(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!w.Dialog->isVisible());
}

void CommandsTest::titleFollowsEditsSavesAndUndo() {
    Window w;
    QCOMPARE(w.Title(), Product + " [untitled]");
    Edit(w);
    QCOMPARE(w.Title(), Product + " [*untitled]");
    const QString path = w.Folder.filePath(QStringLiteral("a folder with blanks/my kick.ktu"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    ChooseFile(path);
    ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "S&ave as...\tCtrl+Shift+S"});
    QCOMPARE(w.Title(), Product + " [" + path + "]"); // the whole path, as chosen
    QVERIFY(QFile::exists(path));
    QVERIFY(!w.Dialog->Modified());
    ChooseMenuItem(w.Dialog->MenuBar(), {"&Edit", "&Undo\tCtrl+Z"});
    QCOMPARE(w.Title(), Product + " [*" + path + "]");
    // Save of a titled sound writes without asking for a file.
    QVERIFY(w.Activate());
    QTest::keyClick(w.Dialog.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.Title(), Product + " [" + path + "]");
    auto sound = std::make_unique<Sound>();
    LoadSound(path.toStdString(), *sound);
    QCOMPARE(sound->Oscillators[0].EndT, 200.0); // as new, before the undone edit
}

void CommandsTest::saveQuestionAnswers() {
    const QString question = QStringLiteral("Save changes to (untitled)");
    {
        // Nothing to save: Exit ends at once.
        Window w;
        ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "E&xit\tCtrl+Q"});
        QCOMPARE(w.Dialog->result(), int{QDialog::Accepted});
        QVERIFY(!w.Dialog->isVisible());
    }
    {
        // No to File New: a new untitled sound, asked once.
        Window w;
        w.ClickTab(1);
        const auto answer = AnswerMessageBox(QMessageBox::No);
        ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "&New\tCtrl+N"});
        QVERIFY(answer->Shown);
        QCOMPARE(answer->Text, question);
        QCOMPARE(answer->Caption, Product + " wonders...");
        QCOMPARE(answer->Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(answer->Icon, QMessageBox::NoIcon);
        QCOMPARE(w.Dialog->CurrentSound().Count, 1);
        QCOMPARE(w.Title(), Product + " [untitled]");
    }
    {
        // Cancel to Exit: everything stays.
        Window w;
        w.ClickTab(1);
        const auto answer = AnswerMessageBox(QMessageBox::Cancel);
        ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "E&xit\tCtrl+Q"});
        QVERIFY(answer->Shown);
        QVERIFY(w.Dialog->isVisible());
        QCOMPARE(w.Dialog->CurrentSound().Count, 2);
        QCOMPARE(w.Title(), Product + " [*untitled]");
    }
    {
        // Yes for a file that has a path: the file is chosen again; cancelling keeps the window.
        Window w(OpenCommand(Examples + "/snare.ktu"));
        Edit(w);
        const auto answer = AnswerMessageBox(QMessageBox::Yes);
        ChooseFile(QString());
        QTest::keyClick(w.Dialog.get(), Qt::Key_Escape);
        QCOMPARE(answer->Text, "Save changes to " + Examples + "/snare.ktu");
        QVERIFY(w.Dialog->isVisible());
        QVERIFY(w.Dialog->Modified());
        QCOMPARE(w.Title(), Product + " [*" + Examples + "/snare.ktu]");
    }
    {
        // Yes, then a file: saved there, and the window ends.
        Window w;
        Edit(w);
        const QString path = w.Folder.filePath(QStringLiteral("kept.ktu"));
        AnswerMessageBox(QMessageBox::Yes);
        ChooseFile(path);
        QTest::keyClick(w.Dialog.get(), Qt::Key_Escape);
        QVERIFY(!w.Dialog->isVisible());
        QVERIFY(QFile::exists(path));
    }
}

void CommandsTest::closeBoxAsksOnce() {
    for (const auto button : {QMessageBox::Cancel, QMessageBox::No}) {
        Window w;
        w.ClickTab(1);
        const auto first = AnswerMessageBox(button);
        // A second question would be answered Cancel, keeping the window: it must not come.
        const auto second = AnswerMessageBox(QMessageBox::Cancel);
        w.Dialog->close();
        QTest::qWait(50);
        QVERIFY(first->Shown);
        QVERIFY(!second->Shown);
        second->Withdraw();
        QCOMPARE(w.Dialog->isVisible(), button == QMessageBox::Cancel);
        if (button == QMessageBox::Cancel) {
            QCOMPARE(w.Title(), Product + " [*untitled]");
            QCOMPARE(w.Dialog->CurrentSound().Count, 2);
        }
    }
}

// The waveform page records nothing itself; leaving right after its edits must still ask.
void CommandsTest::waveformEditsAreNotLostOnTheWayOut() {
    const struct {
        const char* Way;
        std::function<void(Window&)> Leave;
    } ways[] = {
        {"Exit",
         [](Window& w) {
             ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "E&xit\tCtrl+Q"});
         }},
        {"New",
         [](Window& w) {
             ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "&New\tCtrl+N"});
         }},
        {"Escape", [](Window& w) { QTest::keyClick(w.Dialog.get(), Qt::Key_Escape); }},
        {"close box", [](Window& w) { w.Dialog->close(); }},
    };
    for (const auto& way : ways) {
        Window w;
        w.ClickTab(w.Parameters(), 2);
        w.Click(w.Dialog->WaveformPage()->Controls().WaveSawtooth); // Sawtooth
        QCOMPARE(w.Dialog->CurrentSound().Oscillators[0].WaveForm, std::int32_t{Sawtooth});
        const auto answer = AnswerMessageBox(QMessageBox::Cancel);
        way.Leave(w);
        QVERIFY2(answer->Shown, way.Way);
        answer->Withdraw();
        QVERIFY2(w.Dialog->isVisible(), way.Way);
        QVERIFY(w.Dialog->Modified());
        QCOMPARE(w.Title(), Product + " [*untitled]");
        QCOMPARE(w.Dialog->CurrentSound().Oscillators[0].WaveForm, std::int32_t{Sawtooth});
    }
}

void CommandsTest::failedSaveKeepsTheSoundUnsaved() {
    Window w(OpenCommand(Examples + "/clap.ktu"));
    Edit(w);
    QFile blocker(w.Folder.filePath(QStringLiteral("plain file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = blocker.fileName() + "/sound.ktu";

    ChooseFile(unwritable);
    auto told = AnswerMessageBox(QMessageBox::Ok);
    ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "S&ave as...\tCtrl+Shift+S"});
    QVERIFY2(told->Text.contains(unwritable + ": Not a directory"), qPrintable(told->Text));
    QVERIFY(w.Dialog->Modified());
    QCOMPARE(w.Dialog->DocumentPath(), Examples + "/clap.ktu"); // still the file it came from
    QCOMPARE(w.Title(), Product + " [*" + Examples + "/clap.ktu]");

    // Leaving: Yes, then the save fails: the window stays with the sound.
    AnswerMessageBox(QMessageBox::Yes);
    ChooseFile(unwritable);
    told = AnswerMessageBox(QMessageBox::Ok);
    ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "E&xit\tCtrl+Q"});
    QVERIFY(told->Shown);
    QVERIFY(w.Dialog->isVisible());
    QVERIFY(w.Dialog->Modified());
}

// A sound the user may not write (their own read-only file, someone else's in a folder that
// everyone may write) is refused on Save with the reason; the "*" and the file stay. Permissions
// do not bind root, so as root the test runs itself again as nobody.
void CommandsTest::unwritableSoundIsRefused() {
    if (::geteuid() == 0) {
        QTemporaryDir shared;
        QVERIFY(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::WriteOther | QFile::ExeOther));
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QString theirs = shared.filePath(QStringLiteral("theirs.ktu"));
        QVERIFY(QFile::copy(Examples + "/clap.ktu", theirs));
        QVERIFY(
            QFile::setPermissions(theirs, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KETTRIK_TEST_THEIR_SOUND"), theirs);
        environment.insert(QStringLiteral("TMPDIR"), shared.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setpriv"),
                    {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                     QCoreApplication::applicationFilePath(), "unwritableSoundIsRefused"});
        if (!child.waitForStarted()) {
            QSKIP("setpriv is not available");
        }
        QVERIFY(child.waitForFinished(120000));
        QVERIFY2(child.exitCode() == 0, child.readAll().constData());
        QVERIFY(QFileInfo(theirs).ownerId() == 0);
        return;
    }
    const QTemporaryDir folder;
    const QString mine = folder.filePath(QStringLiteral("mine.ktu"));
    QVERIFY(QFile::copy(Examples + "/clap.ktu", mine));
    QVERIFY(QFile::setPermissions(mine, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QStringList paths{mine};
    if (const QString theirs = qEnvironmentVariable("KETTRIK_TEST_THEIR_SOUND");
        !theirs.isEmpty()) {
        paths << theirs;
    }
    for (const QString& path : paths) {
        const QString before = ReadFileText(path);
        Window w(OpenCommand(path));
        Edit(w);
        auto told = AnswerMessageBox(QMessageBox::Ok);
        QVERIFY(w.Activate());
        QTest::keyClick(w.Dialog.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(told->Text.contains(path + ": Permission denied"), qPrintable(told->Text));
        QVERIFY(w.Dialog->Modified());
        QCOMPARE(w.Title(), Product + " [*" + path + "]");
        QCOMPARE(ReadFileText(path), before);
    }
}

namespace {

// Runs this test program's one test again as nobody, since permissions do not bind root; true
// when it ran (and passed) that way, false when the caller is not root and goes on itself.
bool RanAsNobody(const char* test) {
    if (::geteuid() != 0) {
        return false;
    }
    QTemporaryDir shared; // where nobody's temporary folders go
    QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadOther | QFile::WriteOther |
                                             QFile::ExeOther);
    ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), shared.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"), {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                            QCoreApplication::applicationFilePath(), test});
    if (!child.waitForStarted()) {
        QTest::qSkip("setpriv is not available", __FILE__, __LINE__);
        return true;
    }
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        QTest::qFail(child.readAll().constData(), __FILE__, __LINE__);
    }
    return true;
}

// What the save dialog shows when it opens: its folder and the name in its name box.
struct SaveDialogSeen {
    QString Folder;
    QString Name;
};

// Answers the next file dialog as a person does who takes what it offers: notes its folder
// and name, then presses Enter in the name box.
std::shared_ptr<SaveDialogSeen> TakeOfferedFile() {
    auto seen = std::make_shared<SaveDialogSeen>();
    WhenShown<QFileDialog>([seen](QFileDialog* dialog) {
        seen->Folder = dialog->directory().absolutePath();
        seen->Name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        // The platform here does not activate a modal dialog by itself.
        QApplication::setActiveWindow(dialog);
        (void)QTest::qWaitForWindowActive(dialog);
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ClickThroughWindow(nameBox);
        QTest::keyClick(nameBox, Qt::Key_Return);
    });
    return seen;
}

// Notes the folder the next file dialog opens in, then cancels it.
std::shared_ptr<SaveDialogSeen> LookAndCancel() {
    auto seen = std::make_shared<SaveDialogSeen>();
    WhenShown<QFileDialog>([seen](QFileDialog* dialog) {
        seen->Folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    return seen;
}

} // namespace

// An example opened from a folder the user may not write (as the installed examples are) is
// a template: Save offers the user's own sounds folder, made on first use, with the example's
// name, and never writes over the example; Write WAV starts there too, and a read-only folder
// is never where a later save starts.
void CommandsTest::anExampleIsSavedAsACopyInTheUsersFolder() {
    if (RanAsNobody("anExampleIsSavedAsACopyInTheUsersFolder")) {
        return;
    }
    const QTemporaryDir installed;
    const QString example = installed.filePath(QStringLiteral("kick.ktu"));
    QVERIFY(QFile::copy(Examples + "/kick.ktu", example));
    QVERIFY(QFile::setPermissions(installed.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther));
    const QString before = ReadFileText(example);
    const QString own = QDir::home().filePath(QStringLiteral("Kettrik Orvalene"));
    QVERIFY(!QFileInfo::exists(own));
    {
        Window w;
        // The user opens the example through File Open, so the dialog remembers its folder.
        ChooseFile(example);
        QVERIFY(w.Activate());
        QTest::keyClick(w.Dialog.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(w.Dialog->DocumentPath(), example);
        Edit(w);

        auto seen = TakeOfferedFile();
        QVERIFY(w.Activate());
        QTest::keyClick(w.Dialog.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(seen->Folder, own);
        QCOMPARE(seen->Name, QStringLiteral("kick.ktu"));
        const QString copy = own + "/kick.ktu";
        QCOMPARE(w.Dialog->DocumentPath(), copy);
        QVERIFY(!w.Dialog->Modified());
        QCOMPARE(ReadFileText(example), before);
        QVERIFY(ReadFileText(copy) != before); // the edit went into the copy

        // The copy is the user's own: the next Save writes it without a dialog.
        Edit(w);
        QVERIFY(w.Activate());
        QTest::keyClick(w.Dialog.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!w.Dialog->Modified());
    }
    {
        // A new session that opened the example last: the remembered folder is read-only.
        Window w;
        ChooseFile(example);
        QVERIFY(w.Activate());
        QTest::keyClick(w.Dialog.get(), Qt::Key_O, Qt::ControlModifier);
        auto seen = LookAndCancel();
        w.Click(w.Controls().WriteWav);
        QCOMPARE(seen->Folder, own);

        // A save chosen into the read-only folder fails, and is not where the next one starts.
        ChooseFile(installed.filePath(QStringLiteral("mine.ktu")));
        auto told = AnswerMessageBox(QMessageBox::Ok);
        ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "S&ave as...\tCtrl+Shift+S"});
        QVERIFY(told->Shown);
        seen = LookAndCancel();
        ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "S&ave as...\tCtrl+Shift+S"});
        QCOMPARE(seen->Folder, own);
    }
    QVERIFY(QFile::setPermissions(installed.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Every failed write names the file and says why, and the sound stays marked unsaved.
void CommandsTest::failedWritesSayWhy_data() {
    QTest::addColumn<bool>("wav");
    QTest::addColumn<QString>("name");
    QTest::newRow("sound") << false << "full.ktu";
    QTest::newRow("WAV") << true << "full.wav";
}

// A disk that is full: a name in the user's folder that leads to the full device.
void CommandsTest::failedWritesSayWhy() {
    QFETCH(bool, wav);
    QFETCH(QString, name);
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable()) {
        QSKIP("no /dev/full here");
    }
    const QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    const QString reason = QStringLiteral("No space left on device");
    Window w;
    Edit(w);
    ChooseFile(path);
    const auto replace = AnswerMessageBox(QMessageBox::Yes); // the name exists: replace it
    auto told = AnswerMessageBox(QMessageBox::Ok);
    if (wav) {
        QVERIFY(ClickThroughWindow(w.Controls().WriteWav));
        QVERIFY(w.WaitForRender());
    } else {
        ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "S&ave as...\tCtrl+Shift+S"});
    }
    QVERIFY(replace->Shown);
    QTRY_VERIFY(told->Shown);
    QVERIFY2(told->Text.contains(path + ": " + reason), qPrintable(told->Text));
    QVERIFY(w.Dialog->Modified());
    QCOMPARE(w.Title(), Product + " [*untitled]");
}

// A sound that plays a sample by a relative name finds it beside the sound, whatever folder
// the program started in: Play and "Write WAV file..." render the sample, the waveform page
// shows it (and leaves the oscillator a WAV-file one), and saving keeps the name as it was.
void CommandsTest::sampleIsFoundBesideTheSound() {
    QTemporaryDir kit;
    QVERIFY(QDir(kit.path()).mkpath(QStringLiteral("samples")));
    const QString sound = kit.filePath(QStringLiteral("sample_knock.ktu"));
    QVERIFY(QFile::copy(Examples + "/sample_knock.ktu", sound));
    QVERIFY(QFile::copy(Examples + "/samples/knock.wav", kit.filePath("samples/knock.wav")));
    QVERIFY(!QFile::exists(QStringLiteral("samples/knock.wav"))); // not from where we run

    auto reference = std::make_unique<Sound>();
    LoadSound(sound.toStdString(), *reference);
    const QString expectedPath = kit.filePath(QStringLiteral("expected.wav"));
    RenderToWav(expectedPath.toStdString(), *reference, kit.path().toStdString());
    QFile expected(expectedPath);
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const QByteArray expectedBytes = expected.readAll();

    Window w(OpenCommand(sound));
    const QString written = kit.filePath(QStringLiteral("written.wav"));
    ChooseFile(written);
    QVERIFY(ClickThroughWindow(w.Controls().WriteWav));
    QVERIFY(w.WaitForRender());
    QFile out(written);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QVERIFY(out.readAll() == expectedBytes);

    QTabBar* parameters = w.Dialog->ParameterTabBar();
    QVERIFY(ClickThroughWindow(parameters, Qt::LeftButton, {}, parameters->tabRect(2).center()));
    QVERIFY(w.Dialog->WaveformPage()->isVisible());
    w.Dialog->WaveformPage()->Preview()->repaint();
    QCOMPARE(w.Dialog->CurrentSound().Oscillators[0].WaveForm, std::int32_t{WavFileWave});
    QVERIFY(!w.Dialog->Modified());

    QVERIFY(ClickThroughWindow(w.Controls().Play));
    QVERIFY(w.WaitForRender());
    QFile played(QString::fromStdString(w.Player.CurrentPath()));
    QVERIFY(played.open(QIODevice::ReadOnly));
    QVERIFY(played.readAll() == expectedBytes);

    Edit(w);
    QVERIFY(w.Activate());
    QTest::keyClick(w.Dialog.get(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!w.Dialog->Modified());
    QVERIFY(ReadFileText(sound).contains("WavFile=samples/knock.wav\r\n"));
}

void CommandsTest::openWhileModifiedAsksFirst() {
    Window w;
    w.ClickTab(1);
    ChooseFile(Examples + "/cowbell.ktu");
    auto answer = AnswerMessageBox(QMessageBox::Cancel);
    QTest::keyClick(w.Dialog.get(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(answer->Shown);
    QCOMPARE(w.Dialog->CurrentSound().Count, 2);
    QVERIFY(w.Dialog->Modified());

    ChooseFile(Examples + "/cowbell.ktu");
    answer = AnswerMessageBox(QMessageBox::No);
    ChooseMenuItem(w.Dialog->MenuBar(), {"&File", "Open...\tCtrl+O"});
    QCOMPARE(w.Dialog->DocumentPath(), Examples + "/cowbell.ktu");
    QVERIFY(!w.Dialog->Modified());
    // Playing what was opened is no edit: no step, no "*".
    test::ClickThroughWindow(w.Controls().Play);
    QVERIFY(w.WaitForRender());
    QVERIFY(w.Dialog->History().Empty());
    QVERIFY(!w.Dialog->MenuCommand(command::EditUndo)->isEnabled());
    QCOMPARE(w.Title(), Product + " [" + Examples + "/cowbell.ktu]");
}

void CommandsTest::sampleFrequencyCheckMarks() {
    const QTemporaryDir folder;
    const struct {
        int Rate;
        QList<bool> Checks;
    } cases[] = {
        {22050, {true, false, false}},
        {44100, {false, true, false}},
        {48000, {false, false, true}},
        {11025, {false, false, false}},
    };
    for (const auto& c : cases) {
        const QString path = WriteSound(
            folder, QStringLiteral("rate%1.ktu").arg(c.Rate), 1, [](int, Oscillator&) {}, c.Rate);
        Window w(OpenCommand(path));
        QCOMPARE(SampleFrequencyChecks(w), c.Checks);
    }
    Window w;
    QCOMPARE(SampleFrequencyChecks(w), (QList<bool>{true, false, false}));
    ChooseMenuItem(w.Dialog->MenuBar(), {"Spe&cial", "Sample Frequency", "48000"});
    QCOMPARE(SampleFrequencyChecks(w), (QList<bool>{false, false, true}));
    QCOMPARE(w.Dialog->CurrentSound().SampleFrequency, 48000);
    QVERIFY(w.Dialog->Modified());
}

void CommandsTest::aboutBoxAndItsWebButton() {
    Window w;
    QString caption, title, button;
    QStringList shown;
    WhenShown<QDialog>([&](QDialog* about) {
        caption = about->windowTitle();
        const Ui::AboutBox& ui = qobject_cast<CAboutDialog*>(about)->Controls();
        title = ui.TitleText->text();
        QPushButton* web = ui.WebButton;
        button = web->text();
        for (const QLabel* label : about->findChildren<QLabel*>()) {
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(needed <= label->contentsRect().width(), qPrintable(label->text()));
            shown << label->text();
        }
        SaveScreenshot(about, QStringLiteral("about-box"));
        test::ClickThroughWindow(web);
        test::ClickThroughWindow(ui.OkButton);
    });
    ChooseMenuItem(w.Dialog->MenuBar(), {"&Help", "About Kettrik Orvalene 5.0"});
    QCOMPARE(caption, QStringLiteral("About Kettrik Orvalene"));
    QCOMPARE(title, QStringLiteral("Kettrik Orvalene 5.01 (Build 54)"));
    QCOMPARE(button, QStringLiteral("www.kettrik.example"));
    // The licence, and that there is no warranty, as free software's About boxes say.
    const QString said = shown.join(QLatin1Char(' '));
    QVERIFY2(said.contains(QLatin1String("GNU GPL, version 3 or later")), qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("no warranty")), qPrintable(said));
    QCOMPARE(opener->Wait(1), QStringList{"http://www.kettrik.example?KettrikVersion=54&Link=1"});
}

void CommandsTest::webPagesCarryBuildAndConnection() {
    const struct {
        QStringList Path;
        QString Address;
    } links[] = {
        {{"Spe&cial", "Pattermoor\tCtrl+B"}, "http://www.kettrik.example/ptm"},
        {{"&Web", "The Author", "Homepage  -  www.kettrik.example"}, "http://www.kettrik.example/"},
        {{"&Web", "The Author", "Music by the man who wrote Kettrik"},
         "http://music.quorr.example/quorr/"},
        {{"&Web", "The Author", "More software by said guy..."},
         "http://www.kettrik.example/warez.html"},
        {{"&Web", "Kettrik", "Get Latest Version"}, "http://www.kettrik.example/kettrik.html"},
        {{"&Web", "Kettrik", "Kettrik Sound Library"}, "http://www.kettrik.example/library/"},
        {{"&Web", "Kettrik", "Kettrik CHAT"}, "http://www.kettrik.example/chat/"},
        {{"&Help", "Heeeellp!!!!!\tF1"}, "http://www.kettrik.example/kettrik/documentation.html"},
    };
    Window w;
    for (const auto& link : links) {
        ChooseMenuItem(w.Dialog->MenuBar(), link.Path);
        const QStringList opened = opener->Wait(1);
        QVERIFY2(opened == QStringList{link.Address + "?KettrikVersion=54&Link=1"},
                 qPrintable(link.Path.join(" > ") + ": " + opened.join(", ")));
    }
    // The connection setting, as the news settings store it.
    QVERIFY(w.Settings.WriteInt("Kettrik", "NewsConnection", -1));
    // F1 and Ctrl+B work with the focus in a text box too.
    auto* tempo = w.Controls().TempoBox;
    QVERIFY(w.Activate());
    tempo->setFocus();
    QTest::keyClick(tempo, Qt::Key_F1);
    QTest::keyClick(tempo, Qt::Key_B, Qt::ControlModifier);
    QStringList opened = opener->Wait(2);
    opened.sort();
    QCOMPARE(opened,
             (QStringList{
                 "http://www.kettrik.example/kettrik/documentation.html?KettrikVersion=54&Link=-1",
                 "http://www.kettrik.example/ptm?KettrikVersion=54&Link=-1"}));
    QCOMPARE(tempo->text(), QStringLiteral("120"));
}

void CommandsTest::screenshots() {
    Window w;
    QMenu* web = Popup(w.Dialog->MenuBar(), "&Web");
    test::ClickThroughWindow(w.Dialog->MenuBar(), Qt::LeftButton, {},
                             w.Dialog->MenuBar()->actionGeometry(web->menuAction()).center());
    QTRY_VERIFY(web->isVisible());
    SaveScreenshot(web, QStringLiteral("menu-web"));
    web->close();
    QMenu* special = Popup(w.Dialog->MenuBar(), "Spe&cial");
    test::ClickThroughWindow(w.Dialog->MenuBar(), Qt::LeftButton, {},
                             w.Dialog->MenuBar()->actionGeometry(special->menuAction()).center());
    QTRY_VERIFY(special->isVisible());
    SaveScreenshot(special, QStringLiteral("menu-special"));
    special->close();
}

int main(int argc, char** argv) {
    PrivateHome home;
    StubOpener stub;
    opener = &stub;
    QApplication application(argc, argv);
    CommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "commands_test.moc"
