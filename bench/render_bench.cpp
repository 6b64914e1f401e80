#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/worst_case.h"
#include "engine/render.h"
#include "engine/temp_wav_file.h"
#include "engine/wav_writer.h"
#include "model/sound_file.h"

namespace {

using namespace kettrik;

// Renders without writing, to time the engine alone.
double RenderAll(Sound& sound) {
    DiscardSink discard;
    return RenderSound(sound, {}, discard).Peak;
}

// 128 On generators with curved envelopes and waveshapes, noise and a chain of FM: 1 s at
// 48000 Hz. The limit is half a second on one core.
void WorstCase(benchmark::State& state) {
    const auto sound = bench::WorstCaseSound();
    for (auto _ : state) {
        SetNoiseRandomState(1); // the same samples every run, as kettrik-render renders them
        benchmark::DoNotOptimize(RenderAll(*sound));
    }
    state.SetItemsProcessed(state.iterations() * 48000);
}
BENCHMARK(WorstCase)->Unit(benchmark::kMillisecond);

// Every example sound, rendered to a WAV file at 44100 Hz as Play does. The limit is 5 ms.
void Example(benchmark::State& state, const std::string& name) {
    auto sound = std::make_unique<Sound>();
    LoadSound(std::string(EXAMPLES_DIR) + "/" + name, *sound);
    sound->SampleFrequency = 44100;
    for (int i = 0; i < sound->Count; ++i) {
        Oscillator& o = sound->Oscillators[i];
        if (o.WaveForm == WavFileWave) {
            SetText(o.WavFile, std::string(EXAMPLES_DIR) + "/" + std::string(GetText(o.WavFile)));
        }
    }
    TempWavFile temp;
    const std::string path = temp.NewName(".wav");
    for (auto _ : state) {
        const RenderResult outcome = RenderToWav(path, *sound);
        benchmark::DoNotOptimize(outcome.Peak);
    }
}

// One generator for 1 s at 44100 Hz: a WAV-file waveform may cost at most twice a sine.
void OneGenerator(benchmark::State& state, int waveForm) {
    auto sound = std::make_unique<Sound>();
    NewSound(*sound);
    sound->SampleFrequency = 44100;
    Oscillator& o = sound->Oscillators[0];
    o.EndT = 1000;
    o.CurveShape0 = 0.3;
    o.CurveShape1 = 2.5;
    o.WaveForm = waveForm;
    if (waveForm == WavFileWave) {
        SetText(o.WavFile, std::string(EXAMPLES_DIR) + "/samples/knock.wav");
        o.StartF = o.EndF = 22050;
        o.LoopWav = 1;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderAll(*sound));
    }
    state.SetItemsProcessed(state.iterations() * 44100);
}
BENCHMARK_CAPTURE(OneGenerator, Sine, static_cast<int>(Sine))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OneGenerator, WavFile, static_cast<int>(WavFileWave))
    ->Unit(benchmark::kMicrosecond);

const bool examplesRegistered = [] {
    for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
        if (entry.path().extension() == ".ktu") {
            const std::string name = entry.path().filename().string();
            benchmark::RegisterBenchmark(("Example/" + name).c_str(), [name](benchmark::State& s) {
                Example(s, name);
            })->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
