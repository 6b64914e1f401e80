/*
 * Edits one oscillator's waveform, waveshape, noise and WAV file, writing each change straight
 * into the bound Oscillator. BindWaveform loads the controls with their signals blocked and then
 * turns on changeHandling_. Each text and slider handler checks that flag, so nothing reaches the
 * oscillator before a bind. The shape slider and the shape box mirror each other, and each one
 * suppresses the other's handler while it writes. A WAV file can arrive by button, file dialog or
 * drop, and always passes through TakeWavFile, which checks that the file opens, may copy its rate
 * and length, and falls back to Sine when no file remains.
 */
#include "editors/waveform_page.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "editors/dropped_file.h"
#include "editors/page_controls.h"
#include "editors/shape_slider.h"
#include "editors/wav_refusal.h"
#include "editors/wave_preview.h"
#include "engine/wav_reader.h"
#include "integration/kettrik_file_dialog.h"
#include "model/number_text.h"
#include "resources/dialog_builder.h"

namespace kettrik {

namespace {

// The spin keeps the platform's default range, in which the up arrow counts down.
constexpr int SpinLowest = 0;
constexpr int SpinHighest = 100;

const QString QuestionCaption = QStringLiteral("Kettrik Orvalene");
const QStringList WavExtensions = {QStringLiteral("wav")};

// Factory handed to BuildUi: only a control whose class is named CWavePreview gets a widget from
// it.
QWidget* MakePreview(const ControlTemplate& control, QWidget* parent) {
    return control.Class == QLatin1String("CWavePreview") ? new CWavePreview(parent) : nullptr;
}

} // namespace

CWaveformPage::CWaveformPage(SettingsStore& settings, AudioPlayer& player, QWidget* parent)
    : QWidget(parent), settings_(settings), player_(player) {
    // The controls must exist before ConnectSignals connects to them.
    ui_ = BuildUi<Ui::WaveformPage>(this, MakePreview);
    setAcceptDrops(true);
    ConnectSignals();
}

void CWaveformPage::ConnectSignals() {
    // Sine through Triangle share one handler; the WAV button needs OnWavFileButton, which may
    // open a dialog first.
    for (int form = Sine; form <= Triangle; ++form) {
        connect(WaveButton(form), &QPushButton::clicked, this,
                [this, form] { OnWaveButton(form); });
    }
    connect(ui_.WaveWavFile, &QPushButton::clicked, this, &CWaveformPage::OnWavFileButton);
    connect(ui_.Browse, &QPushButton::clicked, this, &CWaveformPage::Browse);
    connect(ShapeSlider(), &QSlider::valueChanged, this, &CWaveformPage::OnSliderMoved);
    connect(ShapeBox(), &QLineEdit::textChanged, this, &CWaveformPage::OnShapeBoxChanged);
    connect(ui_.NoiseFactor, &QLineEdit::textChanged, this, &CWaveformPage::OnNoiseFactorChanged);
    connect(ui_.NoiseType, &QLineEdit::textChanged, this, &CWaveformPage::OnNoiseTypeChanged);
    connect(ui_.NoiseTypeSpin, &UpDownControl::stepped, this, &CWaveformPage::OnNoiseTypeStepped);
    connect(ui_.LoopWav, &QCheckBox::clicked, this, &CWaveformPage::OnLoopWavClicked);
    connect(Preview(), &CWavePreview::shapeDragged, this, &CWaveformPage::OnShapeDragged);
    // The arrow keys in the Noise Type box step it like its spin.
    ui_.NoiseType->installEventFilter(this);
}

// Up passes +1, which OnNoiseTypeStepped subtracts, so Up lowers the number just as the spin does;
// returning true keeps the key from also moving the cursor.
bool CWaveformPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_.NoiseType && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            OnNoiseTypeStepped(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CWaveformPage::SetHost(EditorHost* host) {
    host_ = host;
    Preview()->SetHost(host);
}

CWavePreview* CWaveformPage::Preview() const {
    return ui_.Preview;
}
QSlider* CWaveformPage::ShapeSlider() const {
    return ui_.ShapeSlider;
}
QLineEdit* CWaveformPage::ShapeBox() const {
    return ui_.ShapeBox;
}
QPushButton* CWaveformPage::WaveButton(int waveForm) const {
    const std::array buttons = {ui_.WaveSine, ui_.WaveSawtooth, ui_.WaveSquare, ui_.WaveTriangle,
                                ui_.WaveWavFile};
    // The array order must match the waveform values from Sine to WavFileWave; at() throws for any
    // other value.
    return buttons.at(static_cast<std::size_t>(waveForm));
}

void CWaveformPage::SelectWaveButton(int waveForm) {
    WaveButton(waveForm)->setChecked(true);
}

bool CWaveformPage::WavButtonSelected() const {
    return ui_.WaveWavFile->isChecked();
}

void CWaveformPage::BindWaveform(Oscillator& oscillator) {
    oscillator_ = &oscillator;
    Preview()->Bind(oscillator);
    // An unknown waveform leaves whichever button was checked before.
    if (oscillator.WaveForm >= Sine && oscillator.WaveForm <= WavFileWave) {
        SelectWaveButton(oscillator.WaveForm);
    }
    UpdateWavControls();
    // From here on, user edits reach the oscillator; the writes below are still kept from the
    // handlers by their signal blockers.
    changeHandling_ = true;
    // Shown to six digits; the stored values keep all theirs until the user types, so
    // looking at the page never changes the sound.
    const auto write = [](QLineEdit* box, const std::string& text) {
        const QSignalBlocker blocker(box);
        ShowTextFromStart(box, QString::fromStdString(text));
    };
    write(ui_.ShapeBox, FormatGeneral(oscillator.CurveShape2, 6));
    {
        const QSignalBlocker blocker(ShapeSlider());
        ShapeSlider()->setValue(ShapeSliderPosition(oscillator.CurveShape2));
    }
    write(ui_.NoiseFactor, FormatGeneral(oscillator.NoiseBW, 6));
    write(ui_.NoiseType, FormatInt(oscillator.NoiseChangeRate));
    Preview()->update();
    // setChecked does not emit clicked, so binding leaves the oscillator's LoopWav as it was
    // stored.
    ui_.LoopWav->setChecked(oscillator.LoopWav != 0);
}

void CWaveformPage::UpdateWavControls() {
    // Visibility follows the checked button rather than the oscillator's WaveForm, so the controls
    // update as soon as a button is pressed.
    const bool wavFile = WavButtonSelected();
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui_.LoopWav, ui_.WavFileName, ui_.Browse}) {
        control->setVisible(wavFile);
    }
    Preview()->update();
    if (oscillator_ == nullptr) {
        return;
    }
    QLineEdit* fileBox = ui_.WavFileName;
    // Filled only when an oscillator is bound; the path is decoded from the local 8-bit encoding
    // in which TakeWavFile stored it.
    fileBox->setText(QString::fromLocal8Bit(GetText(oscillator_->WavFile)));
    fileBox->end(false); // the file name at the end of a long path stays in view
}

