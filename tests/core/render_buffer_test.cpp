/*
 * Checks RenderToBuffer, which renders a sound into a vector of floats using a NoiseGenerator the
 * caller owns and a limit on the sample count, against the program's own render driven sample by
 * sample by the process-wide generator. The reference loop uses PrepareRender, then RenderSample
 * for each index, then FinishRender. The buffer must match it exactly at several rates and for
 * several sounds. Two renders with their own generators must not disturb each other or the
 * process-wide one, and the limit must cut and clip as shown.
 */
#include "engine/render_buffer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/envelope.h"
#include "engine/wav_writer.h"
#include "model/sound_file.h"

namespace kettrik {
namespace {

// Sample paths are left as the file stores them.
std::unique_ptr<Sound> Example(const char* file) {
    auto sound = std::make_unique<Sound>();
    LoadSound(std::string(EXAMPLES_DIR) + "/" + file, *sound);
    return sound;
}

// What the program's own render gives, sample by sample, from the process-wide generator
// started at 1: the reference a caller-owned generator has to reproduce.
std::vector<float> ProcessWideRender(Sound& sound, std::int32_t rate) {
    // The tests expect a fresh NoiseGenerator to draw the same numbers as the process-wide
    // generator started at 1.
    SetNoiseRandomState(1);
    std::vector<float> samples;
    // PrepareRender returns the length in samples. Each mix is clipped and narrowed to float, as
    // the buffer holds it.
    const std::int32_t maxEnd = PrepareRender(sound.Oscillators, sound.Count, rate);
    for (std::int32_t n = 0; n < maxEnd; ++n) {
        const SampleResult r = RenderSample(sound.Oscillators, sound.Count, n);
        samples.push_back(static_cast<float>(ClipSample(r.Mix)));
    }
    // Clears the render state, so the same sound can be rendered again.
    FinishRender(sound.Oscillators, sound.Count);
    return samples;
}

TEST(RenderToBuffer, holdsTheProgramsRenderAtAnyRate) {
    for (const std::int32_t rate : {44100, 48000, 96000}) {
        for (const char* file : {"kick.ktu", "clap.ktu", "hat_open.ktu"}) {
            auto sound = Example(file);
            const std::vector<float> reference = ProcessWideRender(*sound, rate);
            NoiseGenerator noise;
            // The rate is set only after the reference render, because RenderToBuffer takes it
            // from the sound. A limit of 1 << 30 is far longer than any example, so nothing is
            // cut.
            sound->SampleFrequency = rate;
            const std::vector<float> buffer = RenderToBuffer(*sound, noise, 1 << 30);
            EXPECT_EQ(buffer, reference) << file << " at " << rate;
        }
    }
}

TEST(RenderToBuffer, ownGeneratorsDoNotDisturbEachOtherOrTheProcessWideOne) {
    // Two renders of a noisy sound interleaved sample by sample, as two plug-in instances
    // rendering at once would, while the program's generator also moves on.
    auto a = Example("clap.ktu");
    auto b = Example("clap.ktu");
    const std::vector<float> reference = ProcessWideRender(*Example("clap.ktu"), 44100);
    // The process-wide generator is moved to another state and drawn from between samples. If
    // RenderSample with its own generator touched the process-wide one, either output would drift
    // from the reference.
    SetNoiseRandomState(7);
    NoiseGenerator noiseA;
    NoiseGenerator noiseB;
    const std::int32_t endA = PrepareRender(a->Oscillators, a->Count, 44100);
    PrepareRender(b->Oscillators, b->Count, 44100);
    std::vector<float> outA;
    std::vector<float> outB;
    for (std::int32_t n = 0; n < endA; ++n) {
        outA.push_back(
            static_cast<float>(ClipSample(RenderSample(a->Oscillators, a->Count, n, noiseA).Mix)));
        NoiseRandomInt();
        outB.push_back(
            static_cast<float>(ClipSample(RenderSample(b->Oscillators, b->Count, n, noiseB).Mix)));
    }
    FinishRender(a->Oscillators, a->Count);
    FinishRender(b->Oscillators, b->Count);
    EXPECT_EQ(outA, reference);
    EXPECT_EQ(outB, reference);
}

TEST(RenderToBuffer, cutsALongSoundAtTheLimitAndClipsToFullScale) {
    auto sound = Example("kick.ktu");
    for (int i = 0; i < sound->Count; ++i) {
        // Four times the start amplitude drives the mix past full scale, so the peak of exactly
        // 1.0 shows the clipping. With a limit of 1000 the output stops at 1000 samples, the full
        // sound lasts 380 ms (18240 samples at 48000), and a negative limit gives nothing.
        sound->Oscillators[i].StartA *= 4.0; // far past full scale
    }
    NoiseGenerator noise;
    sound->SampleFrequency = 48000;
    const std::vector<float> cut = RenderToBuffer(*sound, noise, 1000);
    ASSERT_EQ(cut.size(), 1000u);
    float peak = 0.0f;
    for (const float v : cut) {
        peak = std::max(peak, std::abs(v));
    }
    EXPECT_EQ(peak, 1.0f);
    NoiseGenerator again;
    EXPECT_EQ(RenderToBuffer(*sound, again, 1 << 30).size(),
              static_cast<std::size_t>(TimeToSample(380.0, 48000)));
    EXPECT_TRUE(RenderToBuffer(*sound, again, -5).empty());
}

} // namespace
} // namespace kettrik
