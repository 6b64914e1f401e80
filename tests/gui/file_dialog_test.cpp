// The file chooser with preview, driven like a user: real files in a temporary folder,
// clicks in Qt's file list, the preview panel's own buttons.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "engine/temp_wav_file.h"
#include "engine/wav_writer.h"
#include "gui/gui_test_support.h"
#include "integration/kettrik_file_dialog.h"
#include "model/sound.h"
#include "model/sound_file.h"
#include "platform/audio_player.h"
#include "platform/settings_store.h"

using kettrik::CKettrikFileDialog;

namespace {

const QString KickComment = QStringLiteral("Kick: a falling sine body with a short click on top");

// Builds a path inside the examples folder by gluing the `EXAMPLES_DIR` macro to a slash, so the
// macro must expand to a string literal; `name` is relative to that folder, as in
// "samples/knock.wav".
QString Example(const char* name) {
    return QStringLiteral(EXAMPLES_DIR "/") + name;
}

// Converts a Qt path to the local 8-bit file name encoding, the form the engine's `std::string`
// path parameters receive in every call here.
std::string Local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Renders a sound into a WAV file; returns the samples written.
std::int32_t RenderExample(const char* example, const QString& wavPath) {
    auto sound = std::make_unique<kettrik::Sound>();
    kettrik::LoadSound(Local(Example(example)), *sound);
    return kettrik::RenderToWav(Local(wavPath), *sound).Samples;
}

// Lists only the `.wav` files in the private temp folder. Tests compare it before and after an
// action to prove that no temporary render was left there.
QStringList TempWavFiles() {
    return QDir(QString::fromStdString(kettrik::PrivateTempFolder()))
        .entryList({QStringLiteral("*.wav")}, QDir::Files);
}

} // namespace

// Each test slot runs against a fresh temporary folder, settings file and player, which `init`
// creates and `cleanup` destroys. Because of that, no AutoPlay choice or preview file carries over
// from one test or data row to the next.
class FileDialogTest : public QObject {
    Q_OBJECT

private:
    // Holds the sound files each test clicks and also the `settings.ini` file, so it must outlive
    // `settings_`.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<kettrik::SettingsStore> settings_;
    // The player given to every dialog. Its `CurrentPath` is how the tests see what a preview
    // handed over, and it is empty when nothing is playing.
    std::unique_ptr<kettrik::AudioPlayer> player_;

    QString Path(const QString& name) const { return folder_->filePath(name); }

