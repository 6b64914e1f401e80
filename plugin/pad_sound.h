// A pad's sound as the instrument plays it: the file it came from and its render at the
// host's sample rate. Made and freed on the worker thread, played by the audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kettrik::kit {

// Longest render a pad holds; a longer sound is cut there, so a sound file that claims hours
// cannot take the host's memory.
inline constexpr double MaxPadSeconds = 30.0;

struct PadSound {
    std::string Path;           // as the user chose it; empty for an empty pad
    std::vector<float> Samples; // empty when the file is missing or not a sound
    // What the user should know about this pad (a missing file, a missing sample), as one
    // line; empty when all is well.
    std::string Problem;
    // Replaced renders wait for the worker in a chain through this link, so putting one
    // aside on the audio thread never needs room of its own.
    PadSound* NextGarbage = nullptr;
};

// What tells a file's new version from the old one: where it lies on disk, its size and its
// modification time; a file that is not there is a state of its own.
struct FileStamp {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamps of the files a pad's sound is made of: the sound file (links followed) and each
// WAV sample its oscillators play, looked up as the render looks them up. Empty for an empty
// path.
std::vector<FileStamp> StampSoundFiles(const std::string& path);

// Loads the sound file at path and renders it at rate, as the command-line renderer does at
// that rate, with a noise generator of its own started afresh. A WAV file named by a relative
// path is looked up beside the sound file itself, with every link to it followed (a host keeps
// links to the user's files in its session folder). A file that is missing, not a sound, or
// too big to render gives a silent pad that still remembers the path and says what is wrong.
// Null when cancel was raised before the render completed.
std::unique_ptr<PadSound> LoadPadSound(const std::string& path, std::int32_t rate,
                                       const std::atomic<bool>* cancel = nullptr);

} // namespace kettrik::kit
