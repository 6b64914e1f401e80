/*
 * Hands renders between threads without locks. Publish swaps one into pending_, and Process takes
 * it at the start of a cycle. A render that no voice plays and that is no longer current goes
 * through Retire into the ring, or into unreturned_ when the ring is full, for Collect to delete.
 * Each render counts the voices playing it, and Process splits each cycle at event frames so that
 * a note starts on its own sample.
 */
#include "platform/live_voices.h"

#include <algorithm>

namespace kettrik {

// The same render may sit in current_, in several voices and in fading_, so the pointers are
// sorted and deduplicated and each is deleted once; a null entry deletes nothing.
LiveVoices::~LiveVoices() {
    // Every render is owned by exactly one place here; a render that voices still play and
    // that is no longer current is owned by them (once, however many voices share it).
    std::vector<LiveSound*> owned;
    owned.push_back(pending_.exchange(nullptr));
    owned.push_back(current_);
    for (auto* bank : {&voices_, &fading_}) {
        for (const Voice& v : *bank) {
            owned.push_back(v.Sound);
        }
    }
    owned.insert(owned.end(), unreturned_.begin(),
                 unreturned_.begin() + static_cast<std::ptrdiff_t>(unreturnedCount_));
    for (std::size_t i = ringTail_.load(); i != ringHead_.load(); i = (i + 1) % RingSize) {
        owned.push_back(ring_[i]);
    }
    std::sort(owned.begin(), owned.end());
    owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
    for (LiveSound* sound : owned) {
        delete sound; // NOLINT(cppcoreguidelines-owning-memory): handed over as a raw pointer
    }
}

void LiveVoices::Publish(std::unique_ptr<LiveSound> sound) {
    if (sound != nullptr) {
        // The count restarts because it belongs to the audio thread once the render is taken.
        sound->Voices = 0;
    }
    // A render the audio thread never took comes back here and goes.
    delete pending_.exchange(sound.release(), std::memory_order_acq_rel);
    Collect();
}

void LiveVoices::Collect() {
    std::size_t tail = ringTail_.load(std::memory_order_relaxed);
    const std::size_t head = ringHead_.load(std::memory_order_acquire);
    // Frees everything between tail and head; the release store lets Retire reuse those slots.
    while (tail != head) {
        delete ring_[tail];
        tail = (tail + 1) % RingSize;
    }
    ringTail_.store(tail, std::memory_order_release);
}

void LiveVoices::Retire(LiveSound* sound) {
    const std::size_t head = ringHead_.load(std::memory_order_relaxed);
    const std::size_t next = (head + 1) % RingSize;
    // One slot stays empty so that full (next == tail) differs from empty (head == tail), which
    // leaves 63 usable slots.
    if (next != ringTail_.load(std::memory_order_acquire)) {
        ring_[head] = sound;
        ringHead_.store(next, std::memory_order_release);
    } else if (unreturnedCount_ < unreturned_.size()) {
        unreturned_[unreturnedCount_++] = sound;
    }
}

void LiveVoices::FlushRetired() {
    std::size_t kept = 0;
    // Moves waiting renders into the ring while it has room and packs the rest to the front. For
    // example, with room for one of three, the second and third become entries 0 and 1.
    for (std::size_t i = 0; i < unreturnedCount_; ++i) {
        LiveSound* sound = unreturned_[i];
        unreturned_[i] = nullptr;
        const std::size_t head = ringHead_.load(std::memory_order_relaxed);
        const std::size_t next = (head + 1) % RingSize;
        if (next != ringTail_.load(std::memory_order_acquire)) {
            ring_[head] = sound;
            ringHead_.store(next, std::memory_order_release);
        } else {
            unreturned_[kept++] = sound;
        }
    }
    unreturnedCount_ = kept;
}

void LiveVoices::TakePending() {
    // Only with room to let the current render go; otherwise the new one waits a cycle.
    if (unreturnedCount_ >= unreturned_.size() ||
        pending_.load(std::memory_order_relaxed) == nullptr) {
        return;
    }
    // A render that is still played is retired later by Release, when its last voice ends, since
    // it is then no longer current_.
    LiveSound* old = current_;
    current_ = pending_.exchange(nullptr, std::memory_order_acq_rel);
    if (old != nullptr && old->Voices == 0) {
        Retire(old);
    }
}

void LiveVoices::Release(Voice& voice) {
    LiveSound* sound = voice.Sound;
    voice = Voice{};
    // A render that is still current stays even at zero voices, since the next Start may play it.
    if (sound != nullptr && --sound->Voices == 0 && sound != current_) {
        Retire(sound);
    }
}

void LiveVoices::Start(float gain) {
    if (current_ == nullptr || current_->Samples.empty()) {
        return;
    }
    Voice* slot = nullptr;
    for (Voice& v : voices_) {
        if (v.Sound == nullptr) {
            slot = &v;
            break;
        }
    }
    // When all slots are busy, the voice with the smallest Order is stolen. The fade already in
    // fading_ at the same index is released, and the stolen voice moves there for a 64-sample
    // fade.
    if (slot == nullptr) {
        slot = &*std::min_element(voices_.begin(), voices_.end(),
                                  [](const Voice& a, const Voice& b) { return a.Order < b.Order; });
        Voice& tail = fading_[static_cast<std::size_t>(slot - voices_.data())];
        Release(tail);
        tail = *slot; // the render's voice count moves with it
        tail.FadeLeft = StealFadeSamples;
        *slot = Voice{};
    }
    ++current_->Voices;
    *slot = Voice{current_, 0, gain, ++started_, 0};
    hits_.fetch_add(1, std::memory_order_relaxed);
}

void LiveVoices::StopAll() {
    for (auto* bank : {&voices_, &fading_}) {
        for (Voice& v : *bank) {
            Release(v);
        }
    }
}

void LiveVoices::Event(const LiveEvent& event) {
    if (event.Data == nullptr || event.Size < 3) {
        return;
    }
    // Only the type nibble is kept, so any channel counts. Velocity 0 is ignored, and velocity 64
    // gives a gain of 64/127, about 0.5.
    const unsigned status = event.Data[0] & 0xF0U;
    const unsigned data1 = event.Data[1] & 0x7FU;
    const unsigned data2 = event.Data[2] & 0x7FU;
    if (status == 0x90U && data2 > 0) {
        Start(static_cast<float>(data2) / 127.0f);
    } else if (status == 0xB0U && (data1 == 120 || data1 == 123)) {
        StopAll();
    }
}

void LiveVoices::MixVoice(Voice& voice, float* out, std::uint32_t frames) {
    if (voice.Sound == nullptr) {
        return;
    }
    const std::vector<float>& samples = voice.Sound->Samples;
    const auto length = static_cast<std::uint32_t>(samples.size());
    std::uint32_t n = std::min(frames, length - voice.Position);
    const float* in = samples.data() + voice.Position;
    const float g = voice.Gain;
    if (voice.FadeLeft == 0) {
        for (std::uint32_t i = 0; i < n; ++i) {
            out[i] += in[i] * g;
        }
    } else {
        n = std::min(n, voice.FadeLeft);
        for (std::uint32_t i = 0; i < n; ++i) {
            // With samples to spare, a fresh fade over a 32-frame cycle scales by 64/65 down to
            // 33/65, and the next cycle by 32/65 down to 1/65; the voice is then released.
            const float ramp =
                static_cast<float>(voice.FadeLeft - i) / static_cast<float>(StealFadeSamples + 1);
            out[i] += in[i] * g * ramp;
        }
        voice.FadeLeft -= n;
        if (voice.FadeLeft == 0) {
            Release(voice);
            return;
        }
    }
    voice.Position += n;
    if (voice.Position >= length) {
        Release(voice);
    }
}

void LiveVoices::Mix(float* out, std::uint32_t frames) {
    if (frames == 0) {
        return;
    }
    for (auto* bank : {&voices_, &fading_}) {
        for (Voice& v : *bank) {
            MixVoice(v, out, frames);
        }
    }
}

void LiveVoices::Process(float* out, std::uint32_t frames, std::span<const LiveEvent> events) {
    std::fill_n(out, frames, 0.0f);
    FlushRetired();
    TakePending();
    // However many came since the last cycle, one hit is all a listener can tell apart.
    if (triggers_.exchange(0, std::memory_order_acq_rel) > 0) {
        Start(1.0f);
    }
    std::uint32_t done = 0;
    for (const LiveEvent& event : events) {
        // Take 256 frames with events at 100 and 300. Frames 0-99 are mixed before the first
        // event, the second event is clamped to 255 so frames 100-254 precede it, and the last
        // frame is mixed after.
        const std::uint32_t at = frames == 0 ? 0 : std::min(event.Frame, frames - 1);
        if (at > done) {
            Mix(out + done, at - done);
            done = at;
        }
        Event(event);
    }
    Mix(out + done, frames - done);
    // Fading voices are not counted.
    sounding_.store(static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                                   [](const Voice& v) { return v.Sound; })),
                    std::memory_order_relaxed);
}

} // namespace kettrik