    // Builds the file dialog the way the program would: read-only checkbox hidden, and an
    // overwrite prompt only when saving. It starts in the test folder unless told otherwise.
    // Returns null if the window never gets exposed, so every caller checks the result with
    // `QVERIFY(dialog)` before using it.
    std::unique_ptr<CKettrikFileDialog> Show(bool open, const char* extension, const char* filter,
                                             const QString& directory = QString()) {
        auto dialog = std::make_unique<CKettrikFileDialog>(
            open, QString::fromLatin1(extension), QString(),
            CKettrikFileDialog::HideReadOnly | (open ? 0 : CKettrikFileDialog::OverwritePrompt),
            QString::fromLatin1(filter), nullptr, *settings_, *player_);
        dialog->setDirectory(directory.isEmpty() ? folder_->path() : directory);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) {
            return nullptr;
        }
        return dialog;
    }
    std::unique_ptr<CKettrikFileDialog> ShowSoundOpen(const QString& directory = QString()) {
        return Show(true, ".KTU", CKettrikFileDialog::SoundFilter, directory);
    }

    // Finds Qt's own widget-based list by its internal object name. `Click` also borrows this
    // view's model to look up entries for the other view.
    static QListView* List(QFileDialog& dialog) {
        return dialog.findChild<QListView*>(QStringLiteral("listView"));
    }
    // The preview panel's widgets come from the dialog's `PreviewControls`, not from a child
    // search by name.
    static QPlainTextEdit* CommentBox(CKettrikFileDialog& dialog) {
        return dialog.PreviewControls().Comment;
    }
    static QPushButton* PlayButton(CKettrikFileDialog& dialog) {
        return dialog.PreviewControls().Play;
    }
    static QCheckBox* AutoPlayBox(CKettrikFileDialog& dialog) {
        return dialog.PreviewControls().AutoPlay;
    }

    // The names of the files (not folders) the list shows, once the folder has been read.
    static QStringList ListedFiles(QFileDialog& dialog) {
        QListView* list = List(dialog);
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        QStringList names;
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (!model->isDir(index)) {
                names << model->fileName(index);
            }
        }
        names.sort();
        return names;
    }

    // Clicks the entry where the user sees it: in the view the dialog shows (its detail
    // list, or its icon list), at the widget the window's hit test finds there.
    static bool Click(QFileDialog& dialog, const QString& path) {
        // If both views were visible, the tree view would win because it is checked last.
        QAbstractItemView* view = nullptr;
        for (const char* name : {"listView", "treeView"}) {
            auto* candidate = dialog.findChild<QAbstractItemView*>(QString::fromLatin1(name));
            if (candidate != nullptr && candidate->isVisible()) {
                view = candidate;
            }
        }
        if (view == nullptr) {
            return false;
        }
        auto* model = qobject_cast<QFileSystemModel*>(List(dialog)->model());
        QRect rect;
        // The file system model loads asynchronously, so this polls until the entry has a
        // non-empty rectangle. It gives up after `qWaitFor`'s default timeout.
        const bool shown = QTest::qWaitFor([&] {
            rect = view->visualRect(model->index(path));
            return rect.isValid() && !rect.isEmpty();
        });
        if (!shown) {
            return false;
        }
        kettrik::test::ClickThroughWindow(view->viewport(), Qt::LeftButton, {}, rect.center());
        // Counts as a success only if the click really made the entry current, which catches a
        // click that landed on some other widget.
        return view->currentIndex() == model->index(path);
    }

    // Looks the button up in Qt's internal `buttonBox`. The result is null if that standard button
    // is not in the box.
    static QPushButton* DialogButton(QFileDialog& dialog, QDialogButtonBox::StandardButton which) {
        return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which);
    }

    // Previews render on a worker: waits for the one that runs, as a person waits to hear it.
    static bool WaitForPreview(const CKettrikFileDialog& dialog) {
        // Polls while processing events for up to 60 seconds. It returns true as soon as
        // `PreviewRendering` reports false.
        return QTest::qWaitFor([&dialog] { return !dialog.PreviewRendering(); }, 60000);
    }

