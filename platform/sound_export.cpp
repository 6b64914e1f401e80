/*
 * Writes rendered sounds in libsndfile's formats and maps each export format to its name,
 * extension and libsndfile type code. SndfileSink is driven by the renderer through Begin, then
 * Take any number of times, then End. Take converts samples into one of three fixed blocks, and
 * each full block goes to an encoder writing into an unnamed scratch file. End closes the encoder
 * and copies the scratch file into the target through an AtomicFileWriter. RenderToFile keeps
 * 16-bit WAV on the engine's own writer and sends every other format through this sink.
 */
#include "platform/sound_export.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include "engine/render.h"

namespace kettrik {

namespace {

// One row per format: its enum value, its name in settings and on command lines, its file
// extension and its libsndfile type code.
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

// Linear search of the table; a value not found gets the first row, 16-bit WAV.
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

// libsndfile writes its headers last, seeking back, so it cannot write into a pipe or
// straight over the target. It writes into an unnamed scratch file beside the target (or in
// the temporary folder), which the careful writer then copies into place: memory stays flat
// whatever the length, and a failed render never touches the target.
int OpenScratch(const std::string& target) {
    // A bare name such as "out.flac" has no parent folder, so the current folder is used.
    std::filesystem::path folder = std::filesystem::path(target).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const char* tmp = std::getenv("TMPDIR");
    // O_TMPFILE makes a file with no name that disappears when its descriptor closes. Where a
    // filesystem refuses it, the next place, TMPDIR or else /tmp, is tried.
    for (const std::filesystem::path& place :
         {folder, std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp")}) {
        const int fd = ::open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return fd;
        }
    }
    // As a last resort a named file in /tmp is made and unlinked at once, leaving only the
    // descriptor.
    std::string pattern = "/tmp/kettrik-export-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::unlink(pattern.c_str());
    }
    return fd;
}

} // namespace

SndfileSink::SndfileSink(std::string path, ExportFormat format, const std::atomic<bool>* cancel)
    : path_(std::move(path)), format_(format), cancel_(cancel) {}

// Also cleans up after a Begin that failed partway or an End that was never reached. The encoder
// was opened without taking the descriptor, so the scratch file is closed here separately.
SndfileSink::~SndfileSink() {
    if (file_ != nullptr) {
        sf_close(file_);
    }
    if (scratch_ >= 0) {
        ::close(scratch_);
    }
}

// Order matters: format check, then target, then scratch file, then encoder. A bad path or an
// unsupported rate fails before any sample is rendered. The length argument is unused.
bool SndfileSink::Begin(std::int32_t sampleFrequency, std::int32_t) {
    SF_INFO info{};
    info.samplerate = sampleFrequency;
    info.channels = 1;
    info.format = Info(format_).SndfileFormat;
    if (sampleFrequency <= 0 || sf_format_check(&info) == 0) {
        error_ = "the encoder does not take a sample frequency of " +
                 std::to_string(sampleFrequency) + " Hz";
        return false;
    }
    // The target is checked before anything is rendered, as the 16-bit writer does.
    if (!target_.Open(path_)) {
        error_ = target_.Error();
        return false;
    }
    target_.SetCancel(cancel_);
    scratch_ = OpenScratch(path_);
    if (scratch_ < 0) {
        error_ = "cannot make a temporary file: " + ErrorText(errno);
        return false;
    }
    // SF_FALSE: libsndfile leaves the descriptor open on close; the destructor closes it.
    file_ = sf_open_fd(scratch_, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        error_ = std::string("the encoder could not start: ") + sf_strerror(nullptr);
        return false;
    }
    // A PEAK chunk records the time of writing: two exports of one sound would differ.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return true;
}

// used_ counts the converted samples in the current block; when it reaches Block (4096) the block
// is flushed. A mix of 10000 samples thus flushes twice and leaves 1808 waiting for End.
bool SndfileSink::Take(std::span<const double> mix) {
    for (const double value : mix) {
        switch (format_) {
        case ExportFormat::Wav16:
        case ExportFormat::Flac16:
            shorts_[used_] = SampleToPcm16(value);
            break;
        case ExportFormat::Wav24:
        case ExportFormat::Flac24:
            // libsndfile takes 32-bit integers and keeps their top 24 bits.
            ints_[used_] = SampleToPcm24(value) * 256;
            break;
        case ExportFormat::Float:
            floats_[used_] = SampleToFloat(value);
            break;
        }
        if (++used_ == Block && !Flush()) {
            return false;
        }
    }
    return true;
}