void CWaveformPage::OnWaveButton(int waveForm) {
    if (oscillator_ == nullptr) {
        return;
    }
    oscillator_->WaveForm = waveForm;
    UpdateWavControls();
}

void CWaveformPage::OnWavFileButton() {
    if (oscillator_ == nullptr) {
        return;
    }
    // A name of fewer than two bytes counts as no file, so the dialog opens before the WAV
    // waveform is chosen.
    if (GetText(oscillator_->WavFile).size() < 2) {
        Browse();
    }
    if (GetText(oscillator_->WavFile).size() > 1) {
        oscillator_->WaveForm = WavFileWave;
    } else {
        // After a cancel or a refusal, the Sine button is checked again so that the buttons and
        // the oscillator agree.
        oscillator_->WaveForm = Sine;
        SelectWaveButton(Sine);
    }
    UpdateWavControls();
}

void CWaveformPage::Browse() {
    if (oscillator_ == nullptr) {
        return;
    }
    QString chosen;
    {
        // The dialog is scoped so that it is destroyed before TakeWavFile can show its own message
        // boxes; a cancel leaves chosen empty.
        CKettrikFileDialog dialog(
            true, QStringLiteral(".wav"), QString(), CKettrikFileDialog::HideReadOnly,
            QString::fromLatin1(CKettrikFileDialog::WaveFilter), this, settings_, player_);
        if (dialog.exec() == QDialog::Accepted) {
            chosen = dialog.PathName();
        }
    }
    // Runs even after a cancel, so an existing file is checked again.
    TakeWavFile(chosen);
}

// A file dropped on the page is taken as if Browse had chosen it.
void CWaveformPage::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting needs a bound oscillator and a dragged file that DraggedFile matches to the wav
    // extension.
    if (oscillator_ != nullptr && !DraggedFile(event->mimeData(), WavExtensions).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore(); // the window may still want it: a sound file opens wherever it lands
    }
}

