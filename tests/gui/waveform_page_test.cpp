// The waveform page as a user meets it: waveform buttons, a real WAV file chosen through the
// file dialog, the noise boxes and their spin, the slider, and the preview painted and
// dragged with the mouse.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "editors/wave_preview.h"
#include "editors/waveform_page.h"
#include "engine/render.h"
#include "gui/gui_test_support.h"
#include "model/sound_file.h"
#include "platform/audio_player.h"
#include "platform/settings_store.h"

using namespace kettrik;

namespace {

// A 16-bit mono PCM file of one sine period per 100 frames.
QString WriteWav(const QString& path, std::int32_t rate, std::int32_t frames) {
    QByteArray data;
    for (std::int32_t i = 0; i < frames; ++i) {
        // Each frame is 20000·sin(2πi/100), so the wave repeats every 100 frames and peaks at
        // 20000 of the 16-bit range; the tests below rely on both numbers when they find the peak
        // in the preview.
        const auto sample = static_cast<std::int16_t>(20000 * std::sin(i * 6.283185307 / 100));
        // Low byte first, then high byte: RIFF stores its 16-bit samples little-endian.
        data.append(static_cast<char>(sample & 0xff));
        data.append(static_cast<char>((sample >> 8) & 0xff));
    }
    // Both helpers write little-endian, as every WAV header field is.
    const auto u32 = [](std::uint32_t v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i) {
            b.append(static_cast<char>((v >> (8 * i)) & 0xff));
        }
        return b;
    };
    const auto u16 = [](std::uint16_t v) {
        QByteArray b;
        b.append(static_cast<char>(v & 0xff));
        b.append(static_cast<char>(v >> 8));
        return b;
    };
    // The data size goes into both the data chunk and the RIFF size, so it is taken once from the
    // finished sample bytes.
    const auto size = static_cast<std::uint32_t>(data.size());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qFatal("cannot write %s", qPrintable(path));
    }
    // A canonical 44-byte header: the RIFF size 36 + size counts "WAVE" (4), the fmt chunk with
    // its header (8 + 16) and the data chunk header (8). Format 1 is PCM, 1 channel, byte rate =
    // rate · 2 and block align 2 for one 16-bit mono frame.
    file.write("RIFF" + u32(36 + size) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
               u32(static_cast<std::uint32_t>(rate)) + u32(static_cast<std::uint32_t>(rate) * 2) +
               u16(2) + u16(16) + "data" + u32(size) + data);
    return path;
}

