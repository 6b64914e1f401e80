// What a newcomer meets in the first minute: the first Open shows the example library and
// plays what is selected; the file dialog then opens where it was left, at the size and
// column widths it had; typed names get lower-case extensions; a missing sound device is
// told once in the window; --help and --version give way to files of those names.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/command_line.h"
#include "app/render_view.h"
#include "editors/waveform_page.h"
#include "engine/temp_wav_file.h"
#include "gui/gui_test_support.h"
#include "gui/window_fixture.h"
#include "integration/kettrik_file_dialog.h"
#include "platform/executable_path.h"

using kettrik::CKettrikFileDialog;
using kettrik::test::ClickThroughWindow;
using kettrik::test::Window;

namespace {

// The build tree is laid out like an installation: the tests find the examples from their
// own executable, as the installed program does.
QString ExamplesFolder() {
    return QString::fromStdString(kettrik::InstalledExamplesFolder());
}

QTreeView* DetailView(QFileDialog& dialog) {
    return dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
}

// Clicks the file's row in the detail view, as the user would, once the folder is read.
bool ClickFile(QFileDialog& dialog, const QString& path) {
    QTreeView* tree = DetailView(dialog);
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    QRect rect;
    const bool shown = QTest::qWaitFor([&] {
        rect = tree->visualRect(model->index(path));
        return rect.isValid() && !rect.isEmpty();
    });
    if (!shown) {
        return false;
    }
    ClickThroughWindow(tree->viewport(), Qt::LeftButton, {}, rect.center());
    return tree->currentIndex() == model->index(path);
}

// Types into the file name box and presses Enter.
void TypeFileName(QFileDialog& dialog, const QString& text) {
    // Keys go to the active window; the platform here does not activate a modal dialog.
    QApplication::setActiveWindow(&dialog);
    (void)QTest::qWaitForWindowActive(&dialog);
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ClickThroughWindow(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

QPushButton* DialogButton(QFileDialog& dialog, QDialogButtonBox::StandardButton which) {
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which);
}

QList<int> ColumnWidths(QFileDialog& dialog) {
    QList<int> widths;
    QHeaderView* header = DetailView(dialog)->header();
    for (int i = 0; i < 4; ++i) {
        widths << header->sectionSize(i);
    }
    return widths;
}

} // namespace

class FirstRunTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<kettrik::SettingsStore> settings_;
    std::unique_ptr<kettrik::AudioPlayer> player_;

    std::unique_ptr<CKettrikFileDialog> ShowDialog() {
        auto dialog = std::make_unique<CKettrikFileDialog>(
            true, QStringLiteral(".ktu"), QString(), CKettrikFileDialog::HideReadOnly,
            QString::fromLatin1(CKettrikFileDialog::SoundFilter), nullptr, *settings_, *player_);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) {
            return nullptr;
        }
        return dialog;
    }

