// The voices of the instrument: one-shot playbacks of pad renders, mixed into the outputs.
// Nothing here allocates; it runs on the audio thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "plugin/kit_uris.h"

namespace kettrik::kit {

inline constexpr int MaxVoices = 32;
// A stolen or replaced voice fades out over this many samples instead of stopping with a click.
inline constexpr std::uint32_t StealFadeSamples = 64;

// Where a block of voices goes and how loud: the main mix (each pad panned) and each pad's
// direct output (after its level, before its pan). Null outputs are not written.
struct MixBuses {
    float* Left = nullptr;
    float* Right = nullptr;
    std::array<float*, PadCount> Direct{};
    float MainGain = 1.0f;
    struct Pad {
        float Level = 1.0f; // linear
        float Left = 1.0f;  // the pan's gain into the main mix, each side
        float Right = 1.0f;
    };
    std::array<Pad, PadCount> Pads{};
};

class VoicePool {
public:
    // Starts samples (length frames, owned by the caller and kept alive while the voice plays)
    // with a fixed gain. When every voice is busy the oldest one fades out and gives way.
    void Start(int pad, const float* samples, std::uint32_t length, float gain);
    // Silences every voice at once.
    void StopAll();
    // Fades out the voices that play pad over fadeSamples (a pad given a new sound, a choke);
    // their samples must stay alive until Plays says they are no longer heard.
    void FadePad(int pad, std::uint32_t fadeSamples = StealFadeSamples);
    // True while a voice, fading or not, plays from samples.
    bool Plays(const float* samples) const;
    // Adds frames of every voice to the buses, from frame offset of each.
    void Mix(const MixBuses& buses, std::uint32_t offset, std::uint32_t frames);
    int Sounding() const;

private:
    struct Voice {
        const float* Samples = nullptr; // nullptr: free
        std::uint32_t Length = 0;
        std::uint32_t Position = 0;
        float Gain = 0.0f;
        int Pad = -1;
        std::uint64_t Order = 0;    // start order, to find the oldest
        std::uint32_t FadeLeft = 0; // a fading voice: samples of fade still to play
        std::uint32_t FadeLength = 0;
    };
    // Moves the voice to the fading bank, in its own slot when that is free.
    void Fade(std::size_t slot, std::uint32_t fadeSamples);
    static void MixVoice(Voice& voice, const MixBuses& buses, std::uint32_t offset,
                         std::uint32_t frames);

    std::array<Voice, MaxVoices> voices_{};
    std::array<Voice, MaxVoices> fading_{}; // the stolen voices, one per slot
    std::uint64_t started_ = 0;
};

} // namespace kettrik::kit
