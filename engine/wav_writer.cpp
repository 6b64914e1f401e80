/*
 * Writes a rendered sound as a 16-bit mono PCM WAV file and computes the waveform drawn while it
 * renders. RenderToWav hands a WavFileSink to RenderSound, which calls Begin (open the writer,
 * write the 44-byte header), Take for each block of mixed samples, and End to commit the file.
 * SetupRenderProgress sizes the drawing from the longest enabled oscillator, and
 * AdvanceRenderProgress then turns one clipped sample at a time into column segments.
 */
#include "engine/wav_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/render.h"

namespace kettrik {

namespace {

void PutLe16(unsigned char* out, std::uint16_t v) {
    out[0] = static_cast<unsigned char>(v & 0xFFu);
    out[1] = static_cast<unsigned char>(v >> 8);
}

void PutLe32(unsigned char* out, std::uint32_t v) {
    PutLe16(out, static_cast<std::uint16_t>(v & 0xFFFFu));
    PutLe16(out + 2, static_cast<std::uint16_t>(v >> 16));
}

// Example: 44100 Hz and 1000 samples give 2000 data bytes, a RIFF size of 2036 and a byte rate of
// 88200; the header then states PCM, one channel, two-byte frames and 16 bits.
std::array<unsigned char, 44> WavHeader(std::int32_t sampleFrequency, std::int32_t samples) {
    // Sample counts are limited to 2^30, so 36 + 2N always fits the 32-bit size fields.
    const auto dataBytes = static_cast<std::uint32_t>(samples) * 2u;
    const auto rate = static_cast<std::uint32_t>(sampleFrequency);
    std::array<unsigned char, 44> h{};
    std::copy_n("RIFF", 4, h.begin());
    PutLe32(&h[4], 36u + dataBytes);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    PutLe32(&h[16], 16);
    PutLe16(&h[20], 1);
    PutLe16(&h[22], 1);
    PutLe32(&h[24], rate);
    PutLe32(&h[28], rate * 2u);
    PutLe16(&h[32], 2);
    PutLe16(&h[34], 16);
    std::copy_n("data", 4, h.begin() + 36);
    PutLe32(&h[40], dataBytes);
    return h;
}

// Largest EndT of the oscillators that are heard or computed, at least 0.
double LongestEndT(const OscillatorTable& table, int count) {
    double longest = 0.0;
    const int n = ClampCount(count);
    for (int i = 0; i < n; ++i) {
        if (table[i].Enabled != Off && table[i].EndT > longest) {
            longest = table[i].EndT;
        }
    }
    return longest;
}

// Clamping to ±1e9 before the cast keeps huge or infinite values within int, and NaN becomes 0.
int TruncatedToInt(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

} // namespace

double ClipSample(double sample) {
    if (std::isnan(sample)) {
        return 0.0;
    }
    return std::clamp(sample, -1.0, 1.0);
}

std::int16_t SampleToPcm16(double clippedSample) {
    // Scaling by 32760 rather than 32768 puts 1.0 at 32760 and -1.0 at -32760; the cast truncates
    // toward zero, so 0.5 gives 16380.
    return static_cast<std::int16_t>(static_cast<int>(ClipSample(clippedSample) * 32760.0));
}

void SetupRenderProgress(RenderProgress& progress, const OscillatorTable& table, int count,
                         std::int32_t sampleFrequency, int left, int top, int right, int bottom) {
    progress = RenderProgress{};
    progress.Left = left;
    progress.Top = top;
    progress.Right = right;
    progress.Bottom = bottom;
    progress.Centre = TruncatedToInt((bottom - top) * 0.5 + top);
    // Example: an EndT of 2000 at 44100 Hz gives 2000 × 0.001 × 44100 = 88200 samples; over a
    // width of 400 that is 220 per column, plus 1 makes 221.
    const double total = LongestEndT(table, count) * 0.001 * sampleFrequency;
    const std::int64_t totalSamples =
        std::isnan(total) ? 0 : static_cast<std::int64_t>(std::clamp(total, 0.0, 4.0e18));
    const int width = right - left;
    // The +1 keeps SamplesPerColumn at least 1 even for a silent sound, and a width of zero or
    // less puts the whole render in one column.
    progress.SamplesPerColumn = (width > 0 ? totalSamples / width : totalSamples) + 1;
    progress.Scale = TruncatedToInt((bottom - top) * 0.48);
    progress.X = 0;
    progress.PreviousY = progress.Centre;
    progress.Countdown = 0;
}

ProgressSegment AdvanceRenderProgress(RenderProgress& progress, double clippedSample) {
    ProgressSegment segment{false, 0, 0, 0};
    // Countdown starts at 0, so the first sample draws at once, then every SamplesPerColumn
    // samples; the segment spans from the previous point, which keeps steep changes joined.
    if (progress.Countdown <= 0) {
        progress.Countdown = progress.SamplesPerColumn;
        const int y = TruncatedToInt(progress.Scale * ClipSample(clippedSample) + progress.Centre);
        segment = {true, progress.X, std::min(y, progress.PreviousY),
                   std::max(y, progress.PreviousY)};
        progress.PreviousY = y;
        progress.X += 1;
    }
    progress.Countdown -= 1;
    return segment;
}

WavFileSink::WavFileSink(std::string path, const std::atomic<bool>* cancel)
    : path_(std::move(path)), cancel_(cancel) {}

bool WavFileSink::Begin(std::int32_t sampleFrequency, std::int32_t length) {
    // The cancel flag is handed over before Open, so it is already set for the header write.
    file_.SetCancel(cancel_);
    if (!file_.Open(path_)) {
        return false;
    }
    const auto header = WavHeader(sampleFrequency, length);
    file_.Write(header.data(), header.size());
    return !file_.Failed();
}

bool WavFileSink::Take(std::span<const double> mix) {
    // The block is reused across calls, and each sample takes two little-endian bytes.
    block_.resize(mix.size() * 2);
    unsigned char* out = block_.data();
    for (const double value : mix) {
        PutLe16(out, static_cast<std::uint16_t>(SampleToPcm16(ClipSample(value))));
        out += 2;
    }
    // A failed write ends the render at once: a full disk must not keep the user waiting
    // for samples that can never be stored.
    file_.Write(block_.data(), block_.size());
    return !file_.Failed();
}

bool WavFileSink::End() {
    return file_.Commit();
}

RenderResult RenderToWav(const std::string& path, const Sound& sound, std::string_view soundFolder,
                         const std::atomic<bool>* cancel) {
    WavFileSink sink(path, cancel);
    return RenderSound(sound, soundFolder, sink, cancel);
}

} // namespace kettrik
