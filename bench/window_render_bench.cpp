// The heaviest sound rendered the way the window renders it (a copy of the sound on a worker,
// the WAV file and the drawing of its waveform as sinks) against the way kettrik-render does
// (the WAV file alone, on the calling thread). The two should cost the same. Run on the
// offscreen platform in the release build:
//   QT_QPA_PLATFORM=offscreen build/release/bench/window_render_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QTemporaryDir>

#include "app/render_view.h"
#include "bench/worst_case.h"
#include "engine/render.h"
#include "engine/wav_writer.h"
#include "integration/render_job.h"
#include "platform/sound_export.h"

namespace {

using namespace kettrik;

std::string TargetFile() {
    static QTemporaryDir folder;
    return folder.filePath(QStringLiteral("out.wav")).toStdString();
}

void CommandLineRender(benchmark::State& state) {
    const auto sound = bench::WorstCaseSound();
    const std::string path = TargetFile();
    for (auto _ : state) {
        SetNoiseRandomState(1); // every run renders the samples kettrik-render writes
        const RenderResult result = RenderToFile(path, *sound, ExportFormat::Wav16);
        benchmark::DoNotOptimize(result.Peak);
    }
    state.SetItemsProcessed(state.iterations() * 48000);
}
BENCHMARK(CommandLineRender)->Unit(benchmark::kMillisecond)->UseRealTime();

void WindowRender(benchmark::State& state) {
    const auto sound = bench::WorstCaseSound();
    const std::string path = TargetFile();
    RenderView view;
    view.resize(300, 60);
    for (auto _ : state) {
        SetNoiseRandomState(1);
        double peak = 0.0;
        const auto makeSink = [&path](const std::atomic<bool>* cancel) {
            return std::make_unique<WavFileSink>(path, cancel);
        };
        auto* job = new RenderJob(*sound, {}, makeSink, view.BeginRender(*sound),
                                  [&peak](const RenderResult& result) { peak = result.Peak; });
        job->Wait();
        view.EndRender();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(peak);
    }
    state.SetItemsProcessed(state.iterations() * 48000);
}
BENCHMARK(WindowRender)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
