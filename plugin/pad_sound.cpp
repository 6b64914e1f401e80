#include "plugin/pad_sound.h"

#include <filesystem>
#include <new>

#include "engine/render_buffer.h"
#include "model/sound.h"
#include "model/sound_file.h"

namespace kettrik::kit {

namespace {

void ResolveWavPathsBeside(Sound& sound, const std::filesystem::path& folder) {
    for (int i = 0; i < ClampCount(sound.Count); ++i) {
        Oscillator& o = sound.Oscillators[i];
        const std::filesystem::path wav(std::string(GetText(o.WavFile)));
        if (o.WaveForm == WavFileWave && !wav.empty() && wav.is_relative()) {
            SetText(o.WavFile, (folder / wav).string());
        }
    }
}

} // namespace

std::unique_ptr<PadSound> LoadPadSound(const std::string& path, std::int32_t rate) {
    auto pad = std::make_unique<PadSound>();
    pad->Path = path;
    if (path.empty() || !IsSoundFile(path)) {
        return pad;
    }
    try {
        auto sound = std::make_unique<Sound>();
        LoadSound(path, *sound);
        sound->SampleFrequency = rate;
        ResolveWavPathsBeside(*sound, std::filesystem::path(path).parent_path());
        NoiseGenerator noise;
        const auto limit = static_cast<std::int32_t>(MaxPadSeconds * rate);
        pad->Samples = RenderToBuffer(*sound, noise, limit);
    } catch (const std::bad_alloc&) {
        pad->Samples.clear();
    }
    return pad;
}

} // namespace kettrik::kit
