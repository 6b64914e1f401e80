/*
 * Works on the worker thread for a pad. It loads a sound file, checks that its WAV samples exist,
 * and renders it at the host's rate into a sink bounded to MaxPadSeconds. It also stamps the files
 * a sound is made of, so a later check can tell when any of them changed. Loading and stamping
 * resolve relative sample names against the same RealFolder, so both look at the same files. Each
 * failure becomes a Problem line on a pad that keeps its path; only a cancelled render gives null.
 */
#include "plugin/pad_sound.h"

#include <filesystem>
#include <new>
#include <system_error>

#include <sys/stat.h>

#include "engine/render_buffer.h"
#include "engine/render_session.h"
#include "engine/wav_reader.h"
#include "model/sound.h"
#include "model/sound_file.h"

namespace kettrik::kit {

namespace {

namespace fs = std::filesystem;

// The folder of the file a path leads to once every link on the way is followed; the path's
// own folder when it leads nowhere.
std::string RealFolder(const std::string& path) {
    std::error_code error;
    // canonical follows links, so a session folder holding a link to the user's file finds samples
    // beside the real file. When it fails, for example on a missing file, the path's own parent is
    // used.
    const fs::path real = fs::canonical(path, error);
    return (error ? fs::path(path) : real).parent_path().string();
}

// The first WAV sample of the sound that cannot be found, or empty.
std::string MissingSample(const Sound& sound, const std::string& folder) {
    for (int i = 0; i < ClampCount(sound.Count); ++i) {
        const Oscillator& o = sound.Oscillators[i];
        std::string named(GetText(o.WavFile));
        // Only enabled oscillators that play a named WAV file need a file on disk.
        if (o.WaveForm != WavFileWave || o.Enabled == Off || named.empty()) {
            continue;
        }
        std::error_code error;
        // The error_code form does not throw; an error counts as a missing sample.
        if (!fs::is_regular_file(LocateWavFile(named, folder), error)) {
            return named;
        }
    }
    return {};
}

FileStamp Stamp(const std::string& path) {
    struct stat info {};
    // stat follows links, so the stamp describes the target. A failed stat gives the default stamp
    // with Exists false, and two missing files compare equal.
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace

std::vector<FileStamp> StampSoundFiles(const std::string& path) {
    std::vector<FileStamp> stamps;
    if (path.empty()) {
        return stamps;
    }
    // The sound file's own stamp comes first. When that file is missing or is not a sound file, it
    // is the only stamp.
    stamps.push_back(Stamp(path));
    if (!stamps.front().Exists || !IsSoundFile(path)) {
        return stamps;
    }
    auto sound = std::make_unique<Sound>();
    LoadSound(path, *sound);
    const std::string folder = RealFolder(path);
    // Unlike MissingSample, disabled oscillators are stamped too; any WAV-wave oscillator with a
    // name counts.
    for (int i = 0; i < ClampCount(sound->Count); ++i) {
        const Oscillator& o = sound->Oscillators[i];
        const std::string named(GetText(o.WavFile));
        if (o.WaveForm == WavFileWave && !named.empty()) {
            stamps.push_back(Stamp(LocateWavFile(named, folder)));
        }
    }
    return stamps;
}

std::unique_ptr<PadSound> LoadPadSound(const std::string& path, std::int32_t rate,
                                       const std::atomic<bool>* cancel) {
    auto pad = std::make_unique<PadSound>();
    pad->Path = path;
    // An empty path gives an empty pad with no Problem.
    if (path.empty()) {
        return pad;
    }
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        pad->Problem = path + ": no such file";
        return pad;
    }
    if (!IsSoundFile(path)) {
        pad->Problem = path + ": not a sound file";
        return pad;
    }
    try {
        auto sound = std::make_unique<Sound>();
        LoadSound(path, *sound);
        // The host's rate replaces the file's own, so the render plays at the right pitch and
        // length.
        sound->SampleFrequency = rate;
        const std::string folder = RealFolder(path);
        const std::string missing = MissingSample(*sound, folder);
        if (!missing.empty()) {
            pad->Problem = path + ": sample " + missing + " not found";
        }
        NoiseGenerator noise;
        // The frame limit: at 48000 Hz, 30 seconds give 1440000 frames.
        const auto limit = static_cast<std::int32_t>(MaxPadSeconds * rate);
        BufferSink sink(limit);
        const RenderResult result = RenderSession(*sound, folder, noise).Run(sink, cancel);
        // A cancelled render is dropped whole; the caller treats null as superseded.
        if (result.Cancelled) {
            return nullptr;
        }
        pad->Samples = std::move(sink.Samples());
        // A render that reached the limit is taken as cut. An earlier missing-sample Problem is
        // kept, because Problem holds one line.
        if (pad->Samples.size() >= static_cast<std::size_t>(limit) && pad->Problem.empty()) {
            pad->Problem = path + ": cut after 30 seconds";
        }
    } catch (const std::bad_alloc&) {
        pad->Samples.clear();
        pad->Problem = path + ": too big to render";
    }
    return pad;
}

} // namespace kettrik::kit