// The members are built in declaration order, so Folder, Settings and Player exist before Page's
// initializer hands Settings and Player to the page.
struct PageFixture {
    PageFixture()
        : Settings(Folder.filePath(QStringLiteral("settings.ini")).toStdString()),
          Page(std::make_unique<CWaveformPage>(Settings, Player)) {
        // Starts from a fresh oscillator and then pins the fields the tests read: CurveShape2 at 1
        // and NoiseBW at 0 keep the preview's picture the same from paint to paint.
        NewOscillator(Osc);
        Osc.Enabled = On;
        Osc.CurveShape2 = 1;
        Osc.NoiseBW = 0;
        // Written before the page exists, so the page meets this AutoPlay value from the start.
        Settings.WriteString(settings::FileDialog, settings::AutoPlay, "0");
        Page->show();
        // The page must be exposed before binding: isVisible in WavControlsShown and the grabbed
        // pictures only mean something on a shown widget.
        if (!QTest::qWaitForWindowExposed(Page.get())) {
            qFatal("the page did not show");
        }
        Page->BindWaveform(Osc);
    }
    const Ui::WaveformPage& Controls() const { return Page->Controls(); }
    // True only when all three WAV controls are visible; a check of one alone could pass while
    // another stayed hidden.
    bool WavControlsShown() const {
        return Controls().LoopWav->isVisible() && Controls().WavFileName->isVisible() &&
               Controls().Browse->isVisible();
    }
    // selectAll first, so the typed text replaces what the box held instead of being added to it.
    void Type(QLineEdit* box, const QString& text) const {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    // Grabs only the contents rectangle, so the coordinates in the preview tests count from its
    // inner top left.
    QImage Picture() const {
        CWavePreview* preview = Page->Preview();
        return preview->grab(preview->contentsRect()).toImage();
    }

    QTemporaryDir Folder;
    SettingsStore Settings;
    AudioPlayer Player;
    Oscillator Osc{};
    std::unique_ptr<CWaveformPage> Page;
};

// Answers the file dialog that opens next: a path to choose, or an empty one to cancel; then,
// when answer is given, the question that may follow.
void AnswerFileDialog(const QString& path, std::function<void(QMessageBox*)> answer = {}) {
    // The zero-delay timer fires once the event loop turns, which is inside the modal dialog that
    // the next click opens, so this must be called before that click. A failing QVERIFY here
    // returns from the lambda only.
    QTimer::singleShot(0, [path, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Queued before the dialog accepts, so it runs after the dialog closes, in the event loop
        // of the question box that follows.
        if (answer) {
            QTimer::singleShot(0, [answer] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                answer(box);
            });
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
}

// Checks that the box is the question about taking the file's rate and length before pressing the
// given button, so a different box fails the test instead of being answered.
std::function<void(QMessageBox*)> Press(QMessageBox::StandardButton button) {
    return [button](QMessageBox* box) {
        QCOMPARE(box->windowTitle(), QStringLiteral("Kettrik Orvalene"));
        QCOMPARE(box->text(), QStringLiteral("Set this oscillator to the sampling frequency and "
                                             "length of the WAV file?"));
        test::ClickThroughWindow(box->button(button));
    };
}

} // namespace

class WaveformPageTest : public QObject {
    Q_OBJECT
private slots:
    void cancellingTheFirstChoiceLeavesSine();
    void choosingAFileCanTakeItsRateAndLength();
    void answeringNoKeepsFrequencyAndTimes();
    void wavControlsFollowTheWaveform();
    void unreadableFileFallsBackToSine();
    void wavPathsASoundCannotKeepAreRefused_data();
    void wavPathsASoundCannotKeepAreRefused();
    void browseFindsAWavFileTypedWithoutItsExtension();
    void untouchedShapeAndNoiseKeepTheirDigits();
    void noiseBoxesAndSpin();
    void sliderAndShapeBox();
    void previewDrawsThePeriod();
    void previewDragSetsTheShape();
    void screenshots();
};

// An empty path makes AnswerFileDialog reject the dialog; with no file chosen, the waveform stays
// Sine and the WAV controls stay hidden.
void WaveformPageTest::cancellingTheFirstChoiceLeavesSine() {
    PageFixture f;
    AnswerFileDialog({});
    test::ClickThroughWindow(f.Controls().WaveWavFile);
    QCOMPARE(f.Osc.WaveForm, std::int32_t{Sine});
    QVERIFY(f.Controls().WaveSine->isChecked());
    QVERIFY(!f.WavControlsShown());
}

// 22050 frames at 44100 Hz last 500 ms; with StartT at 100, Yes sets EndT to 100 + 500 = 600 and
// both frequencies to the file's 44100.
void WaveformPageTest::choosingAFileCanTakeItsRateAndLength() {
    PageFixture f;
    const QString wav = WriteWav(f.Folder.filePath(QStringLiteral("knock.wav")), 44100, 22050);
    f.Osc.StartT = 100;
    AnswerFileDialog(wav, Press(QMessageBox::Yes));
    test::ClickThroughWindow(f.Controls().WaveWavFile);
    QCOMPARE(f.Osc.WaveForm, std::int32_t{WavFileWave});
    QCOMPARE(QString::fromLocal8Bit(GetText(f.Osc.WavFile)), wav);
    QCOMPARE(f.Osc.StartF, 44100.0);
    QCOMPARE(f.Osc.EndF, 44100.0);
    QCOMPARE(f.Osc.EndT, 600.0);
    QVERIFY(f.Controls().WaveWavFile->isChecked());
    QVERIFY(f.WavControlsShown());
    QCOMPARE(f.Controls().WavFileName->text(), wav);
    // The page opens the file only while it asks the question and leaves no cached source behind.
    QCOMPARE(f.Osc.Render.Source.Cache, nullptr); // open only while asking
}

// With No, StartF and EndT keep the values the fixture's fresh oscillator had: 2000 and 200.
void WaveformPageTest::answeringNoKeepsFrequencyAndTimes() {
    PageFixture f;
    const QString wav = WriteWav(f.Folder.filePath(QStringLiteral("knock.wav")), 44100, 22050);
    AnswerFileDialog(wav, Press(QMessageBox::No));
    test::ClickThroughWindow(f.Controls().WaveWavFile);
    QCOMPARE(f.Osc.StartF, 2000.0);
    QCOMPARE(f.Osc.EndT, 200.0);
    QCOMPARE(f.Osc.WaveForm, std::int32_t{WavFileWave});
    // Browse again and cancel: the file is kept, and the question comes again.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            test::ClickThroughWindow(box->button(QMessageBox::No));
        });
        dialog->reject();
    });
    test::ClickThroughWindow(f.Controls().Browse);
    QCOMPARE(QString::fromLocal8Bit(GetText(f.Osc.WavFile)), wav);
    QCOMPARE(f.Osc.WaveForm, std::int32_t{WavFileWave});
}

