// Rendering a whole sound into memory, for players that mix rendered sounds themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render.h"
#include "engine/render_session.h"
#include "model/sound.h"

namespace kettrik {

// Keeps the mix clipped to -1..1 as floats, at most maxSamples of them (a longer sound is cut
// there, and the render stops). Throws std::bad_alloc when the buffer cannot be had.
class BufferSink final : public RenderSink {
public:
    explicit BufferSink(std::int32_t maxSamples) : maxSamples_(maxSamples < 0 ? 0 : maxSamples) {}
    bool Begin(std::int32_t sampleFrequency, std::int32_t length) override;
    bool Take(std::span<const double> mix) override;
    bool End() override { return true; }

    std::vector<float>& Samples() { return samples_; }

private:
    std::int32_t maxSamples_;
    std::vector<float> samples_;
};

// The sound rendered at its SampleFrequency: one value for each sample a WAV export holds, at
// most maxSamples of them. Noise comes from the caller's generator.
std::vector<float> RenderToBuffer(const Sound& sound, NoiseGenerator& noise,
                                  std::int32_t maxSamples);

} // namespace kettrik
