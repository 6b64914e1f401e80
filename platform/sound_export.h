// Writing a rendered sound in the formats sessions ask for besides the classic one: 24-bit and
// 32-bit float WAV, 16- and 24-bit FLAC, through libsndfile. 16-bit WAV stays the engine's own
// writer, byte for byte. Every format holds the samples that Play plays: the integer formats
// clip like the 16-bit writer and keep its full scale of 32760/32768; float keeps the mix as
// it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/wav_writer.h"
#include "model/sound.h"

namespace kettrik {

enum class ExportFormat { Wav16, Wav24, Float, Flac16, Flac24 };

inline constexpr ExportFormat ExportFormats[] = {ExportFormat::Wav16, ExportFormat::Wav24,
                                                 ExportFormat::Float, ExportFormat::Flac16,
                                                 ExportFormat::Flac24};

// The names on command lines and in the settings: "wav16", "wav24", "float", "flac16",
// "flac24".
std::string_view ExportFormatName(ExportFormat format);
std::optional<ExportFormat> ExportFormatFromName(std::string_view name);
// ".wav" or ".flac".
std::string_view ExportExtension(ExportFormat format);

struct ExportOutcome {
    bool Written;             // false: the file could not be made or written
    double Peak;              // largest |sample| before clipping
    std::int32_t Samples;     // samples written
    bool Cancelled = false;   // the hook asked to stop; nothing was written
    std::string Error;        // why the file could not be written, when it could not
    std::int32_t Clipped = 0; // samples written that lay outside -1..1 before clipping
};

// Renders the whole sound into path in the format, replacing the file only once the new one is
// complete. The render state is cleared and WAV sources closed whatever happens. The hook sees
// every sample clipped, as the 16-bit writer hands it on, whatever the format, and stops the
// render by returning false. soundFolder: see PrepareRender.
ExportOutcome RenderToFile(const std::string& path, OscillatorTable& table,
                           std::int32_t sampleFrequency, int count, ExportFormat format,
                           const SampleHook* hook = nullptr, std::string_view soundFolder = {});
ExportOutcome RenderToFile(const std::string& path, Sound& sound, ExportFormat format,
                           const SampleHook* hook = nullptr, std::string_view soundFolder = {});

// The 24-bit value of a sample: clipped to -1..1, times 32760 x 256, truncated; NaN is 0.
std::int32_t SampleToPcm24(double sample);
// The float value of a sample: the mix as it is. NaN, which no file should hold, is 0; values
// beyond the float range, infinities included, are held at its largest.
float SampleToFloat(double sample);

} // namespace kettrik