// The file and waveform are set on the oscillator directly and bound again, so the page starts
// with the WAV waveform and no dialog has to be answered.
void WaveformPageTest::wavControlsFollowTheWaveform() {
    PageFixture f;
    const QString wav = WriteWav(f.Folder.filePath(QStringLiteral("loop.wav")), 22050, 500);
    SetText(f.Osc.WavFile, wav.toStdString());
    f.Osc.WaveForm = WavFileWave;
    f.Page->BindWaveform(f.Osc);
    QVERIFY(f.WavControlsShown());
    const struct {
        QPushButton* Button;
        std::int32_t Form;
    } buttons[] = {{f.Controls().WaveSquare, Square},
                   {f.Controls().WaveSawtooth, Sawtooth},
                   {f.Controls().WaveTriangle, Triangle},
                   {f.Controls().WaveSine, Sine}};
    // Each of the four other waveforms hides the WAV controls and writes its own value into
    // WaveForm.
    for (const auto& b : buttons) {
        test::ClickThroughWindow(b.Button);
        QCOMPARE(f.Osc.WaveForm, b.Form);
        QVERIFY(!f.WavControlsShown());
    }
    // The file is still there: no dialog, the WAV waveform and its controls come back.
    test::ClickThroughWindow(f.Controls().WaveWavFile);
    QCOMPARE(f.Osc.WaveForm, std::int32_t{WavFileWave});
    QVERIFY(f.WavControlsShown());
    test::ClickThroughWindow(f.Controls().LoopWav);
    QCOMPARE(f.Osc.LoopWav, 1);
}

// The text file has the right extension but no WAV header inside it.
void WaveformPageTest::unreadableFileFallsBackToSine() {
    PageFixture f;
    const QString bogus = f.Folder.filePath(QStringLiteral("not-a.wav"));
    QFile file(bogus);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is no wave file at all, just text of some length............");
    file.close();
    // Its bytes read as a format the reader does not decode: the user is told so.
    QString told;
    AnswerFileDialog(bogus, [&told](QMessageBox* box) {
        told = box->windowTitle() + "|" + box->text();
        test::ClickThroughWindow(box->button(QMessageBox::Ok));
    });
    test::ClickThroughWindow(f.Controls().WaveWavFile);
    QCOMPARE(told, QStringLiteral("Kettrik|Sorry, compressed wav, i dont grok that yet!"));
    QCOMPARE(GetText(f.Osc.WavFile).size(), std::size_t{0});
    QCOMPARE(f.Osc.WaveForm, std::int32_t{Sine});
    QVERIFY(f.Controls().WaveSine->isChecked());
    // A file the reader refused is not a missing file: the preview's missing flag stays off after
    // the fall back to Sine.
    QVERIFY(!f.Page->Preview()->FileMissing());
    // A file that went missing after it was chosen: the picture draws a sine and says the
    // file is missing, while the sound keeps its waveform and file.
    const std::string gone = f.Folder.filePath(QStringLiteral("gone.wav")).toStdString();
    SetText(f.Osc.WavFile, gone);
    f.Osc.WaveForm = WavFileWave;
    f.Page->BindWaveform(f.Osc);
    // repaint paints at once, so the preview looks for the file during this call.
    f.Page->Preview()->repaint();
    QCOMPARE(f.Osc.WaveForm, std::int32_t{WavFileWave});
    QCOMPARE(std::string(GetText(f.Osc.WavFile)), gone);
    QVERIFY(f.Controls().WaveWavFile->isChecked());
    QVERIFY(f.Page->Preview()->FileMissing());
    test::SaveScreenshot(f.Page->Preview(), QStringLiteral("wave-preview-missing-file"));
    // Once the file is back, it is drawn again.
    WriteWav(QString::fromStdString(gone), 8000, 800);
    f.Page->Preview()->repaint();
    QVERIFY(!f.Page->Preview()->FileMissing());
}

