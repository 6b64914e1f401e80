#include "plugin/voice_pool.h"

#include <algorithm>

namespace kettrik::kit {

void VoicePool::Start(int pad, const float* samples, std::uint32_t length, float gain) {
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
        slot = &*std::min_element(voices_.begin(), voices_.end(),
                                  [](const Voice& a, const Voice& b) { return a.Order < b.Order; });
        Voice& tail = fading_[static_cast<std::size_t>(slot - voices_.data())];
        tail = *slot;
        tail.FadeLeft = StealFadeSamples;
    }
    *slot = Voice{samples, length, 0, gain, pad, ++started_, 0};
}

void VoicePool::StopAll() {
    voices_.fill(Voice{});
    fading_.fill(Voice{});
}

void VoicePool::StopPad(int pad) {
    for (auto* bank : {&voices_, &fading_}) {
        for (Voice& v : *bank) {
            if (v.Pad == pad) {
                v = Voice{};
            }
        }
    }
}

void VoicePool::MixVoice(Voice& voice, float* out, std::uint32_t frames, float gain) {
    if (voice.Samples == nullptr) {
        return;
    }
    const float g = gain * voice.Gain;
    std::uint32_t n = std::min(frames, voice.Length - voice.Position);
    const float* in = voice.Samples + voice.Position;
    if (voice.FadeLeft == 0) {
        for (std::uint32_t i = 0; i < n; ++i) {
            out[i] += in[i] * g;
        }
    } else {
        n = std::min(n, voice.FadeLeft);
        for (std::uint32_t i = 0; i < n; ++i) {
            const float ramp =
                static_cast<float>(voice.FadeLeft - i) / static_cast<float>(StealFadeSamples + 1);
            out[i] += in[i] * g * ramp;
        }
        voice.FadeLeft -= n;
        if (voice.FadeLeft == 0) {
            voice = Voice{};
            return;
        }
    }
    voice.Position += n;
    if (voice.Position >= voice.Length) {
        voice = Voice{};
    }
}

void VoicePool::Mix(float* out, std::uint32_t frames, float gain) {
    for (Voice& v : voices_) {
        MixVoice(v, out, frames, gain);
    }
    for (Voice& v : fading_) {
        MixVoice(v, out, frames, gain);
    }
}

int VoicePool::Sounding() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                          [](const Voice& v) { return v.Samples != nullptr; }));
}

} // namespace kettrik::kit