bool SndfileSink::Flush() {
    if (used_ == 0) {
        return true;
    }
    const auto n = static_cast<sf_count_t>(used_);
    // The count is reset before writing, so a failed block is never sent again.
    used_ = 0;
    sf_count_t written = 0;
    // Cleared so that a nonzero errno afterwards came from this write.
    errno = 0;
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
    if (written != n) {
        // A full disk or a size limit is the system's to say, as for the other writers.
        error_ = errno != 0 ? ErrorText(errno)
                            : std::string("the encoder failed: ") + sf_strerror(file_);
        return false;
    }
    return true;
}

// Flushes the last partial block, closes the encoder so it writes its headers, then copies the
// finished scratch file into the target.
bool SndfileSink::End() {
    if (!Flush()) {
        return false;
    }
    errno = 0;
    const int closed = sf_close(file_);
    // Nulled at once, so the destructor never closes the encoder a second time.
    file_ = nullptr;
    if (closed != 0) {
        error_ = errno != 0 ? ErrorText(errno)
                            : std::string("the encoder failed: ") + sf_error_number(closed);
        return false;
    }
    // The scratch copy goes into place through the careful writer, block by block.
    std::vector<char> buffer(std::size_t{1} << 20);
    for (off_t offset = 0;;) {
        // Cancellation is checked before each 1 MiB block, and Error is left empty in that case.
        if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
            error_.clear();
            return false;
        }
        // pread reads at an explicit offset, so the descriptor's position after libsndfile's seeks
        // does not matter.
        const ssize_t got = ::pread(scratch_, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error_ = "cannot read the temporary file: " + ErrorText(errno);
            return false;
        }
        if (got == 0) {
            break;
        }
        target_.Write(buffer.data(), static_cast<std::size_t>(got));
        // Copying stops at the first failed write; the outcome is then taken from Commit.
        if (target_.Failed()) {
            break;
        }
        offset += got;
    }
    if (!target_.Commit()) {
        error_ = target_.Error();
        return false;
    }
    return true;
}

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

// Only a name that contradicts the chosen container changes the format. For example, chosen Float
// with "take.FLAC" gives Flac24, chosen Flac16 with "a.wav" gives Wav16, and chosen Wav24 with
// "a.aiff" stays Wav24.
ExportFormat FormatForName(std::string_view path, ExportFormat chosen) {
    const auto endsWith = [path](std::string_view suffix) {
        return path.size() >= suffix.size() &&
               std::equal(suffix.begin(), suffix.end(), path.end() - suffix.size(),
                          [](char a, char b) {
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
    };
    const bool flac = ExportExtension(chosen) == ".flac";
    if (!flac && endsWith(".flac")) {
        return chosen == ExportFormat::Wav16 ? ExportFormat::Flac16 : ExportFormat::Flac24;
    }
    if (flac && endsWith(".wav")) {
        return chosen == ExportFormat::Flac16 ? ExportFormat::Wav16 : ExportFormat::Wav24;
    }
    return chosen;
}

// For example, 0.5 gives 0.5 × 8386560 = 4193280.
std::int32_t SampleToPcm24(double sample) {
    return static_cast<std::int32_t>(ClipSample(sample) * Pcm24FullScale);
}

float SampleToFloat(double sample) {
    if (std::isnan(sample)) {
        return 0.0f;
    }
    constexpr double largest = std::numeric_limits<float>::max();
    // Infinities are clamped to plus or minus the largest float.
    return static_cast<float>(std::clamp(sample, -largest, largest));
}

RenderResult RenderToFile(const std::string& path, const Sound& sound, ExportFormat format,
                          std::string_view soundFolder, const std::atomic<bool>* cancel) {
    // The classic format stays the engine's own writer, byte for byte.
    if (format == ExportFormat::Wav16) {
        return RenderToWav(path, sound, soundFolder, cancel);
    }
    // Every other format streams through the sink, with RenderSound driving Begin, Take and End.
    SndfileSink sink(path, format, cancel);
    RenderResult result = RenderSound(sound, soundFolder, sink, cancel);
    // Float never clips, so any count the renderer reported for this mix is dropped.
    if (format == ExportFormat::Float) {
        result.Clipped = 0; // float keeps the mix as it is
    }
    return result;
}

} // namespace kettrik
