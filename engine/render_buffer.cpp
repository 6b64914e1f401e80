/*
 * Renders a whole sound into memory: a RenderSession feeds the mix in blocks to a BufferSink,
 * which clips each value to floats and stops the render once maxSamples are kept.
 */
#include "engine/render_buffer.h"

#include <algorithm>

#include "engine/wav_writer.h"

namespace kettrik {

bool BufferSink::Begin(std::int32_t, std::int32_t length) {
    samples_.clear();
    // Clamping keeps the reservation between 0 and the cap, whatever length the render promises.
    samples_.reserve(static_cast<std::size_t>(std::clamp(length, std::int32_t{0}, maxSamples_)));
    return true;
}

bool BufferSink::Take(std::span<const double> mix) {
    for (const double value : mix) {
        if (samples_.size() >= static_cast<std::size_t>(maxSamples_)) {
            return false; // long enough: the rest is never heard
        }
        samples_.push_back(static_cast<float>(ClipSample(value)));
    }
    return true;
}

std::vector<float> RenderToBuffer(const Sound& sound, NoiseGenerator& noise,
                                  std::int32_t maxSamples) {
    BufferSink sink(maxSamples);
    RenderSession session(sound, {}, noise);
    (void)session.Run(sink);
    return std::move(sink.Samples());
}

} // namespace kettrik
