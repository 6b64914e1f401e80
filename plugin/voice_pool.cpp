/*
 * Keeps a fixed bank of playing voices and a parallel bank of fading ones, both plain arrays, so
 * starting, stopping and mixing never allocate. Start takes a free slot or steals the oldest by
 * Order, and Fade moves the stolen voice to the fading bank; FadePad uses the same path for chokes
 * and replaced sounds. Mix walks both banks through MixVoice, which adds each voice to the main
 * mix and its pad's direct output and frees it when its samples or its fade run out. The owner
 * calls Plays to learn when a render is no longer referenced and can be freed.
 */
#include "plugin/voice_pool.h"

#include <algorithm>

namespace kettrik::kit {

void VoicePool::Start(int pad, const float* samples, std::uint32_t length, float gain) {
    // Null or empty samples start nothing and steal no voice.
    if (samples == nullptr || length == 0) {
        return;
    }
    Voice* slot = nullptr;
    for (Voice& v : voices_) {
        if (v.Samples == nullptr) {
            slot = &v;
            break;
        }
    }
    if (slot == nullptr) {
        // Order comes from a rising counter, so the smallest Order is the oldest voice.
        slot = &*std::min_element(voices_.begin(), voices_.end(),
                                  [](const Voice& a, const Voice& b) { return a.Order < b.Order; });
        Fade(static_cast<std::size_t>(slot - voices_.data()), StealFadeSamples);
    }
    *slot = Voice{samples, length, 0, gain, pad, ++started_, 0, 0};
}

void VoicePool::Fade(std::size_t slot, std::uint32_t fadeSamples) {
    Voice& voice = voices_[slot];
    Voice* tail = &fading_[slot];
    // When the slot's own fading place is busy, any free fading place is used. When none is free,
    // the older fade there is overwritten and stops at once.
    if (tail->Samples != nullptr) {
        // Its own place is still fading: any free one will do, else the older fade ends.
        const auto free = std::find_if(fading_.begin(), fading_.end(),
                                       [](const Voice& v) { return v.Samples == nullptr; });
        if (free != fading_.end()) {
            tail = &*free;
        }
    }
    *tail = voice;
    // The fade length is at least 1, because a FadeLeft of 0 would mark the copy as non-fading and
    // play it to its end.
    tail->FadeLeft = std::max<std::uint32_t>(fadeSamples, 1);
    tail->FadeLength = tail->FadeLeft;
    // Clearing the playing slot lets Start reuse it right after stealing.
    voice = Voice{};
}

void VoicePool::StopAll() {
    voices_.fill(Voice{});
    fading_.fill(Voice{});
}

void VoicePool::FadePad(int pad, std::uint32_t fadeSamples) {
    for (std::size_t slot = 0; slot < voices_.size(); ++slot) {
        if (voices_[slot].Samples != nullptr && voices_[slot].Pad == pad) {
            Fade(slot, fadeSamples);
        }
    }
}

bool VoicePool::Plays(const float* samples) const {
    const auto uses = [samples](const Voice& v) {
        return v.Samples != nullptr && v.Samples == samples;
    };
    return std::any_of(voices_.begin(), voices_.end(), uses) ||
           std::any_of(fading_.begin(), fading_.end(), uses);
}

void VoicePool::MixVoice(Voice& voice, const MixBuses& buses, std::uint32_t offset,
                         std::uint32_t frames) {
    // The pad indexes Pads and Direct, so an out-of-range pad is skipped.
    if (voice.Samples == nullptr || voice.Pad < 0 || voice.Pad >= PadCount) {
        return;
    }
    const MixBuses::Pad& pad = buses.Pads[static_cast<std::size_t>(voice.Pad)];
    // The direct output gets the voice gain and pad level only; the main mix also gets the pan and
    // MainGain.
    const float direct = voice.Gain * pad.Level;
    const float left = direct * pad.Left * buses.MainGain;
    const float right = direct * pad.Right * buses.MainGain;
    float* l = buses.Left != nullptr ? buses.Left + offset : nullptr;
    float* r = buses.Right != nullptr ? buses.Right + offset : nullptr;
    float* d = buses.Direct[static_cast<std::size_t>(voice.Pad)];
    d = d != nullptr ? d + offset : nullptr;
    // n is bounded by the block, by the samples left, and for a fading voice by the fade left.
    std::uint32_t n = std::min(frames, voice.Length - voice.Position);
    if (voice.FadeLeft != 0) {
        n = std::min(n, voice.FadeLeft);
    }
    const float* in = voice.Samples + voice.Position;
    // One pass per output, each a plain loop the compiler vectorizes.
    const auto add = [&](float* out, float gain) {
        if (out == nullptr) {
            return;
        }
        if (voice.FadeLeft == 0) {
            for (std::uint32_t i = 0; i < n; ++i) {
                out[i] += in[i] * gain;
            }
            return;
        }
        // The gain falls linearly: with FadeLength 64, the first fading sample gets 64/65 and the
        // last gets 1/65. A fade spanning two blocks goes on from the FadeLeft the first block
        // leaves.
        const auto steps = static_cast<float>(voice.FadeLength + 1);
        for (std::uint32_t i = 0; i < n; ++i) {
            out[i] += in[i] * (static_cast<float>(voice.FadeLeft - i) / steps) * gain;
        }
    };
    add(l, left);
    add(r, right);
    add(d, direct);
    if (voice.FadeLeft != 0) {
        // The voice is freed when its fade ends, even if samples remain.
        voice.FadeLeft -= n;
        if (voice.FadeLeft == 0) {
            voice = Voice{};
            return;
        }
    }
    voice.Position += n;
    // A voice is freed once it has played all its samples.
    if (voice.Position >= voice.Length) {
        voice = Voice{};
    }
}

void VoicePool::Mix(const MixBuses& buses, std::uint32_t offset, std::uint32_t frames) {
    for (Voice& v : voices_) {
        MixVoice(v, buses, offset, frames);
    }
    // Fading voices mix after the playing ones, into the same buses.
    for (Voice& v : fading_) {
        MixVoice(v, buses, offset, frames);
    }
}

// Only the playing bank is counted; fading voices are left out.
int VoicePool::Sounding() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                          [](const Voice& v) { return v.Samples != nullptr; }));
}

} // namespace kettrik::kit
