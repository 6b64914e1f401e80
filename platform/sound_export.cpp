#include "platform/sound_export.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "engine/render.h"
#include "engine/render_pass.h"
#include "model/atomic_file.h"

namespace kettrik {

namespace {

struct FormatInfo {
    ExportFormat Format;
    std::string_view Name;
    std::string_view Extension;
    int SndfileFormat;
};

constexpr FormatInfo Formats[] = {
    {ExportFormat::Wav16, "wav16", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {ExportFormat::Wav24, "wav24", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
    {ExportFormat::Float, "float", ".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    {ExportFormat::Flac16, "flac16", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {ExportFormat::Flac24, "flac24", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
};

const FormatInfo& Info(ExportFormat format) {
    for (const FormatInfo& info : Formats) {
        if (info.Format == format) {
            return info;
        }
    }
    return Formats[0];
}

// 24-bit full scale in the 16-bit writer's proportion: 32760 of 32768.
constexpr double Pcm24FullScale = 32760.0 * 256.0;

// The file is made in memory and written in one go by the careful writer, so a failed render
// never leaves half a file, and the target is replaced only by a complete one. It is as large
// as the file itself.
struct MemoryFile {
    std::vector<unsigned char> Bytes;
    std::size_t Position = 0;
};

sf_count_t MemoryLength(void* data) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(data)->Bytes.size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* data) {
    auto* file = static_cast<MemoryFile*>(data);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<sf_count_t>(file->Position);
    } else if (whence == SEEK_END) {
        base = static_cast<sf_count_t>(file->Bytes.size());
    }
    const sf_count_t target = base + offset;
    if (target < 0) {
        return -1;
    }
    file->Position = static_cast<std::size_t>(target);
    return target;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* data) {
    auto* file = static_cast<MemoryFile*>(data);
    if (count <= 0 || file->Position >= file->Bytes.size()) {
        return 0;
    }
    const std::size_t n =
        std::min(static_cast<std::size_t>(count), file->Bytes.size() - file->Position);
    std::memcpy(out, file->Bytes.data() + file->Position, n);
    file->Position += n;
    return static_cast<sf_count_t>(n);
}

sf_count_t MemoryWrite(const void* in, sf_count_t count, void* data) {
    auto* file = static_cast<MemoryFile*>(data);
    if (count <= 0) {
        return 0;
    }
    const auto n = static_cast<std::size_t>(count);
    try {
        if (file->Position + n > file->Bytes.size()) {
            file->Bytes.resize(file->Position + n);
        }
    } catch (const std::bad_alloc&) {
        return 0; // libsndfile reports the short write
    }
    std::memcpy(file->Bytes.data() + file->Position, in, n);
    file->Position += n;
    return count;
}

sf_count_t MemoryTell(void* data) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(data)->Position);
}

// Collects samples in the format's own representation and hands them to libsndfile in blocks.
class SndfileSink {
public:
    SndfileSink(ExportFormat format, std::int32_t sampleFrequency) : format_(format) {
        SF_INFO info{};
        info.samplerate = sampleFrequency;
        info.channels = 1;
        info.format = Info(format).SndfileFormat;
        if (sampleFrequency > 0 && sf_format_check(&info) != 0) {
            io_ = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
            file_ = sf_open_virtual(&io_, SFM_WRITE, &info, &memory_);
        }
        if (file_ != nullptr) {
            // A PEAK chunk records the time of writing: two exports of one sound would differ.
            sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        }
    }
    SndfileSink(const SndfileSink&) = delete;
    SndfileSink& operator=(const SndfileSink&) = delete;
    ~SndfileSink() {
        if (file_ != nullptr) {
            sf_close(file_);
        }
    }

    bool Opened() const { return file_ != nullptr; }

    void Add(double mix) {
        switch (format_) {
        case ExportFormat::Wav16:
        case ExportFormat::Flac16:
            shorts_[used_] = SampleToPcm16(mix);
            break;
        case ExportFormat::Wav24:
        case ExportFormat::Flac24:
            // libsndfile takes 32-bit integers and keeps their top 24 bits.
            ints_[used_] = SampleToPcm24(mix) * 256;
            break;
        case ExportFormat::Float:
            floats_[used_] = SampleToFloat(mix);
            break;
        }
        if (++used_ == Block) {
            Flush();
        }
    }

