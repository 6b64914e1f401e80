/*
 * Checks WAV export from start to end: how a mixed sample becomes 16-bit PCM, the 44-byte header
 * and data RenderToWav writes, clipping and peak reporting, and what is left on disk after
 * success, an unwritable path, a cancel or a failed write. The fixture seeds noise state 1 and
 * builds a new sound before each test, and its Render overloads write either the file alone or the
 * file plus a watching sink joined by a TeeSink. The last tests cover RenderLength against
 * PrepareRender and how the progress waveform maps samples to columns.
 */
#include "engine/wav_writer.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/test_support.h"
#include "engine/render.h"

namespace kettrik {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// Assembles four little-endian bytes by walking from the highest byte (offset+3) down to offset,
// shifting each earlier byte up by 8; for example, bytes 98 22 00 00 give 0x2298 = 8856.
std::uint32_t Le32At(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return v;
}

std::int16_t SampleAt(const std::string& bytes, std::size_t index) {
    // Samples start right after the 44-byte header and take two bytes each, so sample 3 sits at
    // byte 50.
    const std::size_t at = 44 + 2 * index;
    // The low byte is ORed with the high byte shifted up, and the int16 cast restores the sign:
    // bytes 08 80 give 0x8008, which is -32760.
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Full scale is 32760 rather than 32767, and 0.99999 x 32760 = 32759.67 truncates to 32759.
// ClipSample first limits 1.7 and -3.0 to full scale, and NaN comes out as 0.
TEST(SampleToPcm16, fullScaleIs32760AndValuesTruncateTowardZero) {
    struct Case {
        double Sample;
        std::int16_t Expected;
    } cases[] = {{1.0, 32760},   {-1.0, -32760}, {0.99999, 32759},  {-0.5, -16380}, {1.7, 32760},
                 {-3.0, -32760}, {0.0, 0},       {std::nan(""), 0}, {1e-9, 0},      {-1e-9, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SampleToPcm16(ClipSample(c.Sample)), c.Expected) << c.Sample;
    }
}

class RenderToWavTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed noise state keeps noise oscillators repeatable from run to run.
        SetNoiseRandomState(1);
        NewSound(*sound);
    }
    RenderResult Render(const std::string& path) { return RenderToWav(path, *sound); }
    // The WAV file's render with a second sink beside the file, and a cancel flag.
    RenderResult Render(const std::string& path, RenderSink& beside,
                        const std::atomic<bool>* cancel = nullptr) {
        // The file sink and the watching sink see the same blocks through the tee, and both get
        // the same cancel flag the render polls.
        WavFileSink file(path, cancel);
        TeeSink both(file, beside);
        return RenderSound(*sound, {}, both, cancel);
    }
    TempDir dir;
    std::unique_ptr<Sound> sound = std::make_unique<Sound>();
};

TEST_F(RenderToWavTest, newSoundGivesACanonicalHeaderAndExactlyMaxEndSamples) {
    const std::string path = dir.File("new.wav");
    const RenderResult outcome = Render(path);
    ASSERT_TRUE(outcome.Written);
    // A new sound lasts 4410 samples at its 22050 Hz rate.
    EXPECT_EQ(outcome.Samples, 4410);
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 44u + 2 * 4410);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size counts everything after its own eight bytes: the 36 remaining header bytes
    // plus 8820 data bytes.
    EXPECT_EQ(Le32At(bytes, 4), 36u + 2 * 4410);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32At(bytes, 16), 16u);
    EXPECT_EQ(Le32At(bytes, 20), 1u | (1u << 16)); // PCM, mono
    EXPECT_EQ(Le32At(bytes, 24), 22050u);
    // The byte rate is 22050 samples x 2 bytes = 44100; the next field packs a block align of 2
    // with 16 bits per sample.
    EXPECT_EQ(Le32At(bytes, 28), 44100u);
    EXPECT_EQ(Le32At(bytes, 32), 2u | (16u << 16));
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(Le32At(bytes, 40), 2u * 4410);
    // The first sample, computed by hand: sin(f) x 0.95 x 32760, truncated.
    const double first = std::sin((2000.0 / 22050) * 6.2831852) * 0.95;
    EXPECT_EQ(SampleAt(bytes, 0), static_cast<std::int16_t>(first * 32760));
    EXPECT_NEAR(outcome.Peak, 0.95, 0.01);
    EXPECT_EQ(outcome.Clipped, 0);
}

TEST_F(RenderToWavTest, loudSoundIsClippedButItsPeakIsReported) {
    Oscillator& o = sound->Oscillators[0];
    o.WaveForm = Square;
    // A square wave of amplitude 1.7 sits at ±1.7 on every sample, so each one lies beyond ±1.
    o.StartA = o.EndA = 1.7;
    o.StartF = o.EndF = 100;
    const std::string path = dir.File("loud.wav");
    const RenderResult outcome = Render(path);
    // Peak is measured on the mix before clipping, so it stays 1.7 even though the file holds only
    // ±32760.
    EXPECT_DOUBLE_EQ(outcome.Peak, 1.7);
    EXPECT_EQ(outcome.Clipped, 4410); // every sample of the square lies beyond full scale
    const std::string bytes = ReadFileBytes(path);
    for (std::size_t i = 0; i < 4410; ++i) {
        const std::int16_t v = SampleAt(bytes, i);
        ASSERT_TRUE(v == 32760 || v == -32760) << i;
    }
}

