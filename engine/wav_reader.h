// WAV files used as oscillator waveforms. The file stays open for one render (or one preview
// drawing) and frames are read on demand through a small block cache, never one system call
// per sample and never outside the file, whatever its header claims.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/sound.h"

namespace kettrik {

// What the user is told of a file the reader refuses: the window shows a message box with
// this text and title, the command line prints a line.
inline constexpr std::string_view CompressedWavMessage =
    "Sorry, compressed wav, i dont grok that yet!";
inline constexpr std::string_view CompressedWavTitle = "Kettrik";

// The file a WAV-file oscillator's text names. An absolute path stands as it is; a relative
// one is looked for beside the sound file (in soundFolder, when known) first, then from the
// current folder, so a sound and its samples play the same wherever the program started.
// The text itself is never changed: it is the user's choice and travels with the file.
std::string LocateWavFile(std::string_view wavFile, std::string_view soundFolder);

enum class WavOpenResult {
    Absent,  // no waveform from a file, or the file is missing, unreadable or malformed
    Opened,  // the source is open with at least one frame
    Refused, // a WAV file in a format the reader cannot decode: the user is to be told
};

// Does nothing unless the oscillator's WaveForm is WavFileWave. Afterwards the source is
// either open (Render.Source.Cache set, at least one frame) or absent (all fields zero).
// Reopening an open source closes it first. soundFolder is the folder of the sound file the
// oscillator belongs to, or empty.
WavOpenResult OpenWavSource(Oscillator& oscillator, std::string_view soundFolder = {});
// Closes an open source (whatever the waveform has become) and clears the source fields;
// for WAV-file oscillators the fields are cleared even when nothing was open.
void CloseWavSource(Oscillator& oscillator);

// First-channel sample of frame j, -1 to 1; 0 for an absent source or a frame outside it.
// Cheap for a frame in the cached block; other frames refill the block from the file.
double ReadWavFrame(const WavSource& source, std::int64_t frame);

} // namespace kettrik
