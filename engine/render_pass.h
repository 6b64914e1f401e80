// The sample loop every writer of a rendered sound shares, so that all formats end on the
// same sample and report the same peak and clipping.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/render.h"
#include "engine/wav_writer.h"

namespace kettrik {

enum class PassEnd { Finished, Cancelled, SinkFailed };

struct RenderPass {
    PassEnd End;
    double Peak;          // largest |sample| before clipping
    std::int32_t Samples; // values handed to the sink
    std::int32_t Clipped; // of those, the ones that lay outside -1..1
};

// Runs a prepared sound (PrepareRender gave maxEnd) sample by sample. The hook sees every
// sample clipped, the final silent one included, and cancels by returning false. The sink
// takes each mix value as it is and returns false once it can store no more. Unless the pass
// is cancelled or the sink fails, exactly maxEnd values reach the sink: silence pads a sound
// that ends early, so a header written in advance stays true.
template <typename Sink>
RenderPass RunRenderPass(OscillatorTable& table, int count, std::int32_t maxEnd,
                         const SampleHook* hook, Sink&& sink) {
    RenderPass pass{PassEnd::Finished, 0.0, 0, 0};
    for (std::int32_t n = 0;; ++n) {
        const SampleResult result = RenderSample(table, count, n);
        const double magnitude = std::fabs(result.Mix);
        if (magnitude > pass.Peak) {
            pass.Peak = magnitude;
        }
        if (hook != nullptr && *hook && !(*hook)(ClipSample(result.Mix))) {
            pass.End = PassEnd::Cancelled;
            return pass;
        }
        // The render ends where no oscillator is active, which is maxEnd; the second test
        // only keeps the length true should the two ever disagree.
        if (!result.AnyActive || pass.Samples >= maxEnd) {
            break;
        }
        if (magnitude > 1.0) {
            ++pass.Clipped;
        }
        ++pass.Samples;
        if (!sink(result.Mix)) {
            pass.End = PassEnd::SinkFailed;
            return pass;
        }
    }
    for (; pass.Samples < maxEnd; ++pass.Samples) {
        if (!sink(0.0)) {
            pass.End = PassEnd::SinkFailed;
            return pass;
        }
    }
    return pass;
}

} // namespace kettrik
