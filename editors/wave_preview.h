// The waveform page's picture of one period of the oscillator's wave (the whole file for a
// WAV-file oscillator), noise jitter included, drawn with the engine's own waveform function.
// Dragging in it asks for the waveshape that makes the shaped sine pass through the pointer.
#pragma once

#include <QFrame>

#include "editors/editor_host.h"
#include "model/sound.h"

namespace kettrik {

class CWavePreview : public QFrame {
    Q_OBJECT
public:
    explicit CWavePreview(QWidget* parent = nullptr);

    void Bind(Oscillator& oscillator);
    // Tells where the sound's file lies, so a relative WAV file name is found beside it.
    void SetHost(const EditorHost* host) { host_ = host; }

    static constexpr QRgb WaveColour = 0xff0080f0;
    // Said under the picture while the WAV file cannot be read.
    static QString MissingFileText() { return QStringLiteral("WAV file missing"); }
    // Whether the last drawing found the oscillator's WAV file missing or unreadable.
    bool FileMissing() const { return fileMissing_; }

signals:
    // A drag through a point that a shaped sine can reach: the shape that does it.
    void shapeDragged(double shape);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Oscillator* oscillator_ = nullptr;
    const EditorHost* host_ = nullptr;
    bool fileMissing_ = false;
};

} // namespace kettrik
