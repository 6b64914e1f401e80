// The LV2 instrument: its run() with every voice sounding into all 18 outputs, and loading
// each example pad. The target: run() under 1% of real time at 48 kHz.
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

// A sound that lasts ten seconds, so every voice of it sounds through every timed block.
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

// 32 voices (two on each pad), each pad panned off centre and at its own level, into the
// main mix and the 16 direct outputs, with the file checks run() queues.
void KitRun32Voices18Outputs(benchmark::State& state) {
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
        host.Pan[static_cast<std::size_t>(pad)] = static_cast<float>(pad) / 8.0f - 0.9f;
        host.Level[static_cast<std::size_t>(pad)] = -static_cast<float>(pad) / 2.0f;
    }
    host.RunBlock();
    const auto start32 = [&] {
        host.Midi(0, 0xB0, 123, 0);
        for (std::uint8_t k = 0; k < 32; ++k) {
            host.Midi(k, 0x90, static_cast<std::uint8_t>(36 + k % 16), 100);
        }
        host.RunBlock();
        host.RunBlock(); // leaves an empty event sequence on the input for the timed runs
    };
    start32();
    LilvInstance* instance = host.Instance();
    std::int64_t blocks = 0;
    for (auto _ : state) {
        lilv_instance_run(instance, Block);
        if (++blocks % 1800 == 0) { // the voices end after 1875 blocks
            state.PauseTiming();
            start32();
            state.ResumeTiming();
        }
    }
    std::filesystem::remove_all(folder);
    // CPU time per second of audio: 0.01 is 1% of real time on one core.
    state.counters["share_of_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Block / Rate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(KitRun32Voices18Outputs)->Unit(benchmark::kMicrosecond);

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
