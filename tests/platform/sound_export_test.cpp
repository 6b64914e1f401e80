#include "platform/sound_export.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/test_support.h"
#include "engine/render.h"
#include "platform/shell_tools.h"

namespace kettrik {
namespace {

using test::Quoted;
using test::RunShell;

// A sine that peaks at 1.7 and falls to 0 over its 40 ms: it clips at the start, passes
// through the whole range below full scale, and ends on values too small for 16 bits.
std::unique_ptr<Sound> LoudSound() {
    auto sound = std::make_unique<Sound>();
    NewSound(*sound);
    Oscillator& o = sound->Oscillators[0];
    o.Enabled = On;
    o.StartF = 440.0;
    o.EndF = 330.0;
    o.StartA = 1.7;
    o.EndA = 0.0;
    o.StartT = 0.0;
    o.EndT = 40.0;
    return sound;
}

// The engine's mix, sample by sample, as Play's render makes it.
std::vector<double> EngineMix(Sound sound) {
    std::vector<double> mix;
    const std::int32_t maxEnd = PrepareRender(sound);
    for (std::int32_t n = 0; n < maxEnd; ++n) {
        const SampleResult result = RenderSample(sound.Oscillators, sound.Count, n);
        if (!result.AnyActive) {
            break;
        }
        mix.push_back(result.Mix);
    }
    FinishRender(sound.Oscillators, sound.Count);
    return mix;
}

// What a format should hold for a mix value, as a reader scaling to -1..1 sees it.
double Expected(ExportFormat format, double mix) {
    const double clipped = std::clamp(mix, -1.0, 1.0);
    switch (format) {
    case ExportFormat::Wav16:
    case ExportFormat::Flac16:
        return std::trunc(clipped * 32760.0) / 32768.0;
    case ExportFormat::Wav24:
    case ExportFormat::Flac24:
        return std::trunc(clipped * 32760.0 * 256.0) / 8388608.0;
    case ExportFormat::Float:
        return static_cast<float>(mix);
    }
    return 0.0;
}

// sox's reading of the file, as 64-bit floats.
std::vector<double> ReadWithSox(const std::string& path, const std::string& rawPath) {
    const auto result = RunShell("sox -D -V1 " + Quoted(path) +
                                 " -t raw -e floating-point -b 64 -L " + Quoted(rawPath));
    EXPECT_EQ(result.Status, 0) << result.Output;
    const std::string bytes = test::ReadFileBytes(rawPath);
    std::vector<double> values(bytes.size() / sizeof(double));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
}

// The float samples of a float WAV file, read by walking its chunks (sox would clip them).
std::vector<float> FloatWavSamples(const std::string& path) {
    const std::string bytes = test::ReadFileBytes(path);
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0 && at + 8 + size <= bytes.size()) {
            std::vector<float> samples(size / 4);
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 4);
            return samples;
        }
        at += 8 + size + (size & 1u);
    }
    return {};
}

struct FormatCase {
    ExportFormat Format;
    const char* Info; // what sndfile-info must say of the file
    const char* Depth;
};