// A WAV file path of exactly `length` bytes under `base`.
QString PathOfLength(const QString& base, int length) {
    // Adds directories of 150 characters until at most 201 characters are left, then fills the
    // rest with a file name so the total is length. Example: a base of 20 characters and length
    // 249 gives 20 + 151 = 171, then "/", 73 f's and ".wav", 171 + 1 + 73 + 4 = 249.
    QString path = base;
    while (length - path.size() > 201) {
        path += QLatin1Char('/') + QString(150, QLatin1Char('d'));
    }
    QDir().mkpath(path);
    // The name takes length − path.size() − 5 characters, leaving room for the slash and ".wav".
    path += QLatin1Char('/') + QString(length - path.size() - 5, QLatin1Char('f')) + ".wav";
    return path;
}

// A sound reads back WAV file paths of up to 249 bytes; longer ones are refused, by Browse and
// by a drop alike, and the oscillator keeps what it had.
void WaveformPageTest::wavPathsASoundCannotKeepAreRefused_data() {
    // Every length runs twice, once through Browse and once as a drop on the preview, with "taken"
    // telling whether the page keeps the path.
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<bool>("taken");
    for (const bool dropped : {false, true}) {
        const char* how = dropped ? "dropped" : "browsed";
        QTest::addRow("%s, 249 bytes", how) << 249 << dropped << true;
        QTest::addRow("%s, 250 bytes", how) << 250 << dropped << false;
        QTest::addRow("%s, 255 bytes", how) << 255 << dropped << false;
    }
}
void WaveformPageTest::wavPathsASoundCannotKeepAreRefused() {
    QFETCH(int, length);
    QFETCH(bool, dropped);
    QFETCH(bool, taken);
    PageFixture f;
    const QString wav = WriteWav(PathOfLength(f.Folder.path(), length), 8000, 800);
    // PathOfLength counts characters; this confirms they are also bytes, as the limit counts
    // bytes.
    QCOMPARE(QFile::encodeName(wav).size(), length);
    QStringList boxes;
    QTimer answerer;
    // Polls every 10 ms and answers whichever box is up with No, or with Ok where a box has no No,
    // noting each text so the test can tell the question from the refusal.
    QObject::connect(&answerer, &QTimer::timeout, [&boxes] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible()) {
            boxes << box->text();
            QAbstractButton* no = box->button(QMessageBox::No);
            test::ClickThroughWindow(no != nullptr ? no : box->button(QMessageBox::Ok));
        }
    });
    answerer.start(10);
    if (dropped) {
        QVERIFY(test::DropFiles(f.Page->Preview(), test::Files({wav})));
        // A drop has no dialog to answer, only the box that follows.
        QTRY_COMPARE(boxes.size(), 1);
    } else {
        AnswerFileDialog(wav);
        test::ClickThroughWindow(f.Controls().WaveWavFile); // no file yet: it browses
        QTRY_COMPARE(boxes.size(), 1);
    }
    // A taken path first brings the rate and length question; No keeps the oscillator's times
    // while the file and waveform change.
    if (taken) {
        QVERIFY2(boxes[0].startsWith(QStringLiteral("Set this oscillator")), qPrintable(boxes[0]));
        QCOMPARE(QString::fromLocal8Bit(GetText(f.Osc.WavFile)), wav);
        QCOMPARE(f.Osc.WaveForm, std::int32_t{WavFileWave});
        // And it comes back whole from a saved sound.
        auto sound = std::make_unique<Sound>();
        NewSound(*sound);
        sound->Oscillators[0] = f.Osc;
        const std::string file = f.Folder.filePath(QStringLiteral("kept.ktu")).toStdString();
        QVERIFY(SaveSound(file, *sound));
        LoadSound(file, *sound);
        QCOMPARE(QString::fromLocal8Bit(GetText(sound->Oscillators[0].WavFile)), wav);
    } else {
        // Refused paths bring one box naming the limit, and the oscillator keeps its empty file
        // and Sine.
        QVERIFY2(boxes[0].contains(QStringLiteral("longer than 249")), qPrintable(boxes[0]));
        QCOMPARE(GetText(f.Osc.WavFile).size(), std::size_t{0});
        QCOMPARE(f.Osc.WaveForm, std::int32_t{Sine});
    }
}

