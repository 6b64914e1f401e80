// One render of a sound: prepared when the session is made, finished when it goes, and run
// once into a sink that takes the samples wherever they are to go (a WAV file, an encoder,
// a buffer, a peak meter, a drawing). Every render in the program goes through it, so the
// window, the command line, the preview, Normalize and the instrument hear the same samples.
//
// Thread: a session belongs to the thread that runs it; it works on its own copy of the
// sound, so the sound it was made from may change or go meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render.h"
#include "model/sound.h"

namespace kettrik {

// Where rendered samples go. A sink sees Begin once, then Take for consecutive blocks of the
// mix (unclipped, as the engine makes it), then End once all the samples it was promised
// have come; a render that stops early (cancelled, or the sink failed) never calls End: a
// file sink then leaves its target as it was, a buffer keeps what it took.
class RenderSink {
public:
    RenderSink() = default;
    RenderSink(const RenderSink&) = delete;
    RenderSink& operator=(const RenderSink&) = delete;
    virtual ~RenderSink() = default;

    // length samples at sampleFrequency will follow. False: the sink cannot take them.
    virtual bool Begin(std::int32_t sampleFrequency, std::int32_t length) = 0;
    // The next values. False: the sink can store no more, and the render stops.
    virtual bool Take(std::span<const double> mix) = 0;
    // Every promised sample has come: completes the output. False when that failed.
    virtual bool End() = 0;
    // Why Begin, Take or End failed, as the system words it; empty when nothing failed or
    // there is nothing to say.
    virtual std::string Error() const { return {}; }
};

struct RenderResult {
    bool Written = false;     // the sink took every sample and completed its output
    bool Cancelled = false;   // stopped on request; nothing was kept
    double Peak = 0.0;        // largest |sample| before clipping, of what was rendered
    std::int32_t Samples = 0; // samples the sink took
    std::int32_t Clipped = 0; // of those, the ones that lay outside -1..1
    std::string Error;        // why the output could not be written, when it could not
    // WAV files of the sound's oscillators in a format the reader cannot decode; each is
    // silent in this render, and the caller tells the user.
    std::vector<std::string> RefusedWavFiles;
};

class RenderSession {
public:
    // Prepares a copy of the sound: its WAV sources open, its length known. soundFolder is
    // where the sound's file lies (empty for a sound never saved): relative WAV file names
    // are looked for there first. Noise is drawn from the caller's generator, which the
    // render advances.
    RenderSession(const Sound& sound, std::string_view soundFolder, NoiseGenerator& noise);
    ~RenderSession(); // closes the WAV sources
    RenderSession(const RenderSession&) = delete;
    RenderSession& operator=(const RenderSession&) = delete;

    // Renders the whole sound into the sink, once per session. cancel, when given, is looked
    // at between blocks of samples (a few hundredths of a second apart at the worst).
    RenderResult Run(RenderSink& sink, const std::atomic<bool>* cancel = nullptr);

private:
    std::unique_ptr<Sound> sound_;
    NoiseGenerator& noise_;
    std::int32_t length_ = 0;
    std::vector<std::string> refused_;
    bool ran_ = false;
};

// Takes everything and keeps nothing: a render for its peak alone (Normalize).
class DiscardSink final : public RenderSink {
public:
    bool Begin(std::int32_t, std::int32_t) override { return true; }
    bool Take(std::span<const double>) override { return true; }
    bool End() override { return true; }
};

// Hands every block to two sinks: the file and the drawing of its waveform, say. The first
// one's failure is the one reported.
class TeeSink final : public RenderSink {
public:
    TeeSink(RenderSink& first, RenderSink& second) : first_(first), second_(second) {}
    bool Begin(std::int32_t sampleFrequency, std::int32_t length) override;
    bool Take(std::span<const double> mix) override;
    bool End() override;
    std::string Error() const override;

private:
    RenderSink& first_;
    RenderSink& second_;
};

// A whole render of the sound into the sink that draws its noise from the program's one
// generator, as a render in the window does: it starts from the generator's state, and only a
// render that completes leaves the generator where it ended (a cancelled or failed one leaves
// it as if it had not run).
RenderResult RenderSound(const Sound& sound, std::string_view soundFolder, RenderSink& sink,
                         const std::atomic<bool>* cancel = nullptr);

} // namespace kettrik
