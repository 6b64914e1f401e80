#include "engine/render_session.h"

#include <array>
#include <cmath>

namespace kettrik {

namespace {

// Large enough that the sink's call and the cancel check vanish beside the samples, small
// enough that a cancel of the heaviest sound answers within a few hundredths of a second.
constexpr std::size_t BlockSamples = 2048;

// Some libraries a GUI loads (seen with Qt's start-up) leave the upper halves of the AVX
// registers dirty, and a new thread inherits that state. Every SSE instruction then pays a
// transition penalty, and the C library's pow and sin, called a hundred times per sample,
// became ten times slower: the window's render cost almost three times kettrik-render's.
// Clearing the state once per render is free and changes no value.
void ClearUpperVectorHalves() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx")) {
        __asm__ volatile("vzeroupper" ::: "memory");
    }
#endif
}

} // namespace

RenderSession::RenderSession(const Sound& sound, std::string_view soundFolder,
                             NoiseGenerator& noise)
    : sound_(std::make_unique<Sound>(sound)), noise_(noise) {
    OscillatorTable& table = sound_->Oscillators;
    const int count = ClampCount(sound_->Count);
    // Whatever state the copy carried is not this render's.
    for (int i = 0; i < count; ++i) {
        ResetRenderState(table[i]);
    }
    length_ = PrepareRender(*sound_, soundFolder, &refused_);
}

RenderSession::~RenderSession() {
    FinishRender(sound_->Oscillators, sound_->Count);
}

RenderResult RenderSession::Run(RenderSink& sink, const std::atomic<bool>* cancel) {
    RenderResult result;
    result.RefusedWavFiles = refused_;
    if (ran_) {
        result.Error = "a render session runs once";
        return result;
    }
    ran_ = true;
    ClearUpperVectorHalves();
    if (!sink.Begin(sound_->SampleFrequency, length_)) {
        result.Error = sink.Error();
        return result;
    }
    OscillatorTable& table = sound_->Oscillators;
    const int count = sound_->Count;
    std::array<double, BlockSamples> block{};
    std::int32_t n = 0;
    bool ended = false;
    while (result.Samples < length_) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            result.Cancelled = true;
            return result;
        }
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(BlockSamples, std::int64_t{length_} - result.Samples));
        for (std::size_t i = 0; i < wanted; ++i) {
            if (ended) {
                block[i] = 0.0;
                continue;
            }
            const SampleResult sample = RenderSample(table, count, n++, noise_);
            const double magnitude = std::fabs(sample.Mix);
            if (magnitude > result.Peak) {
                result.Peak = magnitude;
            }
            // The sound lasts while any oscillator is active, which is its length; should the
            // two ever disagree, silence keeps the promised length true.
            if (!sample.AnyActive) {
                ended = true;
                block[i] = 0.0;
                continue;
            }
            if (magnitude > 1.0) {
                ++result.Clipped;
            }
            block[i] = sample.Mix;
        }
        if (!sink.Take(std::span<const double>(block.data(), wanted))) {
            result.Error = sink.Error();
            return result;
        }
        result.Samples += static_cast<std::int32_t>(wanted);
    }
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        result.Cancelled = true;
        return result;
    }
    if (!sink.End()) {
        result.Error = sink.Error();
        return result;
    }
    result.Written = true;
    return result;
}

bool TeeSink::Begin(std::int32_t sampleFrequency, std::int32_t length) {
    return first_.Begin(sampleFrequency, length) && second_.Begin(sampleFrequency, length);
}

bool TeeSink::Take(std::span<const double> mix) {
    return first_.Take(mix) && second_.Take(mix);
}

bool TeeSink::End() {
    return first_.End() && second_.End();
}

std::string TeeSink::Error() const {
    std::string error = first_.Error();
    return error.empty() ? second_.Error() : error;
}

RenderResult RenderSound(const Sound& sound, std::string_view soundFolder, RenderSink& sink,
                         const std::atomic<bool>* cancel) {
    NoiseGenerator noise{NoiseRandomState()};
    RenderResult result;
    {
        RenderSession session(sound, soundFolder, noise);
        result = session.Run(sink, cancel);
    }
    if (result.Written) {
        SetNoiseRandomState(noise.State);
    }
    return result;
}

} // namespace kettrik