TEST_F(RenderToWavTest, soundWithEveryOscillatorOffIsAnEmptyWav) {
    // With its only oscillator off the sound lasts 0 samples, yet the render still counts as
    // written: a bare header whose data size is 0.
    sound->Oscillators[0].Enabled = Off;
    const std::string path = dir.File("empty.wav");
    const RenderResult outcome = Render(path);
    EXPECT_TRUE(outcome.Written);
    EXPECT_EQ(outcome.Samples, 0);
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(Le32At(bytes, 40), 0u);
}

TEST_F(RenderToWavTest, unwritableOutputIsReportedAndTheRenderStateCleared) {
    // The parent folder does not exist, so the file cannot be created.
    const std::string path = dir.File("no-such-folder/out.wav");
    const RenderResult outcome = Render(path);
    EXPECT_FALSE(outcome.Written);
    EXPECT_EQ(outcome.Peak, 0.0);
    EXPECT_FALSE(std::filesystem::exists(path));
    RenderState zero;
    std::memset(&zero, 0, sizeof zero);
    // Even after a failed render, the oscillator's RenderState must be all zero bytes again.
    EXPECT_EQ(std::memcmp(&sound->Oscillators[0].Render, &zero, sizeof zero), 0);
}

TEST_F(RenderToWavTest, replacesAnExistingFileWithoutLeavingTemporaryFiles) {
    const std::string path = dir.File("out.wav");
    // The old file is far larger than the new one, so matching the exact new size shows it was
    // replaced rather than written over in place.
    test::WriteFileBytes(path, std::string(100000, 'x'));
    ASSERT_TRUE(Render(path).Written);
    EXPECT_EQ(ReadFileBytes(path).size(), 44u + 2 * 4410);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++files;
    }
    // One entry in the folder means no temporary file survives the replace.
    EXPECT_EQ(files, 1);
}

// Sees every block the render hands on; can ask the render to stop after a number of samples.
class WatchingSink final : public RenderSink {
public:
    bool Begin(std::int32_t, std::int32_t length) override {
        promised = length;
        return true;
    }
    bool Take(std::span<const double> mix) override {
        seen.insert(seen.end(), mix.begin(), mix.end());
        // stopAfter 0 disables the stop; once the threshold is reached, the flag is raised on this
        // and every later block.
        if (stopAfter > 0 && static_cast<std::int64_t>(seen.size()) >= stopAfter) {
            cancel.store(true);
        }
        return true;
    }
    bool End() override {
        ended = true;
        return true;
    }
    std::vector<double> seen;
    std::int32_t promised = -1;
    bool ended = false;
    std::int64_t stopAfter = 0;
    std::atomic<bool> cancel{false};
};

TEST_F(RenderToWavTest, everySampleReachesTheSinksOnceWithThePeakAndTheClipping) {
    // Amplitude 3.0 makes most samples clip, so Peak and Clipped can be checked against the raw
    // blocks.
    sound->Oscillators[0].StartA = sound->Oscillators[0].EndA = 3.0;
    WatchingSink watching;
    const RenderResult outcome = Render(dir.File("loud.wav"), watching);
    ASSERT_TRUE(outcome.Written);
    EXPECT_EQ(watching.promised, 4410);
    ASSERT_EQ(watching.seen.size(), 4410u);
    EXPECT_TRUE(watching.ended);
    double peak = 0.0;
    std::int32_t clipped = 0;
    for (const double s : watching.seen) {
        peak = std::max(peak, std::fabs(s));
        clipped += std::fabs(s) > 1.0 ? 1 : 0;
    }
    // Exact equality holds because the sinks receive the very doubles the result's peak was taken
    // from.
    EXPECT_EQ(outcome.Peak, peak); // the mix as the engine made it, before clipping
    EXPECT_GT(peak, 2.9);
    EXPECT_EQ(outcome.Clipped, clipped);
    EXPECT_EQ(outcome.Samples, 4410);
    EXPECT_EQ(std::filesystem::file_size(dir.File("loud.wav")), 44u + 2 * 4410);
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// A sound far too long to finish: every test below must end it early.
void MakeEndless(Sound& sound) {
    // The highest int32 sample rate with an end time of 1e12 gives a length no test could render
    // in full.
    sound.SampleFrequency = 2147483647;
    sound.Oscillators[0].EndT = 1e12;
}

TEST_F(RenderToWavTest, aCancelledRenderKeepsNothingAndLeavesTheTargetAlone) {
    MakeEndless(*sound);
    const std::string path = dir.File("out.wav");
    test::WriteFileBytes(path, "the previous export");
    WatchingSink watching;
    watching.stopAfter = 100000;
    const RenderResult outcome = Render(path, watching, &watching.cancel);
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_FALSE(outcome.Written);
    EXPECT_FALSE(watching.ended);
    // The flag is looked at between blocks: the render stops within one of them.
    EXPECT_GE(watching.seen.size(), 100000u);
    // The 4096-sample margin allows one block past the threshold before the flag is seen.
    EXPECT_LT(watching.seen.size(), 100000u + 4096u);
    EXPECT_EQ(ReadFileBytes(path), "the previous export");
    // Only the untouched earlier export remains: the cancelled output left no partial or temporary
    // file.
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"out.wav"});
    RenderState zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&sound->Oscillators[0].Render, &zero, sizeof zero), 0);
}