void CWaveformPage::dragMoveEvent(QDragMoveEvent* event) {
    // Repeats the enter test so the drop cursor stays consistent while the drag moves.
    if (oscillator_ != nullptr && !DraggedFile(event->mimeData(), WavExtensions).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CWaveformPage::dropEvent(QDropEvent* event) {
    const QString path = DraggedFile(event->mimeData(), WavExtensions);
    if (oscillator_ == nullptr || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The question about the sampling frequency waits until the drop is over, so the program
    // the file came from is not kept waiting for the answer.
    QMetaObject::invokeMethod(
        this, [this, path] { TakeWavFile(path); }, Qt::QueuedConnection);
}

void CWaveformPage::TakeWavFile(const QString& chosen) {
    if (oscillator_ == nullptr) {
        return;
    }
    Oscillator& o = *oscillator_;
    if (!chosen.isEmpty()) {
        // The path is measured in the bytes it is stored as, not in characters.
        const QByteArray encoded = QFile::encodeName(chosen);
        if (encoded.size() > WavPathLimit) {
            // Cutting the path would name another file; the old choice stays.
            QMessageBox::warning(this, QuestionCaption,
                                 QStringLiteral("The path of this WAV file is longer than %1 "
                                                "characters, which is more than a sound can "
                                                "hold. Please move or rename the file:\n%2")
                                     .arg(WavPathLimit)
                                     .arg(chosen));
        } else {
            SetText(o.WavFile, std::string_view(encoded.constData(),
                                                static_cast<std::size_t>(encoded.size())));
            o.WaveForm = WavFileWave;
            SelectWaveButton(WavFileWave);
        }
    }
    // Runs for a new name and an old one alike: the file is opened relative to the host's sound
    // folder, or as given when there is no host.
    if (GetText(o.WavFile).size() > 1) {
        if (OpenWavSource(o, host_ != nullptr ? host_->SoundFolder() : std::string()) ==
            WavOpenResult::Refused) {
            TellWavFileRefused(this);
        }
        const WavSource& source = o.Render.Source;
        // A file that could not be opened, whether refused or missing, is dropped from the
        // oscillator so the Sine fallback below applies. Otherwise the question is asked first,
        // and a rate of 0 then leaves the oscillator unchanged even after Yes.
        if (source.Cache == nullptr) {
            SetText(o.WavFile, "");
        } else if (QMessageBox::question(
                       this, QuestionCaption,
                       QStringLiteral("Set this oscillator to the sampling frequency and length "
                                      "of the WAV file?"),
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
                   source.SampleRate > 0) {
            o.StartF = source.SampleRate;
            o.EndF = source.SampleRate;
            // Length in milliseconds counted from StartT: 88200 frames at 44100 Hz give EndT =
            // StartT + 2000.
            o.EndT = static_cast<double>(source.FrameCount) * 1000.0 / source.SampleRate + o.StartT;
        }
        // The source stays open only for this check; PrepareRender opens it again for each render.
        CloseWavSource(o);
    }
    if (GetText(o.WavFile).size() < 2) {
        o.WaveForm = Sine;
        SelectWaveButton(Sine);
    }
    UpdateWavControls();
}

void CWaveformPage::OnSliderMoved(int position) {
    if (!changeHandling_ || oscillator_ == nullptr) {
        return;
    }
    oscillator_->CurveShape2 = SliderShape(position);
    Preview()->update();
    // Off while the box is written, so OnShapeBoxChanged does not replace the exact slider shape
    // with the three-digit text or move the slider back.
    changeHandling_ = false;
    ShowTextFromStart(ShapeBox(),
                      QString::fromStdString(FormatGeneral(oscillator_->CurveShape2, 3)));
    changeHandling_ = true;
}

void CWaveformPage::OnShapeBoxChanged() {
    if (!changeHandling_ || oscillator_ == nullptr) {
        return;
    }
    oscillator_->CurveShape2 = ParseReal(ShapeBox()->text().toStdString());
    Preview()->update();
    // The slider is moved with its signals blocked, so OnSliderMoved does not overwrite the typed
    // shape with the slider's stepped value.
    const QSignalBlocker blocker(ShapeSlider());
    ShapeSlider()->setValue(ShapeSliderPosition(oscillator_->CurveShape2));
}

void CWaveformPage::OnNoiseFactorChanged() {
    if (!changeHandling_ || oscillator_ == nullptr) {
        return;
    }
    oscillator_->NoiseBW = ParseReal(ui_.NoiseFactor->text().toStdString());
    Preview()->update();
}

void CWaveformPage::OnNoiseTypeChanged() {
    if (!changeHandling_ || oscillator_ == nullptr) {
        return;
    }
    // Truncated towards zero, held within 32 bits: 2.7 is 2, -1.5 is -1.
    const double typed = ParseReal(ui_.NoiseType->text().toStdString());
    oscillator_->NoiseChangeRate =
        static_cast<std::int32_t>(std::trunc(std::clamp(typed, -2147483648.0, 2147483647.0)));
}

void CWaveformPage::OnNoiseTypeStepped(int delta) {
    QLineEdit* box = ui_.NoiseType;
    // Clamped before and after the step: "150" with Down gives 100, and "5" with Up gives 4.
    const int position = std::clamp(ParseInt(box->text().toStdString()), SpinLowest, SpinHighest);
    // Writing the box fires textChanged, so OnNoiseTypeChanged stores the new value.
    ShowTextFromStart(box, QString::fromStdString(
                               FormatInt(std::clamp(position - delta, SpinLowest, SpinHighest))));
}

void CWaveformPage::OnLoopWavClicked(bool checked) {
    if (oscillator_ != nullptr) {
        oscillator_->LoopWav = checked ? 1 : 0;
    }
}

// The box's textChanged runs OnShapeBoxChanged, which stores the parsed shape and moves the slider
// too.
void CWaveformPage::OnShapeDragged(double shape) {
    // Through the box, like typing: the stored shape is its three-digit text.
    ShowTextFromStart(ShapeBox(), QString::fromStdString(FormatGeneral(shape, 3)));
}

} // namespace kettrik
