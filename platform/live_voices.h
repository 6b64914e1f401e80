// The voices that play the current sound live, on the audio service's realtime thread: a
// note-on starts the sound from its start at the note's frame, hits overlap up to MaxVoices
// (the oldest gives way with a short fade), and all-sound-off or all-notes-off silences them.
//
// Renders come from another thread: Publish hands over a finished render, and the audio
// thread takes it at the start of its next cycle, without a lock. A render the audio thread
// lets go of (replaced, and no voice playing it any more) comes back through a fixed ring and
// is freed by Collect on the publishing thread, so the audio thread never allocates or frees.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kettrik {

// One finished render, as the voices play it.
struct LiveSound {
    std::vector<float> Samples;
    std::uint32_t Voices = 0; // voices playing it; the audio thread's alone once handed over
};

// A MIDI message at a frame of the cycle, as the audio service hands it over.
struct LiveEvent {
    std::uint32_t Frame = 0;
    const unsigned char* Data = nullptr;
    std::size_t Size = 0;
};

class LiveVoices {
public:
    static constexpr int MaxVoices = 8;
    // A stolen voice fades out over this many samples instead of stopping with a click.
    static constexpr std::uint32_t StealFadeSamples = 64;

    LiveVoices() = default;
    // Frees every render; the audio thread must no longer run.
    ~LiveVoices();
    LiveVoices(const LiveVoices&) = delete;
    LiveVoices& operator=(const LiveVoices&) = delete;

    // The publishing thread (one): hands over a render (replacing one not yet taken) and
    // frees what the audio thread gave back.
    void Publish(std::unique_ptr<LiveSound> sound);
    void Collect();

    // The audio thread: one cycle of frames into out (overwritten), with the cycle's MIDI
    // events in order of frame. Events at or past the end of the cycle count at its last frame.
    void Process(float* out, std::uint32_t frames, std::span<const LiveEvent> events);

    // Any thread: a hit at full velocity at the start of the next cycle (Play in the window).
    void Trigger() { triggers_.fetch_add(1, std::memory_order_acq_rel); }

    // Note-ons that started a voice so far (any thread reads it, to show each hit).
    std::uint32_t Hits() const { return hits_.load(std::memory_order_relaxed); }
    // Voices sounding after the last cycle (tests).
    int Sounding() const { return sounding_.load(std::memory_order_relaxed); }

private:
    struct Voice {
        LiveSound* Sound = nullptr; // nullptr: free
        std::uint32_t Position = 0;
        float Gain = 0.0f;
        std::uint64_t Order = 0;    // start order, to find the oldest
        std::uint32_t FadeLeft = 0; // a fading voice: samples of fade still to play
    };
    static constexpr std::size_t RingSize = 64;
    // Renders held by the audio thread at most: the current one and one per voice and fade.
    static constexpr std::size_t HeldMax = 2 * MaxVoices + 1;

    void TakePending();
    void Event(const LiveEvent& event);
    void Start(float gain);
    void StopAll();
    void Mix(float* out, std::uint32_t frames);
    void MixVoice(Voice& voice, float* out, std::uint32_t frames);
    void Release(Voice& voice);
    void Retire(LiveSound* sound);
    void FlushRetired();

    std::atomic<LiveSound*> pending_{nullptr};
    // Audio thread only.
    LiveSound* current_ = nullptr;
    std::array<Voice, MaxVoices> voices_{};
    std::array<Voice, MaxVoices> fading_{}; // the stolen voices, one per slot
    std::uint64_t started_ = 0;
    std::array<LiveSound*, HeldMax> unreturned_{}; // let go of, waiting for room in the ring
    std::size_t unreturnedCount_ = 0;
    // Single producer (audio thread), single consumer (publishing thread).
    std::array<LiveSound*, RingSize> ring_{};
    std::atomic<std::size_t> ringHead_{0}; // next write, by the audio thread
    std::atomic<std::size_t> ringTail_{0}; // next read, by the publishing thread
    std::atomic<std::uint32_t> triggers_{0};
    std::atomic<std::uint32_t> hits_{0};
    std::atomic<int> sounding_{0};
};

} // namespace kettrik