// A full disk, as a file-size limit makes it: the render must stop at the first failed
// write instead of computing the remaining billion samples.
TEST_F(RenderToWavTest, aRenderStopsAtTheFirstFailedWriteAndLeavesNoFile) {
    MakeEndless(*sound);
    constexpr rlim_t Limit = 1 << 20;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The soft limit may not exceed the hard one, so 1 MiB is capped at the hard maximum, which is
    // kept as it was.
    const rlimit limited{std::min(Limit, saved.rlim_max), saved.rlim_max};
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the test
    // process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN); // a failed write instead of death
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    WatchingSink watching;
    const RenderResult outcome = Render(dir.File("out.wav"), watching);
    // The count is taken before the limit is restored, so later activity cannot change it.
    const auto calls = static_cast<std::int64_t>(watching.seen.size());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(outcome.Written);
    EXPECT_FALSE(outcome.Cancelled);
    // What fits the limit, plus what the writer buffers before it learns of the failure.
    EXPECT_LT(calls, 8 * static_cast<std::int64_t>(Limit));
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(RenderLength, isTheSamplesARenderWrites) {
    auto sound = std::make_unique<Sound>();
    NewSound(*sound);
    EXPECT_EQ(RenderLength(sound->Oscillators, sound->Count, 22050), 4410);
    sound->Oscillators[0].Enabled = Off;
    EXPECT_EQ(RenderLength(sound->Oscillators, sound->Count, 22050), 0);
    sound->Oscillators[0].Enabled = Inaudible;
    sound->Oscillators[0].EndT = 1e12;
    // PrepareRender returns the same length RenderLength computes, and FinishRender undoes its
    // preparation.
    EXPECT_EQ(RenderLength(sound->Oscillators, sound->Count, 2147483647),
              PrepareRender(sound->Oscillators, sound->Count, 2147483647));
    FinishRender(sound->Oscillators, sound->Count);
}

TEST(RenderProgress, setupAndColumnsFollowTheWaveform) {
    auto sound = std::make_unique<Sound>();
    NewSound(*sound);
    RenderProgress progress;
    // 200 ms at 22050 Hz is 4410 samples over 200 columns: 22 per column, plus 1.
    SetupRenderProgress(progress, sound->Oscillators, 1, 22050, 0, 0, 200, 50);
    EXPECT_EQ(progress.SamplesPerColumn, 23);
    EXPECT_EQ(progress.Centre, 25);
    EXPECT_EQ(progress.Scale, 24);

    ProgressSegment first = AdvanceRenderProgress(progress, 0.5);
    EXPECT_TRUE(first.Draw);
    EXPECT_EQ(first.X, 0);
    EXPECT_EQ(first.Y0, 25); // from the centre line...
    EXPECT_EQ(first.Y1, 37); // ...down to the sample: positive samples are drawn below
    for (int i = 1; i < 23; ++i) {
        // Only the first sample of each 23 is drawn; the 0.9 samples in between are skipped.
        EXPECT_FALSE(AdvanceRenderProgress(progress, 0.9).Draw);
    }
    const ProgressSegment second = AdvanceRenderProgress(progress, -1.0);
    EXPECT_TRUE(second.Draw);
    EXPECT_EQ(second.X, 1);
    // The segment joins the last drawn point, 37, to this sample's point, 25 - 24 = 1, with the
    // smaller y first.
    EXPECT_EQ(second.Y0, 1);
    EXPECT_EQ(second.Y1, 37);
}

TEST(RenderProgress, emptyAreaOrSilentSoundNeverDividesByZero) {
    auto sound = std::make_unique<Sound>();
    NewSound(*sound);
    sound->Oscillators[0].Enabled = Off;
    RenderProgress progress;
    // With a silent sound of length 0 in a 10 by 10 area, SamplesPerColumn is held at 1 instead of
    // dividing zero by the width.
    SetupRenderProgress(progress, sound->Oscillators, 1, 22050, 10, 10, 10, 10);
    EXPECT_EQ(progress.SamplesPerColumn, 1);
    EXPECT_TRUE(AdvanceRenderProgress(progress, 0.2).Draw);
}

} // namespace
} // namespace kettrik
