// The live voices as the audio thread runs them: hits at a frame, velocity, overlapping hits
// and stealing, the all-off controllers, malformed MIDI, and renders swapped while playing.
#include <array>
#include <memory>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "platform/live_voices.h"

namespace kettrik {
namespace {

constexpr std::uint32_t Cycle = 256;

std::unique_ptr<LiveSound> Ramp(std::size_t length, float step = 1.0f / 1024.0f) {
    auto sound = std::make_unique<LiveSound>();
    sound->Samples.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
        sound->Samples[i] = step * static_cast<float>(i + 1);
    }
    return sound;
}

// Runs cycles until frames have been produced, with events (at frames counted from the
// first cycle's start) delivered in the cycle they fall into.
struct Message {
    std::uint32_t At;
    std::vector<unsigned char> Bytes;
};
std::vector<float> Play(LiveVoices& voices, std::size_t frames,
                        const std::vector<Message>& messages) {
    std::vector<float> out(frames);
    for (std::size_t start = 0; start < frames; start += Cycle) {
        std::vector<LiveEvent> events;
        for (const Message& m : messages) {
            if (m.At >= start && m.At < start + Cycle) {
                events.push_back(
                    {static_cast<std::uint32_t>(m.At - start), m.Bytes.data(), m.Bytes.size()});
            }
        }
        voices.Process(out.data() + start,
                       static_cast<std::uint32_t>(std::min<std::size_t>(Cycle, frames - start)),
                       events);
    }
    return out;
}

TEST(LiveVoices, aHitPlaysTheRenderFromItsFrameWithVelocityGain) {
    struct Case {
        std::uint32_t At;
        unsigned char Channel;
        unsigned char Velocity;
    };
    for (const Case c : {Case{0, 0, 127}, Case{100, 9, 64}, Case{255, 15, 1}, Case{700, 3, 100}}) {
        LiveVoices voices;
        voices.Publish(Ramp(600));
        const auto out = Play(
            voices, 2048, {{c.At, {static_cast<unsigned char>(0x90 | c.Channel), 36, c.Velocity}}});
        const float gain = static_cast<float>(c.Velocity) / 127.0f;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const bool inside = i >= c.At && i < c.At + 600;
            const float expected =
                inside ? (static_cast<float>(i - c.At + 1) / 1024.0f) * gain : 0.0f;
            ASSERT_EQ(out[i], expected) << "frame " << i << ", hit at " << c.At;
        }
        EXPECT_EQ(voices.Hits(), 1U);
    }
}

TEST(LiveVoices, onlyNoteOnsWithVelocityStartAndOnlyAllOffControllersStop) {
    struct Case {
        std::vector<unsigned char> Bytes;
        bool Starts;
    };
    const std::vector<Case> starting = {
        {{0x90, 36, 0}, false},      // note-on at velocity 0 is a note-off
        {{0x80, 36, 127}, false},    // note-off
        {{0xB0, 7, 100}, false},     // another controller
        {{0x90, 36}, false},         // cut short
        {{0x90}, false},             // cut short
        {{0xF8}, false},             // clock
        {{0x9F, 127, 127, 0}, true}, // any note, any channel; extra bytes ignored
    };
    for (const Case& c : starting) {
        LiveVoices voices;
        voices.Publish(Ramp(100));
        Play(voices, Cycle, {{10, c.Bytes}});
        EXPECT_EQ(voices.Hits(), c.Starts ? 1U : 0U) << static_cast<int>(c.Bytes[0]);
    }
    for (const int controller : {120, 123}) {
        LiveVoices voices;
        voices.Publish(Ramp(4000));
        const auto out = Play(voices, 1024,
                              {{0, {0x90, 36, 127}},
                               {1, {0x90, 38, 127}},
                               {300, {0xB5, static_cast<unsigned char>(controller), 0}}});
        EXPECT_NE(out[299], 0.0f);
        for (std::size_t i = 300; i < out.size(); ++i) {
            ASSERT_EQ(out[i], 0.0f) << "controller " << controller << ", frame " << i;
        }
        EXPECT_EQ(voices.Sounding(), 0);
    }
    LiveVoices voices; // a hit before any render is there plays nothing
    Play(voices, Cycle, {{0, {0x90, 36, 127}}});
    EXPECT_EQ(voices.Hits(), 0U);
}

TEST(LiveVoices, theNinthHitStealsTheOldestWithAShortFade) {
    LiveVoices voices;
    auto flat = std::make_unique<LiveSound>();
    flat->Samples.assign(10000, 0.1f);
    voices.Publish(std::move(flat));
    std::vector<Message> hits;
    for (std::uint32_t i = 0; i < 9; ++i) {
        hits.push_back({i * 10, {0x90, 36, 127}});
    }
    const auto out = Play(voices, 1024, hits);
    EXPECT_EQ(voices.Sounding(), LiveVoices::MaxVoices);
    EXPECT_EQ(voices.Hits(), 9U);
    // Eight voices, then the oldest fades out over 64 samples while the ninth comes in.
    EXPECT_FLOAT_EQ(out[79], 0.8f);
    EXPECT_GT(out[80], 0.8f);
    EXPECT_LT(out[80 + 63], 0.81f);
    EXPECT_FLOAT_EQ(out[80 + 64], 0.8f);
    EXPECT_FLOAT_EQ(out[1000], 0.8f);
}

TEST(LiveVoices, aNewRenderPlaysFromTheNextHitWhileTheOldOneRingsOut) {
    LiveVoices voices;
    voices.Publish(Ramp(1000));
    std::vector<float> out(3 * Cycle);
    const std::array<unsigned char, 3> hit = {0x90, 36, 127};
    const LiveEvent at0{0, hit.data(), hit.size()};
    voices.Process(out.data(), Cycle, std::span(&at0, 1));
    // Two renders published before the audio thread looks: the first is never played.
    voices.Publish(Ramp(1000, 1.0f / 4096.0f));
    voices.Publish(Ramp(1000, -1.0f / 2048.0f));
    voices.Process(out.data() + Cycle, Cycle, std::span(&at0, 1));
    voices.Process(out.data() + 2 * Cycle, Cycle, {});
    EXPECT_EQ(out[Cycle], 257.0f / 1024.0f - 1.0f / 2048.0f);
    EXPECT_EQ(out[2 * Cycle + 5], 518.0f / 1024.0f - 262.0f / 2048.0f);
    // The renders let go of come back for freeing (the sanitizer sees any leak or misuse).
    for (int i = 0; i < 8; ++i) {
        voices.Process(out.data(), Cycle, {});
    }
    voices.Collect();
    voices.Publish(nullptr);
    voices.Process(out.data(), Cycle, std::span(&at0, 1));
    EXPECT_EQ(voices.Hits(), 3U);
}

} // namespace
} // namespace kettrik