// A name typed without its extension finds the .wav file, as in the other file dialogs.
void WaveformPageTest::browseFindsAWavFileTypedWithoutItsExtension() {
    PageFixture f;
    const QString wav = WriteWav(f.Folder.filePath(QStringLiteral("loop.wav")), 8000, 800);
    bool typed = false;
    QTimer answerer; // types the name into the file dialog, then answers No to the question
    // On each tick this answers any question box with No, then types into the file dialog once;
    // the typed flag keeps later ticks from typing again while the dialog is still open.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->isVisible()) {
            QAbstractButton* no = box->button(QMessageBox::No);
            test::ClickThroughWindow(no != nullptr ? no : box->buttons().value(0));
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr || !dialog->isVisible() || typed) {
            return;
        }
        typed = true;
        // The dialog's file name box is found by its object name, fileNameEdit.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr);
        dialog->setDirectory(f.Folder.path());
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("loop"));
        QTest::keyClick(name, Qt::Key_Return);
        // A dialog still open after Return means the name found no file; rejecting it keeps the
        // test from hanging, and the checks below fail.
        if (dialog->isVisible()) {
            dialog->reject(); // the name was refused: the test fails below
        }
    });
    answerer.start(10);
    test::ClickThroughWindow(f.Controls().WaveWavFile);
    QVERIFY(typed);
    QCOMPARE(QString::fromLocal8Bit(GetText(f.Osc.WavFile)), wav);
    QCOMPARE(f.Osc.WaveForm, std::int32_t{WavFileWave});
}

// The boxes show six digits; the shape and noise the user did not type keep all of theirs.
void WaveformPageTest::untouchedShapeAndNoiseKeepTheirDigits() {
    // Values with more digits than the boxes show, to see that binding does not round the stored
    // numbers.
    PageFixture f;
    f.Osc.CurveShape2 = 1.23456789012;
    f.Osc.NoiseBW = 0.0123456789012;
    f.Page->BindWaveform(f.Osc);
    // Six significant digits: 1.23456789012 shows as "1.23457" and 0.0123456789012 as "0.0123457".
    QCOMPARE(f.Page->ShapeBox()->text(), QStringLiteral("1.23457"));
    QCOMPARE(f.Controls().NoiseFactor->text(), QStringLiteral("0.0123457"));
    // 4 is trunc(log10(1.23456789012) · 50) = trunc(4.58), the mapping previewDragSetsTheShape
    // checks for the slider.
    QCOMPARE(f.Page->ShapeSlider()->value(), 4);
    QCOMPARE(f.Osc.CurveShape2, 1.23456789012);
    QCOMPARE(f.Osc.NoiseBW, 0.0123456789012);
}

void WaveformPageTest::noiseBoxesAndSpin() {
    PageFixture f;
    const struct {
        const char* Text;
        std::int32_t Rate;
    } types[] = {{"2.7", 2}, {"-1.5", -1}, {"abc", 0}, {"7", 7}, {"1e12", 2147483647}};
    for (const auto& t : types) {
        f.Type(f.Controls().NoiseType, QString::fromLatin1(t.Text));
        QCOMPARE(f.Osc.NoiseChangeRate, t.Rate);
    }
    f.Type(f.Controls().NoiseFactor, QStringLiteral("0.25"));
    QCOMPARE(f.Osc.NoiseBW, 0.25);
    // The spin's up arrow counts down, never below 0; the down arrow counts up.
    const QList<QToolButton*> arrows = f.Controls().NoiseTypeSpin->findChildren<QToolButton*>();
    QCOMPARE(arrows.size(), 2);
    // Starting at 2, the first arrow goes to 1, and two more clicks stop at 0 instead of going
    // below it.
    f.Type(f.Controls().NoiseType, QStringLiteral("2"));
    test::ClickThroughWindow(arrows[0]);
    QCOMPARE(f.Osc.NoiseChangeRate, 1);
    test::ClickThroughWindow(arrows[0]);
    test::ClickThroughWindow(arrows[0]);
    QCOMPARE(f.Osc.NoiseChangeRate, 0);
    QCOMPARE(f.Controls().NoiseType->text(), QStringLiteral("0"));
    test::ClickThroughWindow(arrows[1]);
    QCOMPARE(f.Osc.NoiseChangeRate, 1);
    // The arrow keys in the box step it the same way.
    const struct {
        Qt::Key Key;
        std::int32_t Rate;
    } keys[] = {{Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Up, 2},
                {Qt::Key_Up, 1},   {Qt::Key_Up, 0},   {Qt::Key_Up, 0}};
    f.Controls().NoiseType->setFocus();
    for (const auto& k : keys) {
        QTest::keyClick(f.Controls().NoiseType, k.Key);
        QCOMPARE(f.Osc.NoiseChangeRate, k.Rate);
    }
    // Binding shows the stored values with six digits, their beginning in view.
    f.Osc.NoiseBW = 0.123456789;
    f.Page->BindWaveform(f.Osc);
    QCOMPARE(f.Controls().NoiseFactor->text(), QStringLiteral("0.123457"));
    // The cursor at 0 keeps the start of the number in view in a box that may be narrower than the
    // text.
    QCOMPARE(f.Controls().NoiseFactor->cursorPosition(), 0);
}

