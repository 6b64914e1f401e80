#include "engine/render_buffer.h"

#include <algorithm>

#include "engine/wav_writer.h"

namespace kettrik {

std::vector<float> RenderToBuffer(OscillatorTable& table, int count, std::int32_t sampleFrequency,
                                  NoiseGenerator& noise, std::int32_t maxSamples) {
    struct Finish {
        OscillatorTable& Table;
        int Count;
        ~Finish() { FinishRender(Table, Count); }
    } finish{table, count};
    const std::int32_t maxEnd = PrepareRender(table, count, sampleFrequency);
    const std::int32_t length = std::clamp(maxEnd, std::int32_t{0}, std::max(maxSamples, 0));
    std::vector<float> samples(static_cast<std::size_t>(length), 0.0f);
    for (std::int32_t n = 0; n < length; ++n) {
        const SampleResult result = RenderSample(table, count, n, noise);
        if (!result.AnyActive) {
            break; // the rest stays silent, as the WAV writer pads it
        }
        samples[static_cast<std::size_t>(n)] = static_cast<float>(ClipSample(result.Mix));
    }
    return samples;
}

} // namespace kettrik
