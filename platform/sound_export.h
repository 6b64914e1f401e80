// Writing a rendered sound in the formats sessions ask for besides the classic one: 24-bit and
// 32-bit float WAV, 16- and 24-bit FLAC, through libsndfile. 16-bit WAV stays the engine's own
// writer, byte for byte. Every format holds the samples that Play plays: the integer formats
// clip like the 16-bit writer and keep its full scale of 32760/32768; float keeps the mix as
// it is.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/render_session.h"
#include "engine/wav_writer.h"
#include "model/atomic_file.h"
#include "model/sound.h"

struct sf_private_tag;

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
// The format a file named path is to hold when the user chose `chosen`: a name that ends in
// .wav or .flac (in any case) against the chosen type wins, at the chosen depth where it can
// (FLAC has no float: 24-bit); any other name keeps the choice. A file is what its name says.
ExportFormat FormatForName(std::string_view path, ExportFormat chosen);

// Writes a rendered sound in one of libsndfile's formats, streaming: the samples go to the
// encoder as they come, so memory stays flat whatever the length. The target is replaced only
// by a complete file, through the careful writer; cancel also ends a write into a pipe that
// nobody empties.
class SndfileSink final : public RenderSink {
public:
    SndfileSink(std::string path, ExportFormat format, const std::atomic<bool>* cancel = nullptr);
    ~SndfileSink() override;
    bool Begin(std::int32_t sampleFrequency, std::int32_t length) override;
    bool Take(std::span<const double> mix) override;
    bool End() override;
    std::string Error() const override { return error_; }

private:
    static constexpr std::size_t Block = 4096;
    bool Flush();

    std::string path_;
    ExportFormat format_;
    const std::atomic<bool>* cancel_;
    AtomicFileWriter target_;
    int scratch_ = -1;
    sf_private_tag* file_ = nullptr;
    std::string error_;
    std::size_t used_ = 0;
    std::array<short, Block> shorts_{};
    std::array<int, Block> ints_{};
    std::array<float, Block> floats_{};
};

// Renders the whole sound into path in the format (RenderSound with the format's sink),
// replacing the file only once the new one is complete. Float keeps the mix unclipped; the
// result's Clipped counts what the integer formats clip. soundFolder: see RenderSession.
RenderResult RenderToFile(const std::string& path, const Sound& sound, ExportFormat format,
                          std::string_view soundFolder = {},
                          const std::atomic<bool>* cancel = nullptr);

// The 24-bit value of a sample: clipped to -1..1, times 32760 x 256, truncated; NaN is 0.
std::int32_t SampleToPcm24(double sample);
// The float value of a sample: the mix as it is. NaN, which no file should hold, is 0; values
// beyond the float range, infinities included, are held at its largest.
float SampleToFloat(double sample);

} // namespace kettrik
