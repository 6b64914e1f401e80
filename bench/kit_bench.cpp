// The LV2 instrument: its run() with a full kit sounding, and loading each example pad.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "model/sound_file.h"
#include "plugin/lv2_host.h"
#include "plugin/pad_sound.h"

namespace kettrik {
namespace {

constexpr double Rate = 48000.0;
constexpr std::uint32_t Block = 256;

// A sound that lasts ten seconds, so sixteen voices of it sound through every timed block.
std::string WriteLongSound(const std::string& folder) {
    auto sound = std::make_unique<Sound>();
    NewSound(*sound);
    Oscillator& o = sound->Oscillators[0];
    o.Enabled = On;
    o.StartF = 180.0;
    o.EndF = 60.0;
    o.StartA = 0.05;
    o.EndA = 0.0;
    o.EndT = 10000.0;
    const std::string path = folder + "/long.ktu";
    SaveSound(path, *sound);
    return path;
}

void KitRun16Voices(benchmark::State& state) {
    setenv("LV2_PATH", LV2_DIR, 0);
    std::string folder = (std::filesystem::temp_directory_path() / "kit-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string sound = WriteLongSound(folder);
    test::Lv2Host host(Rate);
    if (!host.Ready()) {
        state.SkipWithError("the plug-in was not found");
        return;
    }
    for (int pad = 0; pad < 16; ++pad) {
        host.SetPad(pad, sound);
    }
    host.RunBlock();
    const auto start16 = [&] {
        host.Midi(0, 0xB0, 123, 0);
        for (std::uint8_t pad = 0; pad < 16; ++pad) {
            host.Midi(0, 0x90, static_cast<std::uint8_t>(36 + pad), 100);
        }
        host.RunBlock();
        host.RunBlock(); // leaves an empty event sequence on the input for the timed runs
    };
    start16();
    LilvInstance* instance = host.Instance();
    std::int64_t blocks = 0;
    for (auto _ : state) {
        lilv_instance_run(instance, Block);
        if (++blocks % 1800 == 0) { // the voices end after 1875 blocks
            state.PauseTiming();
            start16();
            state.ResumeTiming();
        }
    }
    std::filesystem::remove_all(folder);
    // CPU time per second of audio: 0.02 is 2% of real time on one core.
    state.counters["share_of_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Block / Rate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(KitRun16Voices)->Unit(benchmark::kMicrosecond);

void LoadPad(benchmark::State& state, const std::string& file) {
    const std::string path = std::string(EXAMPLES_DIR) + "/" + file;
    for (auto _ : state) {
        auto pad = kit::LoadPadSound(path, static_cast<std::int32_t>(Rate));
        benchmark::DoNotOptimize(pad->Samples.data());
    }
}

const bool registered = [] {
    for (const char* file : {"kick.ktu", "rimshot.ktu", "snare.ktu", "clap.ktu", "sample_knock.ktu",
                             "kick_linked.ktu", "hat_closed.ktu", "zap.ktu", "noise_sweep.ktu",
                             "tom_low.ktu", "hat_open.ktu", "tom_high.ktu", "cowbell.ktu"}) {
        benchmark::RegisterBenchmark((std::string("LoadPad48k/") + file).c_str(), LoadPad,
                                     std::string(file))
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
} // namespace kettrik