TEST(RenderToFile, everyFormatHoldsTheEngineMixAsItsReadersSeeIt) {
    ASSERT_TRUE(test::HaveTool("sox") && test::HaveTool("sndfile-info"));
    const FormatCase cases[] = {
        {ExportFormat::Wav16, "WAVE_FORMAT_PCM", "Bit Width     : 16"},
        {ExportFormat::Wav24, "WAVE_FORMAT_PCM", "Bit Width     : 24"},
        {ExportFormat::Float, "WAVE_FORMAT_IEEE_FLOAT", "Bit Width     : 32"},
        {ExportFormat::Flac16, "FLAC", "Bit Width     : 16"},
        {ExportFormat::Flac24, "FLAC", "Bit Width     : 24"},
    };
    test::TempDir dir;
    const std::vector<double> mix = EngineMix(*LoudSound());
    ASSERT_EQ(mix.size(), 882u); // 40 ms at 22050 Hz
    for (const FormatCase& c : cases) {
        const std::string name(ExportFormatName(c.Format));
        const std::string path = dir.File(name + std::string(ExportExtension(c.Format)));
        auto sound = LoudSound();
        const RenderResult outcome = RenderToFile(path, *sound, c.Format);
        ASSERT_TRUE(outcome.Written) << name;
        EXPECT_EQ(outcome.Samples, 882) << name;
        EXPECT_NEAR(outcome.Peak, 1.7, 0.01) << name;

        const auto info = RunShell("sndfile-info " + Quoted(path));
        EXPECT_EQ(info.Status, 0) << name;
        EXPECT_NE(info.Output.find(c.Info), std::string::npos) << name << "\n" << info.Output;
        EXPECT_NE(info.Output.find("Frames      : 882"), std::string::npos) << name << "\n"
                                                                            << info.Output;
        EXPECT_NE(info.Output.find("Sample Rate : 22050"), std::string::npos) << name;
        if (c.Format != ExportFormat::Flac16 && c.Format != ExportFormat::Flac24) {
            EXPECT_NE(info.Output.find(c.Depth), std::string::npos) << name << "\n" << info.Output;
        }

        const std::vector<double> read = ReadWithSox(path, dir.File(name + ".raw"));
        ASSERT_EQ(read.size(), mix.size()) << name;
        for (std::size_t n = 0; n < mix.size(); ++n) {
            if (c.Format == ExportFormat::Float) {
                // sox holds samples as 32-bit integers: full scale at most, 2^-31 apart.
                EXPECT_NEAR(read[n],
                            std::clamp(static_cast<double>(Expected(c.Format, mix[n])), -1.0, 1.0),
                            1e-9)
                    << name << " sample " << n;
            } else {
                ASSERT_EQ(read[n], Expected(c.Format, mix[n])) << name << " sample " << n;
            }
        }
    }
}

TEST(RenderToFile, sixteenBitIsTheClassicWriterByteForByte) {
    test::TempDir dir;
    auto first = LoudSound();
    auto second = LoudSound();
    ASSERT_TRUE(RenderToWav(dir.File("classic.wav"), *first).Written);
    ASSERT_TRUE(RenderToFile(dir.File("export.wav"), *second, ExportFormat::Wav16).Written);
    const std::string classic = test::ReadFileBytes(dir.File("classic.wav"));
    EXPECT_EQ(classic.size(), 44u + 2u * 882u);
    EXPECT_EQ(test::ReadFileBytes(dir.File("export.wav")), classic);
}

// The same sound gives the same bytes at any time: nothing records the moment of writing
// (libsndfile would add a PEAK chunk with a time stamp to float files).
TEST(RenderToFile, noFormatRecordsTheTimeOfWriting) {
    test::TempDir dir;
    for (const ExportFormat format : ExportFormats) {
        auto sound = LoudSound();
        const std::string path = dir.File("out") + std::string(ExportExtension(format));
        ASSERT_TRUE(RenderToFile(path, *sound, format).Written);
        EXPECT_EQ(test::ReadFileBytes(path).find("PEAK"), std::string::npos)
            << ExportFormatName(format);
    }
}

TEST(RenderToFile, floatKeepsTheMixUnclipped) {
    test::TempDir dir;
    const std::vector<double> mix = EngineMix(*LoudSound());
    auto sound = LoudSound();
    ASSERT_TRUE(RenderToFile(dir.File("float.wav"), *sound, ExportFormat::Float).Written);
    const std::vector<float> samples = FloatWavSamples(dir.File("float.wav"));
    ASSERT_EQ(samples.size(), mix.size());
    float loudest = 0.0f;
    for (std::size_t n = 0; n < mix.size(); ++n) {
        ASSERT_EQ(samples[n], static_cast<float>(mix[n])) << n;
        loudest = std::max(loudest, std::fabs(samples[n]));
    }
    EXPECT_GT(loudest, 1.5f);
}

TEST(RenderToFile, sampleValuesAtTheEdges) {
    struct Case {
        double Sample;
        std::int32_t Pcm24;
        float Float;
    };
    const Case cases[] = {
        {1.0, 8386560, 1.0f},
        {-1.0, -8386560, -1.0f},
        {1.7, 8386560, 1.7f},
        {-0.5, -4193280, -0.5f},
        {std::nan(""), 0, 0.0f},
        {1e300, 8386560, 3.40282347e38f},
        {-INFINITY, -8386560, -3.40282347e38f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SampleToPcm24(c.Sample), c.Pcm24) << c.Sample;
        EXPECT_EQ(SampleToFloat(c.Sample), c.Float) << c.Sample;
    }
}