void WaveformPageTest::sliderAndShapeBox() {
    PageFixture f;
    f.Page->ShapeSlider()->setFocus();
    // Home puts the slider at its end, where the shape is 0.01 and the box shows it with no extra
    // digits.
    QTest::keyClick(f.Page->ShapeSlider(), Qt::Key_Home);
    QCOMPARE(f.Osc.CurveShape2, 0.01);
    QCOMPARE(f.Page->ShapeBox()->text(), QStringLiteral("0.01"));
    f.Type(f.Controls().ShapeBox, QStringLiteral("2"));
    QCOMPARE(f.Osc.CurveShape2, 2.0);
    // 15 is trunc(log10(2) · 50) = trunc(15.05), so typing into the box moves the slider as well.
    QCOMPARE(f.Page->ShapeSlider()->value(), 15);
}

void WaveformPageTest::previewDrawsThePeriod() {
    PageFixture f;
    const QImage clean = f.Picture();
    // The wave is drawn inside a 5-pixel margin on each side, so w and h are the drawing area and
    // every x and y below adds 5.
    const int w = clean.width() - 10;
    const int h = clean.height() - 10;
    // A clean sine: at a quarter period the wave is at +1, drawn at the bottom row.
    const QColor wave(0, 128, 240);
    // Looks up to two rows above and below, keeping inside the image, so rounding of the drawn
    // line does not fail the check.
    const auto drawnNear = [&](const QImage& image, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy) {
            if (y + dy >= 0 && y + dy < image.height() && image.pixelColor(x, y + dy) == wave) {
                return true;
            }
        }
        return false;
    };
    // Values grow downward here: +1 at a quarter period lands on the bottom row 5 + h, −1 at three
    // quarters on the top row 5.
    const int quarter = 5 + w / 4;
    QVERIFY(drawnNear(clean, quarter, 5 + h));
    QCOMPARE(clean.pixelColor(quarter, 5 + h / 2), QColor(Qt::white));
    QVERIFY(drawnNear(clean, 5 + 3 * w / 4, 5));
    QCOMPARE(clean.pixelColor(2, 2), QColor(Qt::white)); // the frame
    // Two grabs without noise are equal pixel for pixel, so the picture depends only on the
    // oscillator's settings.
    QCOMPARE(f.Picture(), clean);                        // without noise, always the same
    f.Osc.NoiseBW = 0.5;
    QVERIFY(f.Picture() != clean);
    // Drawing the noisy preview leaves the oscillator's render phase untouched.
    QCOMPARE(f.Osc.Render.Phase, 0.0);
    // A WAV file: the whole file across the width, read and closed again.
    const QString wav = WriteWav(f.Folder.filePath(QStringLiteral("knock.wav")), 44100, 400);
    SetText(f.Osc.WavFile, wav.toStdString());
    f.Osc.WaveForm = WavFileWave;
    f.Osc.NoiseBW = 0;
    const QImage file = f.Picture();
    QCOMPARE(f.Osc.WaveForm, std::int32_t{WavFileWave});
    QCOMPARE(f.Osc.Render.Source.Cache, nullptr);
    // Four periods of the file's sine: the first peak (at +20000/32768) at 1/16 of the width.
    QVERIFY(drawnNear(file, 5 + w / 16, 5 + static_cast<int>((20000.0 / 32768 + 1) * h * 0.5)));
}

