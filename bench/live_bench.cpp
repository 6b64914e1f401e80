// Live playing: the cost of the JACK process callback's mixing with every voice busy, as a
// share of real time, and the time from a committed change to its live render being ready.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render_buffer.h"
#include "engine/render_session.h"
#include "model/sound_file.h"
#include "platform/live_voices.h"

namespace {

using namespace kettrik;

constexpr double Rate = 48000.0;
constexpr std::uint32_t Frames = 256;

// Eight voices of a 2-second render (longer than any hit of them ends in a cycle), one more hit
// every cycle so the oldest is always being stolen with its fade: the callback's worst case.
// The "realtime_percent" counter is the cycle's cost against the 5.3 ms it may take.
void ProcessEightVoices(benchmark::State& state) {
    LiveVoices voices;
    auto sound = std::make_unique<LiveSound>();
    sound->Samples.assign(static_cast<std::size_t>(2 * Rate), 0.25f);
    voices.Publish(std::move(sound));
    std::vector<float> out(Frames);
    const std::array<unsigned char, 3> note = {0x99, 36, 100};
    std::array<LiveEvent, LiveVoices::MaxVoices> hits{};
    for (std::size_t i = 0; i < hits.size(); ++i) {
        hits[i] = LiveEvent{static_cast<std::uint32_t>(i * 16), note.data(), note.size()};
    }
    voices.Process(out.data(), Frames, hits);
    const LiveEvent one{Frames / 2, note.data(), note.size()};
    std::uint32_t cycles = 0;
    for (auto _ : state) {
        // A fresh set of hits now and then, so the voices never run out.
        if (++cycles % 300 == 0) {
            voices.Process(out.data(), Frames, hits);
        } else {
            voices.Process(out.data(), Frames, std::span(&one, 1));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["voices"] = voices.Sounding();
    state.counters["realtime_percent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Frames / Rate / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ProcessEightVoices);

// What the window's worker does after a change settles: a copy of the sound rendered at the
// server's rate with a noise generator of its own, into memory. The change waits 50 ms more
// for further changes before this starts.
void LiveRenderOf(benchmark::State& state, const std::string& name) {
    auto sound = std::make_unique<Sound>();
    LoadSound(std::string(EXAMPLES_DIR) + "/" + name, *sound);
    sound->SampleFrequency = static_cast<std::int32_t>(Rate);
    for (auto _ : state) {
        NoiseGenerator noise;
        BufferSink sink(static_cast<std::int32_t>(30 * Rate));
        RenderSession session(*sound, EXAMPLES_DIR, noise);
        benchmark::DoNotOptimize(session.Run(sink).Samples);
    }
}

const bool registered = [] {
    for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
        if (entry.path().extension() == ".ktu") {
            const std::string name = entry.path().filename().string();
            benchmark::RegisterBenchmark(("LiveRender/" + name).c_str(), LiveRenderOf, name)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