private slots:
    void initTestCase() { QVERIFY2(!ExamplesFolder().isEmpty(), "no examples beside the tests"); }
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        settings_ = std::make_unique<kettrik::SettingsStore>(
            folder_->filePath(QStringLiteral("settings.ini")).toStdString());
        player_ = std::make_unique<kettrik::AudioPlayer>();
    }
    void cleanup() {
        player_.reset();
        settings_.reset();
        folder_.reset();
    }

    // Ctrl+O on a fresh installation: the examples, whole columns, and a click plays.
    void firstOpenShowsTheExamplesAndPlaysThem() {
        Window w;
        QString firstFolder;
        bool clicked = false;
        QString comment;
        std::string played;
        QList<int> columns;
        QList<int> needed;
        kettrik::test::WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            firstFolder = dialog->directory().absolutePath();
            clicked = ClickFile(*dialog, dialog->directory().filePath(QStringLiteral("snare.ktu")));
            auto* kettrikDialog = qobject_cast<CKettrikFileDialog*>(dialog);
            QVERIFY(kettrikDialog != nullptr);
            comment = kettrikDialog->PreviewControls().Comment->toPlainText();
            QVERIFY(QTest::qWaitFor([&] { return !kettrikDialog->PreviewRendering(); }, 60000));
            played = w.Player.CurrentPath();
            // Every cell of the clicked row fits its column.
            QTreeView* tree = DetailView(*dialog);
            const QModelIndex row = tree->currentIndex();
            for (int column = 0; column < 4; ++column) {
                const QModelIndex cell = row.siblingAtColumn(column);
                const QString text = cell.data().toString();
                columns << tree->header()->sectionSize(column);
                needed << tree->fontMetrics().horizontalAdvance(text) +
                              (column == 0 ? tree->iconSize().width() : 0);
            }
            kettrik::test::SaveScreenshot(dialog, QStringLiteral("first_open"));
            ClickThroughWindow(DialogButton(*dialog, QDialogButtonBox::Cancel));
        });
        QTest::keyClick(w.Dialog.get(), Qt::Key_O, Qt::ControlModifier);

        QCOMPARE(firstFolder, QDir(ExamplesFolder()).absolutePath());
        QVERIFY(clicked);
        QVERIFY2(comment.startsWith(QLatin1String("Snare")), qPrintable(comment));
        // Auto Play is on from the start: the selected sound was rendered and handed over.
        QVERIFY2(QString::fromStdString(played).startsWith(
                     QString::fromStdString(kettrik::PrivateTempFolder())),
                 played.c_str());
        for (int column = 0; column < 4; ++column) {
            QVERIFY2(columns[column] >= needed[column],
                     qPrintable(QStringLiteral("column %1: %2 px for %3 px of text")
                                    .arg(column)
                                    .arg(columns[column])
                                    .arg(needed[column])));
        }
    }

    // The folder of the chosen file, the size and the column widths come back next time.
    void theDialogOpensAsItWasLeft() {
        QTemporaryDir sounds;
        const QString kick = sounds.filePath(QStringLiteral("kick.ktu"));
        QVERIFY(QFile::copy(ExamplesFolder() + QStringLiteral("/kick.ktu"), kick));

        auto first = ShowDialog();
        QVERIFY(first);
        QCOMPARE(first->directory().absolutePath(), QDir(ExamplesFolder()).absolutePath());
        TypeFileName(*first, sounds.path()); // Enter on a folder goes there
        QTRY_COMPARE(first->directory().absolutePath(), QDir(sounds.path()).absolutePath());
        QVERIFY(ClickFile(*first, kick));
        // The user drags the edge of the window and the boundary after the name column.
        const QSize size = first->size() + QSize(60, 40);
        first->resize(size);
        QHeaderView* header = DetailView(*first)->header();
        const int boundary = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
        const QPoint grab(boundary, header->height() / 2);
        QCOMPARE(kettrik::test::WidgetUnder(header->viewport(), grab), header->viewport());
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, grab);
        QTest::mouseMove(header->viewport(), grab + QPoint(45, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, grab + QPoint(45, 0));
        const QList<int> columns = ColumnWidths(*first);
        ClickThroughWindow(DialogButton(*first, QDialogButtonBox::Open));
        QCOMPARE(first->result(), QDialog::Accepted);
        first.reset();

        auto second = ShowDialog();
        QVERIFY(second);
        QCOMPARE(second->directory().absolutePath(), QDir(sounds.path()).absolutePath());
        QCOMPARE(second->size(), size);
        QCOMPARE(ColumnWidths(*second), columns);
        second.reset();

        // Cancel keeps the folder of the last chosen file, but not a folder only looked at.
        auto third = ShowDialog();
        QVERIFY(third);
        TypeFileName(*third, ExamplesFolder());
        QTRY_COMPARE(third->directory().absolutePath(), QDir(ExamplesFolder()).absolutePath());
        ClickThroughWindow(DialogButton(*third, QDialogButtonBox::Cancel));
        third.reset();
        auto fourth = ShowDialog();
        QVERIFY(fourth);
        QCOMPARE(fourth->directory().absolutePath(), QDir(sounds.path()).absolutePath());
    }

    // Settings edited by hand or left by a folder that has gone: the dialog opens as new.
    void damagedLayoutSettingsAreIgnored_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("folder that is gone") << "LastFolder"
                                             << "/nonexistent/kettrik/sounds";
        QTest::newRow("a file, not a folder") << "LastFolder"
                                              << "/etc/hostname";
        QTest::newRow("columns not numbers") << "ColumnWidths"
                                             << "wide,wider,widest,x";
        QTest::newRow("three columns") << "ColumnWidths"
                                       << "100,100,100";
        QTest::newRow("column too wide") << "ColumnWidths"
                                         << "100,100,100,99999999";
        QTest::newRow("column negative") << "ColumnWidths"
                                         << "100,-100,100,100";
        QTest::newRow("width negative") << "Width"
                                        << "-500";
        QTest::newRow("height huge") << "Height"
                                     << "2000000000";
    }
    void damagedLayoutSettingsAreIgnored() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        auto fresh = ShowDialog();
        QVERIFY(fresh);
        const QList<int> defaultColumns = ColumnWidths(*fresh);
        const QSize defaultSize = fresh->size();
        fresh.reset(); // closing without done() stores nothing
        settings_->WriteString("KettrikFileDialog", "Width", "700");
        settings_->WriteString("KettrikFileDialog", "Height", "450");
        settings_->WriteString("KettrikFileDialog", key.toStdString(), value.toStdString());

        auto dialog = ShowDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->directory().absolutePath(), QDir(ExamplesFolder()).absolutePath());
        QCOMPARE(ColumnWidths(*dialog), defaultColumns);
        const QSize screen = dialog->screen()->availableGeometry().size();
        QVERIFY(dialog->width() <= screen.width() && dialog->height() <= screen.height());
        QVERIFY(dialog->width() >= dialog->minimumSizeHint().width());
        QVERIFY(dialog->height() >= dialog->minimumSizeHint().height());
        if (key == QLatin1String("Width") || key == QLatin1String("Height")) {
            QVERIFY(dialog->size() != QSize(700, 450));
        } else {
            QCOMPARE(dialog->size(), QSize(700, 450));
        }
        Q_UNUSED(defaultSize);
    }

    // A name typed without an extension gets the lower-case one, in both save dialogs.
    void typedNamesGetLowerCaseExtensions_data() {
        QTest::addColumn<bool>("wave");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Save As") << false << "snare.ktu";
        QTest::newRow("Write WAV file") << true << "snare.wav";
    }
    void typedNamesGetLowerCaseExtensions() {
        QFETCH(bool, wave);
        QFETCH(QString, expected);
        Window w;
        kettrik::test::WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            TypeFileName(*dialog, w.Folder.filePath(QStringLiteral("snare")));
        });
        if (wave) {
            ClickThroughWindow(w.Controls().WriteWav);
            QVERIFY(w.WaitForRender());
        } else {
            QTest::keyClick(w.Dialog.get(), Qt::Key_S, Qt::ControlModifier); // untitled: Save As
        }
        QTRY_VERIFY(QFile::exists(w.Folder.filePath(expected)));
        QCOMPARE(
            QDir(w.Folder.path()).entryList({QStringLiteral("snare*")}, QDir::Files, QDir::Name),
            QStringList{expected});
    }

    // The white box's tooltip says what it is for, not the file type's internal text that
    // shares its id in the string table.
    void renderViewSaysWhatItDoes() {
        Window w;
        const QString tip = w.Dialog->RenderArea()->toolTip();
        for (const char* part : {"rendered sound", "Drag", "WAV"}) {
            QVERIFY2(tip.contains(QLatin1String(part)), qPrintable(tip));
        }
        QVERIFY2(!tip.contains(QLatin1String("KettrikFile")), qPrintable(tip));
    }

    // Play without a device, first in the file dialog's Auto Play: the dialog says so where
    // the user is listening, naming the device with a hint; the main window's render view
    // says it too and keeps saying it through later Plays, which try again without a word.
    // A dialog opened later shows it from the start.
    void noSoundDeviceIsToldWhereTheUserIs() {
        qputenv("KETTRIK_AUDIO_DEVICE", "kettrik_no_such_device");
        auto restore = qScopeGuard([] { qputenv("KETTRIK_AUDIO_DEVICE", "null"); });
        Window w;
        kettrik::RenderView* view = w.Dialog->RenderArea();
        const QString kick = kettrik::test::Examples + QStringLiteral("/kick.ktu");
        QString toldInDialog;
        kettrik::test::WhenShown<QFileDialog>([&](QFileDialog* shown) {
            auto* dialog = qobject_cast<CKettrikFileDialog*>(shown);
            dialog->setDirectory(kettrik::test::Examples);
            QVERIFY(ClickFile(*dialog, kick)); // Auto Play is on: it renders and plays
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->SoundNotice().isEmpty(), 30000);
            toldInDialog = dialog->SoundNotice();
            auto* notice = dialog->findChild<QLabel*>(QStringLiteral("soundNotice"));
            QVERIFY(notice->isVisible());
            kettrik::test::SaveScreenshot(dialog, QStringLiteral("no_sound_device_file_dialog"));
            dialog->reject();
        });
        QTest::keyClick(w.Dialog.get(), Qt::Key_O, Qt::ControlModifier);
        for (const char* part :
             {"\"kettrik_no_such_device\"", "KETTRIK_AUDIO_DEVICE", "pipewire-alsa"}) {
            QVERIFY2(toldInDialog.contains(QLatin1String(part)), qPrintable(toldInDialog));
        }
        QTRY_COMPARE(view->Notice(), toldInDialog);
        QCOMPARE(view->toolTip(), view->Notice());

        // Plays in the window that fail again keep the notice, since there is still no sound.
        QVERIFY(w.Activate());
        ClickThroughWindow(w.Controls().Play);
        QVERIFY(w.WaitForRender());
        QVERIFY(w.Player.WaitUntilIdle(5000));
        QTest::qWait(200); // a report would be on its way by now
        QCoreApplication::processEvents();
        QCOMPARE(view->Notice(), toldInDialog);
        kettrik::test::SaveScreenshot(w.Dialog.get(), QStringLiteral("no_sound_device"));

        QString toldAtOnce;
        kettrik::test::WhenShown<QFileDialog>([&](QFileDialog* shown) {
            toldAtOnce = qobject_cast<CKettrikFileDialog*>(shown)->SoundNotice();
            shown->reject();
        });
        QTest::keyClick(w.Dialog.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(toldAtOnce, toldInDialog);
    }

    void helpAndVersionGiveWayToFiles_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("existingFile");
        QTest::addColumn<int>("request");
        using kettrik::InfoRequest;
        QTest::newRow("--help") << QStringList{"--help"} << "" << int(InfoRequest::Help);
        QTest::newRow("--version") << QStringList{"--version"} << "" << int(InfoRequest::Version);
        QTest::newRow("-h") << QStringList{"-h"} << "" << int(InfoRequest::Help);
        QTest::newRow("-v") << QStringList{"-v"} << "" << int(InfoRequest::Version);
        QTest::newRow("a file named -v") << QStringList{"-v"} << "-v" << int(InfoRequest::None);
        QTest::newRow("a file named --help")
            << QStringList{"--help"} << "--help" << int(InfoRequest::None);
        QTest::newRow("a file named --version")
            << QStringList{"--version"} << "--version" << int(InfoRequest::None);
        QTest::newRow("with more words")
            << QStringList{"--help", "me"} << "" << int(InfoRequest::None);
        QTest::newRow("a sound") << QStringList{"kick.ktu"} << "" << int(InfoRequest::None);
        QTest::newRow("nothing") << QStringList{} << "" << int(InfoRequest::None);
    }
    void helpAndVersionGiveWayToFiles() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, existingFile);
        QFETCH(int, request);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder_->path()));
        auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        if (!existingFile.isEmpty()) {
            QFile file(existingFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(int(kettrik::InfoRequestFor(arguments)), request);
        // And the file then opens as the document, as any other path would.
        if (!existingFile.isEmpty()) {
            const kettrik::StartupCommand command = kettrik::ParseCommandLine(arguments);
            QCOMPARE(command.Form, kettrik::StartupCommand::Kind::OpenFile);
            QCOMPARE(command.FilePath, existingFile);
        }
    }

    // On a light and on a dark desktop scheme the program's icons read against their
    // buttons, and a checked push button (the chosen waveform, the oscillator's state) stands
    // out from an unchecked one: at least 3:1 in both cases, measured on the window's
    // pixels. What the program paints itself keeps its colours (the render view stays white).
    void iconsAndCheckedButtonsContrastOnLightAndDarkPalettes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void iconsAndCheckedButtonsContrastOnLightAndDarkPalettes() {
        QFETCH(bool, dark);
        const QString previousStyle = QApplication::style()->name(); // setStyle deletes it
        const QPalette previousPalette = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette palette = QApplication::style()->standardPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(45, 45, 48));
            palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
            palette.setColor(QPalette::Base, QColor(30, 30, 32));
            palette.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
            palette.setColor(QPalette::Text, QColor(230, 230, 230));
            palette.setColor(QPalette::Button, QColor(55, 55, 58));
            palette.setColor(QPalette::ButtonText, QColor(230, 230, 230));
            palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
            palette.setColor(QPalette::HighlightedText, Qt::white);
        }
        QApplication::setPalette(palette);
        auto restore = qScopeGuard([&] {
            QApplication::setPalette(previousPalette);
            QApplication::setStyle(previousStyle);
        });

        Window w(kettrik::test::OpenCommand(ExamplesFolder() + QStringLiteral("/kick.ktu")));
        w.ClickTab(w.Parameters(), 2);
        const kettrik::Ui::WaveformPage& wave = w.Dialog->WaveformPage()->Controls();
        QVERIFY(wave.WaveSine->isChecked() && !wave.WaveSawtooth->isChecked());
        const QImage checked = wave.WaveSine->grab().toImage();
        const QImage unchecked = wave.WaveSawtooth->grab().toImage();
        const double stateContrast = Contrast(Face(checked), Face(unchecked));
        QVERIFY2(stateContrast >= 3.0, qPrintable(QString::number(stateContrast)));
        for (const QImage& button : {checked, unchecked}) {
            const double iconContrast = StrongestContrast(button, Face(button));
            QVERIFY2(iconContrast >= 3.0, qPrintable(QString::number(iconContrast)));
        }
        const double stateButtons = Contrast(Face(w.Controls().StateOn->grab().toImage()),
                                             Face(w.Controls().StateOff->grab().toImage()));
        QVERIFY2(stateButtons >= 3.0, qPrintable(QString::number(stateButtons)));

        ClickThroughWindow(w.Controls().Play);
        QVERIFY(w.WaitForRender());
        const QImage picture = w.Dialog->RenderArea()->Picture();
        QCOMPARE(QColor(picture.pixel(0, 0)), QColor(Qt::white));
        kettrik::test::SaveScreenshot(w.Dialog.get(), dark ? QStringLiteral("dark_palette")
                                                           : QStringLiteral("light_palette"));
    }

private:
    // WCAG's relative luminance and contrast ratio.
    static double Luminance(const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    }
    static double Contrast(const QColor& a, const QColor& b) {
        const double la = Luminance(a);
        const double lb = Luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
    // A button's face: the colour most of its inner pixels have.
    static QColor Face(const QImage& image) {
        QHash<QRgb, int> counts;
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
            for (int x = 3; x < image.width() - 3; ++x) {
                ++counts[image.pixel(x, y)];
            }
        }
        QRgb most = 0;
        int best = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > best) {
                best = it.value();
                most = it.key();
            }
        }
        return QColor(most);
    }
    // The strongest contrast to the face inside the button's frame: its icon's stroke.
    static double StrongestContrast(const QImage& image, const QColor& face) {
        double strongest = 1.0;
        for (int y = 4; y < image.height() - 4; ++y) {
            for (int x = 4; x < image.width() - 4; ++x) {
                strongest = std::max(strongest, Contrast(QColor(image.pixel(x, y)), face));
            }
        }
        return strongest;
    }
};

int main(int argc, char** argv) {
    kettrik::test::PrivateHome home;
    QApplication app(argc, argv);
    FirstRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "first_run_test.moc"
