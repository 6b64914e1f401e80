/*
 * Reads a WAV file into memory whole, at most MaxWavClipBytes, and describes it without decoding
 * any samples. ReadWavClip checks the RIFF/WAVE header, then walks the chunks, taking the first
 * fmt chunk and the first data chunk. ParseFormat turns the fmt body into a PcmFormat through
 * EncodingFor. The result keeps the file's bytes together with the data offset and the frame
 * count. Every failure returns nothing and leaves a short reason in `reason`.
 */
#include "platform/wav_clip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kettrik {

namespace {

constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatExtensible = 0xFFFE;
// Beyond this a header is taken as damaged, not as an exotic device.
constexpr std::uint32_t MaxChannels = 64;

// Little-endian reads; the caller must ensure the bytes at `at` lie within the vector.
std::uint16_t Le16At(const std::vector<unsigned char>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t Le32At(const std::vector<unsigned char>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Le16At(bytes, at)) |
           (static_cast<std::uint32_t>(Le16At(bytes, at + 2)) << 16);
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes,
                   std::string& reason) {
    // Opened without waiting and looked at first: a pipe or a device named like a WAV file
    // could keep the read waiting for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    // Only regular files go on, so the non-blocking open never leaves a read waiting.
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        reason = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return false;
    }
    // From here the stream owns the descriptor, and fclose closes both.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    bytes.clear();
    unsigned char block[65536];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, file);
        // The limit is checked before each block is added, so memory never passes MaxWavClipBytes.
        if (bytes.size() + got > MaxWavClipBytes) {
            reason = "file too large";
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), block, block + got);
        // A short read means end of file or an error; ferror tells them apart.
        if (got < sizeof block) {
            if (std::ferror(file) != 0) {
                reason = "read error";
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    return ok;
}

// Only 8-, 16-, 24- and 32-bit integer PCM and 32- or 64-bit float are taken; any other tag or
// width gives nullopt.
std::optional<SampleEncoding> EncodingFor(std::uint16_t tag, std::uint16_t bits) {
    if (tag == FormatPcm) {
        switch (bits) {
        case 8:
            return SampleEncoding::U8;
        case 16:
            return SampleEncoding::S16;
        case 24:
            return SampleEncoding::S24Packed;
        case 32:
            return SampleEncoding::S32;
        default:
            return std::nullopt;
        }
    }
    if (tag == FormatFloat) {
        if (bits == 32) {
            return SampleEncoding::Float32;
        }
        if (bits == 64) {
            return SampleEncoding::Float64;
        }
    }
    return std::nullopt;
}

// Reads the fmt chunk's body at [at, at + size).
bool ParseFormat(const std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t size,
                 PcmFormat& format, std::string& reason) {
    // The plain fmt body is 16 bytes: tag, channels, rate, byte rate, block alignment and bits per
    // sample.
    if (size < 16) {
        reason = "format chunk too short";
        return false;
    }
    std::uint16_t tag = Le16At(bytes, at);
    const std::uint16_t channels = Le16At(bytes, at + 2);
    const std::uint32_t rate = Le32At(bytes, at + 4);
    const std::uint16_t blockAlign = Le16At(bytes, at + 12);
    const std::uint16_t bits = Le16At(bytes, at + 14);
    if (tag == FormatExtensible) {
        // The sub-format GUID begins with the plain format tag.
        if (size < 40) {
            reason = "extensible format chunk too short";
            return false;
        }
        // In an extensible header the sub-format GUID starts 24 bytes into the body, which is why
        // at least 40 bytes are required.
        tag = Le16At(bytes, at + 24);
    }
    const auto encoding = EncodingFor(tag, bits);
    if (!encoding) {
        reason = "unsupported sample format";
        return false;
    }
    if (channels == 0 || channels > MaxChannels || rate == 0 || rate > MaxWavClipSampleRate) {
        reason = "bad channel count or sample rate";
        return false;
    }
    // A frame must be exactly one sample per channel; for example, 2 channels of 24 bits must
    // align at 6 bytes.
    if (blockAlign != channels * (bits / 8)) {
        reason = "inconsistent block alignment";
        return false;
    }
    format = PcmFormat{*encoding, channels, rate, blockAlign};
    return true;
}

} // namespace

std::optional<WavClip> ReadWavClip(const std::string& path, std::string& reason) {
    WavClip clip;
    if (!ReadWholeFile(path, clip.File, reason)) {
        return std::nullopt;
    }
    const auto& bytes = clip.File;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        reason = "not a WAV file";
        return std::nullopt;
    }
    bool haveFormat = false;
    std::optional<std::size_t> dataAt;
    std::size_t dataSize = 0;
    std::size_t at = 12;
    // Each chunk has an 8-byte header: four letters, then a little-endian size. The loop runs
    // while a whole header still fits.
    while (bytes.size() - at >= 8) {
        const std::uint32_t size = Le32At(bytes, at + 4);
        const std::size_t body = at + 8;
        const std::size_t left = bytes.size() - body;
        // Only the first fmt and the first data chunk count; later ones are skipped like any other
        // chunk.
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && !haveFormat) {
            if (size > left) {
                reason = "format chunk cut off";
                return std::nullopt;
            }
            if (!ParseFormat(bytes, body, size, clip.Format, reason)) {
                return std::nullopt;
            }
            haveFormat = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && !dataAt) {
            // Writers that stream often leave the size too large (or 0xFFFFFFFF): take what is
            // there.
            dataAt = body;
            dataSize = size <= left ? size : left;
        }
        // A chunk reaching the end of the file is the last one.
        if (size >= left) {
            break;
        }
        // Bodies of odd size are followed by one pad byte. For example, a chunk at 12 with size 17
        // puts the next header at 12 + 8 + 17 + 1 = 38.
        at = body + size + (size & 1U);
        if (at > bytes.size()) {
            break;
        }
    }
    if (!haveFormat || !dataAt) {
        reason = haveFormat ? "no sample data" : "no format chunk";
        return std::nullopt;
    }
    clip.DataOffset = *dataAt;
    // A partial frame at the end of the data is dropped by the integer division.
    clip.Frames = dataSize / clip.Format.BytesPerFrame;
    return clip;
}

} // namespace kettrik
