// Rendering a sound into a 16-bit mono PCM WAV file, and the waveform drawn as it renders.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render_session.h"
#include "model/atomic_file.h"
#include "model/sound.h"

namespace kettrik {

// The waveform drawn into the window's status area while a sound renders: one column per
// group of samples, a vertical segment from the previous point to the new one.
struct RenderProgress {
    int Left, Top, Right, Bottom;
    int X;
    int Scale;
    int Centre;
    int PreviousY;
    std::int64_t SamplesPerColumn;
    std::int64_t Countdown;
};

// A segment of one column to fill (in the area's coordinates), from Y0 to Y1 inclusive.
struct ProgressSegment {
    bool Draw;
    int X;
    int Y0;
    int Y1;
};

void SetupRenderProgress(RenderProgress& progress, const OscillatorTable& table, int count,
                         std::int32_t sampleFrequency, int left, int top, int right, int bottom);
// One clipped sample; says which segment to draw, if any.
ProgressSegment AdvanceRenderProgress(RenderProgress& progress, double clippedSample);

// The classic 16-bit mono PCM WAV file, written carefully: the target is replaced only once
// the new file is complete, and a render that stops early leaves it as it was. cancel, when
// given, also ends a write that waits for a slow reader (a pipe nobody empties).
class WavFileSink final : public RenderSink {
public:
    explicit WavFileSink(std::string path, const std::atomic<bool>* cancel = nullptr);
    bool Begin(std::int32_t sampleFrequency, std::int32_t length) override;
    bool Take(std::span<const double> mix) override;
    bool End() override;
    std::string Error() const override { return file_.Error(); }

private:
    std::string path_;
    const std::atomic<bool>* cancel_;
    AtomicFileWriter file_;
    std::vector<unsigned char> block_;
};

// Renders the whole sound into path as a 16-bit WAV file (RenderSound with a WavFileSink).
RenderResult RenderToWav(const std::string& path, const Sound& sound,
                         std::string_view soundFolder = {},
                         const std::atomic<bool>* cancel = nullptr);

// The 16-bit value written for a sample: clipped to -1..1, times 32760, truncated; NaN is 0.
double ClipSample(double sample);
std::int16_t SampleToPcm16(double clippedSample);

} // namespace kettrik