    // Writes what is left and completes the file; false if anything failed on the way.
    bool Finish() {
        Flush();
        if (file_ == nullptr) {
            return false;
        }
        const bool closed = sf_close(file_) == 0;
        file_ = nullptr;
        return closed && ok_;
    }

    const std::vector<unsigned char>& Bytes() const { return memory_.Bytes; }

private:
    static constexpr std::size_t Block = 4096;

    void Flush() {
        if (used_ == 0 || file_ == nullptr) {
            used_ = 0;
            return;
        }
        const auto n = static_cast<sf_count_t>(used_);
        sf_count_t written = 0;
        switch (format_) {
        case ExportFormat::Wav16:
        case ExportFormat::Flac16:
            written = sf_write_short(file_, shorts_.data(), n);
            break;
        case ExportFormat::Wav24:
        case ExportFormat::Flac24:
            written = sf_write_int(file_, ints_.data(), n);
            break;
        case ExportFormat::Float:
            written = sf_write_float(file_, floats_.data(), n);
            break;
        }
        ok_ = ok_ && written == n;
        used_ = 0;
    }

    ExportFormat format_;
    MemoryFile memory_;
    SF_VIRTUAL_IO io_{};
    SNDFILE* file_ = nullptr;
    bool ok_ = true;
    std::size_t used_ = 0;
    std::array<short, Block> shorts_{};
    std::array<int, Block> ints_{};
    std::array<float, Block> floats_{};
};

} // namespace

std::string_view ExportFormatName(ExportFormat format) {
    return Info(format).Name;
}

std::optional<ExportFormat> ExportFormatFromName(std::string_view name) {
    for (const FormatInfo& info : Formats) {
        if (info.Name == name) {
            return info.Format;
        }
    }
    return std::nullopt;
}

std::string_view ExportExtension(ExportFormat format) {
    return Info(format).Extension;
}

std::int32_t SampleToPcm24(double sample) {
    return static_cast<std::int32_t>(ClipSample(sample) * Pcm24FullScale);
}

float SampleToFloat(double sample) {
    if (std::isnan(sample)) {
        return 0.0f;
    }
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(sample, -largest, largest));
}

ExportOutcome RenderToFile(const std::string& path, Sound& sound, ExportFormat format,
                           const SampleHook* hook, std::string_view soundFolder) {
    return RenderToFile(path, sound.Oscillators, sound.SampleFrequency, sound.Count, format, hook,
                        soundFolder);
}

ExportOutcome RenderToFile(const std::string& path, OscillatorTable& table,
                           std::int32_t sampleFrequency, int count, ExportFormat format,
                           const SampleHook* hook, std::string_view soundFolder) {
    if (format == ExportFormat::Wav16) {
        const RenderOutcome outcome =
            RenderToWav(path, table, sampleFrequency, count, hook, soundFolder);
        return {outcome.Written,   outcome.Peak,  outcome.Samples,
                outcome.Cancelled, outcome.Error, outcome.Clipped};
    }
    const std::int32_t maxEnd = PrepareRender(table, count, sampleFrequency, soundFolder);
    auto sink = std::make_unique<SndfileSink>(format, sampleFrequency);
    if (!sink->Opened()) {
        FinishRender(table, count);
        return {false, 0.0, 0, false, "the encoder could not start"};
    }
    const RenderPass pass = RunRenderPass(table, count, maxEnd, hook, [&](double mix) {
        sink->Add(mix);
        return true;
    });
    if (pass.End == PassEnd::Cancelled) {
        FinishRender(table, count);
        return {false, pass.Peak, 0, true, {}, 0};
    }
    const double peak = pass.Peak;
    const std::int32_t written = pass.Samples;
    // Float keeps the mix as it is: nothing of it is clipped.
    const std::int32_t clipped = format == ExportFormat::Float ? 0 : pass.Clipped;
    FinishRender(table, count);
    if (!sink->Finish()) {
        return {false, peak, 0, false, "the encoder failed"};
    }
    const std::vector<unsigned char>& bytes = sink->Bytes();
    std::string reason;
    const bool ok = WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &reason);
    return {ok, peak, ok ? written : 0, false, ok ? std::string() : reason, clipped};
}

} // namespace kettrik