void WaveformPageTest::previewDragSetsTheShape() {
    PageFixture f;
    CWavePreview* preview = f.Page->Preview();
    const QRect client = preview->contentsRect();
    const int w = client.width();
    const int h = client.height();
    // DragThroughWindow returns the widget that got the press; comparing it with the preview makes
    // sure the drag landed on it.
    const auto drag = [&](int x, int y) {
        const QPoint at = client.topLeft() + QPoint(x, y);
        QCOMPARE(test::DragThroughWindow(preview, at, {at}), preview);
    };
    drag(w / 8, 3 * h / 4);
    // The drag's row gives b = 2(y/h − 0.5) and its column c = sin(2πx/w), and the shape is log b
    // / log c. At (w/8, 3h/4), b ≈ 0.5 and c ≈ 0.707, so the shape is about 2 and the box shows
    // three significant digits.
    const double b = (static_cast<double>(3 * h / 4) / h - 0.5) * 2;
    const double c = std::sin(static_cast<double>(w / 8) / w * 6.283185308);
    const double expected = std::log(b) / std::log(c);
    QCOMPARE(f.Page->ShapeBox()->text(), QString::number(expected, 'g', 3));
    QCOMPARE(f.Osc.CurveShape2, QString::number(expected, 'g', 3).toDouble());
    // The slider holds trunc(log10(shape) · 50); for a shape near 2 that is 15.
    QCOMPARE(f.Page->ShapeSlider()->value(),
             static_cast<int>(std::trunc(std::log10(f.Osc.CurveShape2) * 50)));
    // The upper half of the right half works too.
    const auto shapeAt = [&](int x, int y) {
        double bb = (static_cast<double>(y) / h - 0.5) * 2;
        double cc = std::sin(static_cast<double>(x) / w * 6.283185308);
        bb = -bb;
        cc = -cc;
        return QString::number(std::log(bb) / std::log(cc), 'g', 3).toDouble();
    };
    drag(5 * w / 8, h / 5);
    QCOMPARE(f.Osc.CurveShape2, shapeAt(5 * w / 8, h / 5));
    // The left edge, the wrong halves and the centre row change nothing.
    const double shape = f.Osc.CurveShape2;
    // At x = 0, c is 0; in the lower left and the upper right halves b and c have opposite signs,
    // so one logarithm would be of a negative number. The test expects none of these drags to
    // change the shape.
    QList<QPoint> idle = {QPoint(0, 3 * h / 4), QPoint(w / 8, h / 4), QPoint(5 * w / 8, 3 * h / 4)};
    // Only an even height puts h/2 exactly on the centre row, where b is 0.
    if (h % 2 == 0) {
        idle << QPoint(w / 8, h / 2);
    }
    for (const QPoint& p : idle) {
        drag(p.x(), p.y());
        QVERIFY2(f.Osc.CurveShape2 == shape,
                 qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }
}

// Three states of the page saved as pictures: a noisy sine, a narrow square and a WAV file from
// the example samples.
void WaveformPageTest::screenshots() {
    PageFixture f;
    f.Osc.NoiseBW = 0.1;
    f.Page->BindWaveform(f.Osc);
    test::SaveScreenshot(f.Page.get(), QStringLiteral("waveform-sine-noise"));
    f.Osc.NoiseBW = 0;
    f.Osc.WaveForm = Square;
    f.Osc.CurveShape2 = 5;
    f.Page->BindWaveform(f.Osc);
    test::SaveScreenshot(f.Page.get(), QStringLiteral("waveform-square-narrow"));
    const QString wav = QStringLiteral(EXAMPLES_DIR "/samples/knock.wav");
    SetText(f.Osc.WavFile, wav.toStdString());
    f.Osc.WaveForm = WavFileWave;
    f.Osc.CurveShape2 = 1;
    f.Page->BindWaveform(f.Osc);
    test::SaveScreenshot(f.Page.get(), QStringLiteral("waveform-wav-file"));
    // The example file is read, so the page keeps the WAV waveform instead of falling back to
    // Sine.
    QCOMPARE(f.Osc.WaveForm, std::int32_t{WavFileWave});
}

int main(int argc, char** argv) {
    // PrivateHome is made before the QApplication, so the application starts with it in place.
    test::PrivateHome home;
    QApplication application(argc, argv);
    // The shared noise generator starts from a fixed state before any test, so noisy previews
    // start from the same state on every run.
    SetNoiseRandomState(1);
    WaveformPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "waveform_page_test.moc"
