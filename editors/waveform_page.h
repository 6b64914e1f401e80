// The page that edits the selected oscillator's sound source: waveform, waveshape, noise and
// the WAV file of a WAV-file oscillator. Edits go into the oscillator at once and are recorded
// by the next commit that anything else makes.
#pragma once

#include <QWidget>

#include "model/sound.h"
#include "model/sound_file.h"
#include "resources/waveform_page_controls.h"

namespace kettrik {

class AudioPlayer;
class EditorHost;
class SettingsStore;

class CWaveformPage : public QWidget {
    Q_OBJECT
public:
    // The settings and the player serve the file dialog's preview when a WAV file is chosen.
    CWaveformPage(SettingsStore& settings, AudioPlayer& player, QWidget* parent = nullptr);

    void SetHost(EditorHost* host);

    void BindWaveform(Oscillator& oscillator);

    const Ui::WaveformPage& Controls() const { return ui_; }
    CWavePreview* Preview() const;
    QSlider* ShapeSlider() const;
    QLineEdit* ShapeBox() const;

    // The longest WAV file path a sound keeps, in bytes: the oscillator could hold a few more,
    // but a saved sound reads back no more than this, and a cut path names another file.
    static constexpr int WavPathLimit = static_cast<int>(StoredTextLimit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ConnectSignals();
    void UpdateWavControls();
    void SelectWaveButton(int waveForm);
    bool WavButtonSelected() const;
    void OnWaveButton(int waveForm);
    void OnWavFileButton();
    void Browse();
    // Browse's work after the file dialog: the chosen file (none when empty) becomes the WAV
    // file, and the user is asked whether the oscillator takes its rate and length.
    void TakeWavFile(const QString& chosen);
    void OnSliderMoved(int position);
    void OnShapeBoxChanged();
    void OnNoiseFactorChanged();
    void OnNoiseTypeChanged();
    void OnNoiseTypeStepped(int delta);
    void OnLoopWavClicked(bool checked);
    void OnShapeDragged(double shape);
    // The button of a waveform (Sine to WavFileWave).
    QPushButton* WaveButton(int waveForm) const;

    SettingsStore& settings_;
    AudioPlayer& player_;
    Ui::WaveformPage ui_;
    EditorHost* host_ = nullptr;
    Oscillator* oscillator_ = nullptr;
    bool changeHandling_ = false;
};

} // namespace kettrik
