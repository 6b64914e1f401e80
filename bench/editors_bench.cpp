// Timings of the parameter editors, run on the offscreen platform: one paint of the envelope
// graph, one drag step (the four boxes rewritten and the graph repainted) and one paint of the
// wave preview of a WAV file.
#include <memory>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "editors/curve_display.h"
#include "editors/envelope_page.h"
#include "editors/wave_preview.h"
#include "editors/waveform_page.h"
#include "model/sound.h"
#include "platform/audio_player.h"
#include "platform/settings_store.h"

using namespace kettrik;

namespace {

// Folder is declared before Settings, so it is built first and the settings file path can be taken
// from it in the initializer list; reordering these members would break that.
struct EnvelopeSetup {
    EnvelopeSetup()
        : Settings(Folder.filePath(QStringLiteral("settings.ini")).toStdString()),
          Table(std::make_unique<Sound>()) {
        // The first oscillator gets a start of 450, an end of 60 and a curve shape of 0.3, so the
        // graph has a shaped line to draw.
        NewSound(*Table);
        Oscillator& o = Table->Oscillators[0];
        o.StartF = 450;
        o.EndF = 60;
        o.CurveShape0 = 0.3;
        Page = std::make_unique<CEnvelopePage>(Settings, Table->Oscillators);
        Page->BindEnvelope(FrequencyEnvelope(o, Range));
        Page->show();
        // Handling the pending events and painting once before the constructor returns means every
        // timed loop starts with a shown, already painted page.
        QApplication::processEvents();
        Page->CurveDisplay()->repaint();
    }
    QTemporaryDir Folder;
    SettingsStore Settings;
    std::unique_ptr<Sound> Table;
    std::unique_ptr<CEnvelopePage> Page;
    double Range = 0.0;
};

void CurveDisplayPaint(benchmark::State& state) {
    EnvelopeSetup setup;
    CCurveDisplay* display = setup.Page->CurveDisplay();
    for (auto _ : state) {
        display->repaint();
    }
}
BENCHMARK(CurveDisplayPaint)->Unit(benchmark::kMillisecond);

void CurveDisplayDragStep(benchmark::State& state) {
    EnvelopeSetup setup;
    CCurveDisplay* display = setup.Page->CurveDisplay();
    const CurveHandles h = display->Handles();
    // The drag begins at the end handle, offset by the contents rectangle. The press is sent only
    // once, so each timed move is a drag step.
    const QPoint start = display->contentsRect().topLeft() + QPoint(h.EndX, h.EndY);
    QMouseEvent press(QEvent::MouseButtonPress, start, display->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(display, &press);
    int step = 0;
    for (auto _ : state) {
        // Step 0 moves to (-40, -40) from the handle and step 29 to (-11, -69); step 30 wraps back
        // to the first point.
        const QPoint to = start + QPoint(-40 + step % 30, -40 - step % 30);
        QMouseEvent move(QEvent::MouseMove, to, display->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(display, &move);
        // repaint paints at once, so the graph's redraw falls inside the timed step.
        display->repaint();
        ++step;
    }
}
BENCHMARK(CurveDisplayDragStep)->Unit(benchmark::kMillisecond);

void WavePreviewPaint(benchmark::State& state) {
    QTemporaryDir folder;
    SettingsStore settings(folder.filePath(QStringLiteral("settings.ini")).toStdString());
    AudioPlayer player;
    CWaveformPage page(settings, player);
    Oscillator oscillator{};
    NewOscillator(oscillator);
    SetText(oscillator.WavFile, EXAMPLES_DIR "/samples/knock.wav");
    oscillator.WaveForm = WavFileWave;
    page.BindWaveform(oscillator);
    page.show();
    QApplication::processEvents();
    for (auto _ : state) {
        page.Preview()->repaint();
    }
    // The run counts as failed when the oscillator's wave form is no longer WavFileWave after
    // binding and painting.
    if (oscillator.WaveForm != WavFileWave) {
        state.SkipWithError("the WAV file did not open");
    }
}
BENCHMARK(WavePreviewPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is built, so the variable is set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