TEST(RenderToFile, aFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
    test::TempDir dir;
    for (const ExportFormat format : ExportFormats) {
        auto sound = LoudSound();
        const std::string path =
            dir.File("missing-folder/out") + std::string(ExportExtension(format));
        const RenderResult outcome = RenderToFile(path, *sound, format);
        EXPECT_FALSE(outcome.Written) << ExportFormatName(format);
        // The render state is cleared all the same, so the next render starts afresh.
        EXPECT_EQ(std::memcmp(&sound->Oscillators[0].Render, &LoudSound()->Oscillators[0].Render,
                              sizeof(RenderState)),
                  0);
    }
    // A rate FLAC cannot hold is refused, not written wrong.
    auto sound = LoudSound();
    sound->SampleFrequency = 768000;
    const RenderResult fast = RenderToFile(dir.File("fast.flac"), *sound, ExportFormat::Flac16);
    EXPECT_FALSE(fast.Written);
    EXPECT_NE(fast.Error.find("sample rate"), std::string::npos) << fast.Error;
    EXPECT_FALSE(std::filesystem::exists(dir.File("fast.flac")));
}

// The largest resident size the process has had, in KiB.
long PeakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Ten minutes of sound in every encoded format: the samples stream to the encoder and the file,
// so memory stays flat (a float file of this sound alone is 53 MB). Each export runs in a
// child process, whose peak is its own.
TEST(RenderToFile, longExportsStreamWithFlatMemory) {
    test::TempDir dir;
    for (const ExportFormat format :
         {ExportFormat::Float, ExportFormat::Wav24, ExportFormat::Flac24}) {
        SCOPED_TRACE(std::string(ExportFormatName(format)));
        auto sound = LoudSound();
        sound->SampleFrequency = 22050;
        sound->Oscillators[0].EndT = 600'000;
        const std::string path = dir.File("long") + std::string(ExportExtension(format));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const long before = PeakResidentKiB();
            const RenderResult result = RenderToFile(path, *sound, format);
            const long grown = PeakResidentKiB() - before;
            std::fprintf(stderr, "peak grew by %ld KiB\n", grown);
            ::_exit(result.Written && result.Samples == 22050 * 600 && grown < 16 * 1024 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_GT(std::filesystem::file_size(path), 1'000'000u);
    }
}

TEST(FormatForName, aContradictingExtensionWinsAtTheChosenDepth) {
    const struct {
        const char* Path;
        ExportFormat Chosen;
        ExportFormat Written;
    } cases[] = {
        {"a.flac", ExportFormat::Wav16, ExportFormat::Flac16},
        {"a.FLAC", ExportFormat::Wav24, ExportFormat::Flac24},
        {"a.flac", ExportFormat::Float, ExportFormat::Flac24},
        {"a.wav", ExportFormat::Flac16, ExportFormat::Wav16},
        {"a.Wav", ExportFormat::Flac24, ExportFormat::Wav24},
        {"a.wav", ExportFormat::Float, ExportFormat::Float},
        {"a.flac", ExportFormat::Flac16, ExportFormat::Flac16},
        {"a.audio", ExportFormat::Flac24, ExportFormat::Flac24},
        {"flac", ExportFormat::Wav16, ExportFormat::Wav16},
        {"", ExportFormat::Wav24, ExportFormat::Wav24},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatForName(c.Path, c.Chosen), c.Written) << c.Path;
    }
}

TEST(ExportFormatName, namesGoBothWays) {
    for (const ExportFormat format : ExportFormats) {
        EXPECT_EQ(ExportFormatFromName(ExportFormatName(format)), format);
    }
    EXPECT_FALSE(ExportFormatFromName("mp3"));
    EXPECT_FALSE(ExportFormatFromName("WAV16"));
}

} // namespace
} // namespace kettrik