private slots:
    // Runs before each test function and each data row. `kick.ktu` is copied in so every test has
    // a known sound to click.
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        settings_ = std::make_unique<kettrik::SettingsStore>(Local(Path("settings.ini")));
        player_ = std::make_unique<kettrik::AudioPlayer>();
        QVERIFY(QFile::copy(Example("kick.ktu"), Path("kick.ktu")));
    }
    // Releases members in the reverse of their creation order. The folder goes last because
    // `settings.ini` lives inside it.
    void cleanup() {
        player_.reset();
        settings_.reset();
        folder_.reset();
    }

    void selectingSoundShowsCommentAndPlaysItsRender() {
        // The reference render gives the sample count that the preview's WAV size must match.
        const std::int32_t samples = RenderExample("kick.ktu", Path("reference.wav"));
        QVERIFY(samples > 0);
        auto dialog = ShowSoundOpen();
        QVERIFY(dialog);
        QVERIFY(AutoPlayBox(*dialog)->isChecked()); // no AutoPlay key yet: on
        QVERIFY(Click(*dialog, Path("kick.ktu")));
        QVERIFY(WaitForPreview(*dialog));

        QCOMPARE(CommentBox(*dialog)->toPlainText(), KickComment);
        const QString played = QString::fromStdString(player_->CurrentPath());
        QVERIFY2(played.endsWith(QLatin1String(".wav")), qPrintable(played));
        QCOMPARE(QFileInfo(played).absolutePath(),
                 QString::fromStdString(kettrik::PrivateTempFolder()));
        QFile wav(played);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        const QByteArray header = wav.read(12);
        QCOMPARE(header.left(4), QByteArray("RIFF"));
        QCOMPARE(header.mid(8, 4), QByteArray("WAVE"));
        // The size is a 44-byte header plus 2 bytes per sample. For example, 22050 samples give 44
        // + 44100 = 44144 bytes.
        QCOMPARE(wav.size(), 44 + 2 * qint64{samples});

        kettrik::test::SaveScreenshot(dialog.get(), QStringLiteral("file_dialog_open"));
    }

    void pathsNamingWavPlayDirectly_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("filter");
        QTest::newRow("upper-case WAV file") << ""
                                             << "KICK.WAV" << CKettrikFileDialog::WaveFilter;
        // The path decides, not the extension: a file in a folder named old.wave. Its content
        // is a WAV so the player takes it; a render would have handed over a temporary file.
        QTest::newRow("sound in an old.wave folder")
            << "old.wave"
            << "kick.ktu" << CKettrikFileDialog::SoundFilter;
    }
    // The folder column names a subfolder of the temp folder. It is empty for the temp folder
    // itself, which `mkpath(".")` accepts as already existing.
    void pathsNamingWavPlayDirectly() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, filter);
        QVERIFY(QDir(folder_->path()).mkpath(folder.isEmpty() ? QStringLiteral(".") : folder));
        const QString directory = QDir(folder_->path()).filePath(folder);
        const QString path = QDir(directory).filePath(file);
        // Clears any file already at the path, so the render below creates it fresh.
        QFile::remove(path);
        // Whatever its name, the file's content is a real WAV, which the player can take without a
        // render.
        QVERIFY(RenderExample("snare.ktu", path) > 0);
        const QStringList tempFilesBefore = TempWavFiles();

        auto dialog = Show(true, ".WAV", qPrintable(filter), directory);
        QVERIFY(dialog);
        QVERIFY(Click(*dialog, path));

        // The player got the selected file itself, cleaned of any redundant separators, rather
        // than a render. The unchanged temp-folder listing on the next line confirms it.
        QCOMPARE(QString::fromStdString(player_->CurrentPath()), QDir::cleanPath(path));
        QCOMPARE(TempWavFiles(), tempFilesBefore);
        QCOMPARE(CommentBox(*dialog)->toPlainText(), QString());
    }

    // Selecting `kick.ktu` first gives the panel a preview to lose. Clicking the folder must then
    // clear the comment, and neither the click nor Play may hand the folder to the player.
    void selectingFolderPreviewsNothing() {
        QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("old.wave")));
        auto dialog = ShowSoundOpen();
        QVERIFY(dialog);
        QVERIFY(Click(*dialog, Path("kick.ktu")));
        QVERIFY(Click(*dialog, Path("old.wave")));
        QCOMPARE(CommentBox(*dialog)->toPlainText(), QString());
        const QString played = QString::fromStdString(player_->CurrentPath());
        QVERIFY2(!played.contains(QLatin1String("old.wave")), qPrintable(played));
        kettrik::test::ClickThroughWindow(PlayButton(*dialog));
        QVERIFY(
            !QString::fromStdString(player_->CurrentPath()).contains(QLatin1String("old.wave")));
    }

    // The AutoPlay key is written the moment the box is toggled, while the dialog is still open.
    // The default `"missing"` tells an absent key apart from `"0"`.
    void autoPlayIsRememberedAtOnce() {
        auto first = ShowSoundOpen();
        QVERIFY(first);
        QVERIFY(AutoPlayBox(*first)->isChecked());
        kettrik::test::ClickThroughWindow(AutoPlayBox(*first));
        QCOMPARE(settings_->GetString("KettrikFileDialog", "AutoPlay", "missing"), "0");
        first.reset();

        // A new dialog reads the stored `"0"`. Clicking a sound then shows its comment but plays
        // nothing.
        auto second = ShowSoundOpen();
        QVERIFY(second);
        QVERIFY(!AutoPlayBox(*second)->isChecked());
        QVERIFY(Click(*second, Path("kick.ktu")));
        QCOMPARE(CommentBox(*second)->toPlainText(), KickComment);
        QCOMPARE(player_->CurrentPath(), std::string());
        kettrik::test::ClickThroughWindow(AutoPlayBox(*second));
        QCOMPARE(settings_->GetString("KettrikFileDialog", "AutoPlay", "missing"), "1");
    }

    // The comment cycles through a to z for 200 characters. The preview keeps the first 127, which
    // are four full alphabets plus 23 letters, so the last kept character is 'w' (index 126, and
    // 126 % 26 = 22).
    void longCommentIsCutTo127Characters() {
        QString comment;
        for (int i = 0; i < 200; ++i) {
            comment += QChar(u'a' + i % 26);
        }
        QFile file(Path("long.ktp"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A minimal `.ktp` file with one oscillator carrying the comment. The sound filter lists
        // `.ktp` files, so the dialog shows it.
        file.write("[Common]\nSampleFrequency=22050\nOscillators=1\n[Oscillator 0]\nComment=");
        file.write(comment.toLatin1() + "\n");
        file.close();

        auto dialog = ShowSoundOpen();
        QVERIFY(dialog);
        QVERIFY(Click(*dialog, Path("long.ktp")));
        QCOMPARE(CommentBox(*dialog)->toPlainText(), comment.left(127));
    }

    void everyPlayRendersAnew() {
        // Written before the dialog is built, so a selection alone does not play. Only the Play
        // clicks below start renders.
        settings_->WriteString("KettrikFileDialog", "AutoPlay", "0");
        auto dialog = ShowSoundOpen();
        QVERIFY(dialog);
        QVERIFY(Click(*dialog, Path("kick.ktu")));
        QCOMPARE(player_->CurrentPath(), std::string());

        kettrik::test::ClickThroughWindow(PlayButton(*dialog));
        QVERIFY(WaitForPreview(*dialog));
        const QString first = QString::fromStdString(player_->CurrentPath());
        QVERIFY(QFile::exists(first));
        kettrik::test::ClickThroughWindow(PlayButton(*dialog));
        QVERIFY(WaitForPreview(*dialog));
        const QString second = QString::fromStdString(player_->CurrentPath());
        // Each Play click produces a new temporary file and deletes the previous one. Pressing
        // Play does not accept the dialog.
        QVERIFY(second != first);
        QVERIFY(QFile::exists(second));
        QVERIFY(!QFile::exists(first));
        QVERIFY(dialog->isVisible()); // Play is not the dialog's default button
    }

    void aLongPreviewIsStoppedByItsPlayButtonOrEscape_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the Play button") << false;
        QTest::newRow("Escape") << true;
    }
    // The same test runs twice: once stopping the preview with Play (now labelled Stop), once with
    // Escape.
    void aLongPreviewIsStoppedByItsPlayButtonOrEscape() {
        QFETCH(bool, escape);
        // An hour of sound: minutes of rendering.
        auto sound = std::make_unique<kettrik::Sound>();
        kettrik::NewSound(*sound);
        sound->Oscillators[0].EndT = 3'600'000;
        QVERIFY(kettrik::SaveSound(Local(Path("long.ktu")), *sound));
        settings_->WriteString("KettrikFileDialog", "AutoPlay", "0");
        auto dialog = ShowSoundOpen();
        QVERIFY(dialog);
        QVERIFY(Click(*dialog, Path("long.ktu")));

        // The label is kept so the test can check it comes back once rendering stops.
        const QString playText = PlayButton(*dialog)->text();
        kettrik::test::ClickThroughWindow(PlayButton(*dialog));
        QVERIFY(dialog->PreviewRendering());
        // Gives the worker time to start and the button time to switch its label before the stop
        // is sent.
        QTest::qWait(200);
        const QString textWhileRendering = PlayButton(*dialog)->text();
        if (escape) {
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        } else {
            kettrik::test::ClickThroughWindow(PlayButton(*dialog));
        }
        // Stopping must finish within 2 seconds, far less than the minutes the full render would
        // take.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->PreviewRendering(), 2000);
        QCOMPARE(textWhileRendering, QStringLiteral("Stop"));
        QCOMPARE(PlayButton(*dialog)->text(), playText);
        QVERIFY(dialog->isVisible()); // Escape stopped the preview, not the dialog
        QCOMPARE(player_->CurrentPath(), std::string());
        // A stopped render leaves no finished WAV and no partial `.tmp` file behind.
        QCOMPARE(QDir(QString::fromStdString(kettrik::PrivateTempFolder()))
                     .entryList({QStringLiteral("*.wav"), QStringLiteral("*.tmp")}, QDir::Files),
                 QStringList());
    }

    // A name typed into the name box is previewed by "Play" as one picked in the list is,
    // with or without its extension; a name that is no file leaves the last preview alone.
    void playPreviewsATypedFileName_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("name only") << QStringLiteral("kick");
        QTest::newRow("with extension") << QStringLiteral("kick.ktu");
        QTest::newRow("whole path") << QStringLiteral("FOLDER/kick.ktu");
    }
    // The `FOLDER` placeholder is swapped for this test's temp path, so the "whole path" row types
    // an absolute path.
    void playPreviewsATypedFileName() {
        QFETCH(QString, typed);
        typed.replace(QStringLiteral("FOLDER"), folder_->path());
        settings_->WriteString("KettrikFileDialog", "AutoPlay", "0");
        const std::int32_t samples = RenderExample("kick.ktu", Path("reference.wav"));
        auto dialog = ShowSoundOpen();
        QVERIFY(dialog);
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameBox);
        kettrik::test::ClickThroughWindow(nameBox);
        QTest::keyClicks(nameBox, typed);
        QVERIFY(kettrik::test::ClickThroughWindow(PlayButton(*dialog)));
        QVERIFY(WaitForPreview(*dialog));
        QCOMPARE(CommentBox(*dialog)->toPlainText(), KickComment);
        const QString played = QString::fromStdString(player_->CurrentPath());
        QVERIFY2(played.endsWith(QLatin1String(".wav")), qPrintable(played));
        // The typed name is previewed by a render of the same length as the reference made from
        // `kick.ktu`.
        QCOMPARE(QFileInfo(played).size(), 44 + 2 * qint64{samples});

        // A name that matches no file is ignored by Play. The comment from the last good preview
        // stays.
        nameBox->clear();
        QTest::keyClicks(nameBox, QStringLiteral("no such sound"));
        QVERIFY(kettrik::test::ClickThroughWindow(PlayButton(*dialog)));
        QCOMPARE(CommentBox(*dialog)->toPlainText(), KickComment);
    }

    // A sound that plays a sample by a relative name is previewed with its sample, found
    // beside the sound wherever the program runs.
    void previewFindsTheSampleBesideTheSound() {
        QVERIFY(QDir().mkpath(Path("samples")));
        QVERIFY(QFile::copy(Example("sample_knock.ktu"), Path("sample_knock.ktu")));
        QVERIFY(QFile::copy(Example("samples/knock.wav"), Path("samples/knock.wav")));
        // The sample must not be reachable from the current working directory. That way only the
        // sound's own folder can supply it.
        QVERIFY(!QFile::exists(QStringLiteral("samples/knock.wav"))); // not from here
        auto withSample = std::make_unique<kettrik::Sound>();
        kettrik::LoadSound(Local(Path("sample_knock.ktu")), *withSample);
        // A second copy of the same sound, rendered without a base folder, shows what the sound is
        // like without its sample.
        auto withoutSample = std::make_unique<kettrik::Sound>(*withSample);
        // The third argument gives the render a folder in which to resolve the sample's relative
        // name.
        kettrik::RenderToWav(Local(Path("with.wav")), *withSample, Local(folder_->path()));
        kettrik::RenderToWav(Local(Path("without.wav")), *withoutSample);
        QFile with(Path("with.wav"));
        QFile without(Path("without.wav"));
        QVERIFY(with.open(QIODevice::ReadOnly) && without.open(QIODevice::ReadOnly));
        const QByteArray expected = with.readAll();
        QVERIFY(expected != without.readAll()); // the sample is heard

        auto dialog = ShowSoundOpen();
        QVERIFY(dialog);
        QVERIFY(Click(*dialog, Path("sample_knock.ktu")));
        QVERIFY(WaitForPreview(*dialog));
        QFile played(QString::fromStdString(player_->CurrentPath()));
        QVERIFY(played.open(QIODevice::ReadOnly));
        // The preview must be byte-for-byte the render made with the sound's folder.
        QVERIFY(played.readAll() == expected);
    }

    void closingStopsPreviewAndDeletesItsFile_data() {
        QTest::addColumn<QDialogButtonBox::StandardButton>("button");
        QTest::newRow("Open") << QDialogButtonBox::Open;
        QTest::newRow("Cancel") << QDialogButtonBox::Cancel;
    }
    // Closing the dialog with either Open or Cancel must leave the player empty and remove the
    // preview's temporary file.
    void closingStopsPreviewAndDeletesItsFile() {
        QFETCH(QDialogButtonBox::StandardButton, button);
        auto dialog = ShowSoundOpen();
        QVERIFY(dialog);
        QVERIFY(Click(*dialog, Path("kick.ktu")));
        QVERIFY(WaitForPreview(*dialog));
        const QString temp = QString::fromStdString(player_->CurrentPath());
        QVERIFY(QFile::exists(temp));

        kettrik::test::ClickThroughWindow(DialogButton(*dialog, button));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(),
                 button == QDialogButtonBox::Open ? QDialog::Accepted : QDialog::Rejected);
        // The checks below run only after the dialog is destroyed, so they cover what its
        // destruction does, not only its hiding.
        dialog.reset();
        QCOMPARE(player_->CurrentPath(), std::string());
        QVERIFY(!QFile::exists(temp));
    }

    void filtersMatchEitherCase_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("sound") << CKettrikFileDialog::SoundFilter << "Kettrik files (*.KTU, *.KTP)"
                               << QStringList{"KICK.KTU", "Snare.Ktp", "kick.ktu", "tom.KTP"};
        QTest::newRow("wave") << CKettrikFileDialog::WaveFilter << "Wave files (*.WAV)"
                              << QStringList{"KICK.WAV", "loop.wav"};
    }
    // The expected lists hold `KICK.KTU` and `kick.ktu` as separate files, so this test needs a
    // case-sensitive file system.
    void filtersMatchEitherCase() {
        QFETCH(QString, filter);
        QFETCH(QString, shown);
        QFETCH(QStringList, listed);
        for (const char* name : {"KICK.KTU", "Snare.Ktp", "tom.KTP", "KICK.WAV", "loop.wav",
                                 "notes.txt", "kick.ktu.bak"}) {
            QFile file(Path(QString::fromLatin1(name)));
            // Existing files, such as the `kick.ktu` copied in `init`, are left as they are.
            // Missing ones are created empty.
            if (!file.exists()) {
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        // A folder whose name matches the filter is left out of the comparison, because
        // `ListedFiles` skips folders.
        QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("drums.KTU")));

        auto dialog = Show(true, ".KTU", qPrintable(filter));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText(),
                 shown);
        // Retries because the model reads the folder asynchronously.
        QTRY_COMPARE(ListedFiles(*dialog), listed);
    }

    void pathNameAfterOk_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("typed"); // empty: click kick.ktu in the list
        QTest::addColumn<QString>("expected");
        // When saving, the default extension `.KTU` is added only to a name with no dot. Any
        // existing extension, even an unknown one like `.v2`, is kept.
        QTest::newRow("open, clicked") << true << ""
                                       << "kick.ktu";
        QTest::newRow("save, no extension") << false << "snare"
                                            << "snare.KTU";
        QTest::newRow("save, own extension") << false << "snare.ktp"
                                             << "snare.ktp";
        QTest::newRow("save, other dot") << false << "snare.v2"
                                         << "snare.v2";
    }
    void pathNameAfterOk() {
        QFETCH(bool, open);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        auto dialog = Show(open, ".KTU", CKettrikFileDialog::SoundFilter);
        QVERIFY(dialog);
        if (typed.isEmpty()) {
            QVERIFY(Click(*dialog, Path("kick.ktu")));
            kettrik::test::ClickThroughWindow(DialogButton(*dialog, QDialogButtonBox::Open));
        } else {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            edit->setFocus();
            QTest::keyClicks(edit, typed);
            // Return in the name box accepts the dialog. No saved name exists yet, so no overwrite
            // question interrupts it.
            QTest::keyClick(edit, Qt::Key_Return);
        }
        QCOMPARE(dialog->result(), QDialog::Accepted);
        QCOMPARE(dialog->PathName(), Path(expected));
    }

    void savingOverAFileAsksFirst_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("asks");
        QTest::newRow("OverwritePrompt") << int{CKettrikFileDialog::OverwritePrompt} << true;
        QTest::newRow("no prompt") << 0 << false;
    }
    void savingOverAFileAsksFirst() {
        QFETCH(int, flags);
        QFETCH(bool, asks);
        // Built directly, rather than through `Show`, so each data row can choose whether the
        // overwrite prompt flag is set.
        CKettrikFileDialog dialog(false, ".KTU", QString(),
                                  CKettrikFileDialog::HideReadOnly | flags,
                                  CKettrikFileDialog::SoundFilter, nullptr, *settings_, *player_);
        dialog.setDirectory(folder_->path());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        bool asked = false;
        // The question is modal; answer it "No" from inside its own event loop.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                kettrik::test::ClickThroughWindow(box->button(QMessageBox::No));
            }
        });
        answer.start(20);
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setFocus();
        // `kick.ktu` already exists from `init`, so saving under that name is an overwrite.
        QTest::keyClicks(edit, QStringLiteral("kick.ktu"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(asked, asks);
        // Without the prompt, the dialog accepts and hides. When asked, the No answer keeps it
        // open.
        QCOMPARE(dialog.isVisible(), asks); // "No" keeps the dialog open
    }
};

// Locals are destroyed in reverse order, so `home` is created before and outlives both the
// application and the test object. `qExec` calls `init` and `cleanup` around every slot and every
// data row.
int main(int argc, char** argv) {
    kettrik::test::PrivateHome home;
    QApplication app(argc, argv);
    FileDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "file_dialog_test.moc"
