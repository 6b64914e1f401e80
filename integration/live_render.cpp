/*
 * Turns edits into background renders. Changed stores a copy of the sound and restarts a
 * single-shot timer. When the timer fires, StartWaiting hands that copy to a single worker thread.
 * The worker renders into a bounded buffer and posts Finished back to the object's thread.
 * Finished joins the thread, drops a cancelled result, calls ready_ and starts any change that
 * arrived meanwhile. waiting_ and worker_ are touched only on the object's thread; the worker
 * shares only its Cancel flag.
 */
#include "integration/live_render.h"

#include <cmath>
#include <utility>

#include "engine/render.h"
#include "engine/render_buffer.h"
#include "engine/render_session.h"

namespace kettrik {

// Cancel is set from the object's thread and polled by the render on the worker, so it is atomic.
struct LiveRender::Worker {
    std::atomic<bool> Cancel{false};
    std::thread Thread;
};

LiveRender::LiveRender(Ready ready, QObject* parent) : QObject(parent), ready_(std::move(ready)) {
    timer_.setSingleShot(true);
    timer_.setInterval(CoalesceMs);
    connect(&timer_, &QTimer::timeout, this, &LiveRender::StartWaiting);
}

LiveRender::~LiveRender() {
    Stop();
    if (worker_ != nullptr && worker_->Thread.joinable()) {
        worker_->Thread.join();
    }
}

void LiveRender::Changed(const Sound& sound, const std::string& soundFolder, std::int32_t rate) {
    if (rate <= 0) {
        return;
    }
    if (waiting_ == nullptr) {
        waiting_ = std::make_unique<Sound>();
    }
    *waiting_ = sound;
    waitingFolder_ = soundFolder;
    waitingRate_ = rate;
    // A render of an older state is of no use any more.
    if (worker_ != nullptr) {
        worker_->Cancel = true;
    }
    // Restarting the timer pushes the start back, so a burst of changes 50 ms apart or closer
    // yields one render.
    timer_.start();
}

void LiveRender::Stop() {
    timer_.stop();
    waiting_.reset();
    if (worker_ != nullptr) {
        worker_->Cancel = true;
    }
}

void LiveRender::StartWaiting() {
    // One worker at a time. While one exists, Finished starts the waiting sound instead.
    if (waiting_ == nullptr || worker_ != nullptr) {
        return; // a cancelled render still ending starts the waiting one when it has
    }
    std::unique_ptr<Sound> sound = std::move(waiting_);
    sound->SampleFrequency = waitingRate_;
    // At 44100 Hz the cap is floor(30 × 44100) = 1,323,000 samples.
    const double most = std::floor(MaxSeconds * waitingRate_);
    const auto maxSamples = static_cast<std::int32_t>(most);
    worker_ = std::make_unique<Worker>();
    Worker* worker = worker_.get();
    worker->Thread = std::thread(
        [this, worker, sound = std::move(sound), folder = waitingFolder_, maxSamples]() mutable {
            std::vector<float> samples;
            bool written = false;
            try {
                NoiseGenerator noise; // state 1, as every standalone render starts
                BufferSink sink(maxSamples);
                {
                    RenderSession session(*sound, folder, noise);
                    const RenderResult result = session.Run(sink, &worker->Cancel);
                    // A sound cut at the limit still plays its first MaxSeconds.
                    written = result.Written ||
                              (!worker->Cancel.load() &&
                               sink.Samples().size() == static_cast<std::size_t>(maxSamples));
                }
                samples = std::move(sink.Samples());
            } catch (const std::bad_alloc&) {
                written = false;
            }
            QMetaObject::invokeMethod(
                this,
                [this, worker, written, samples = std::move(samples)]() mutable {
                    Finished(worker, written, std::move(samples));
                },
                Qt::QueuedConnection);
        });
}

void LiveRender::Finished(Worker* worker, bool written, std::vector<float> samples) {
    // A posted result from a worker that is no longer current is ignored.
    if (worker != worker_.get()) {
        return;
    }
    if (worker_->Thread.joinable()) {
        worker_->Thread.join();
    }
    const bool cancelled = worker_->Cancel.load();
    worker_.reset();
    if (written && !cancelled && ready_) {
        ready_(std::move(samples));
    }
    // A change that came while this one rendered, once its wait is over.
    if (waiting_ != nullptr && !timer_.isActive()) {
        StartWaiting();
    }
}

} // namespace kettrik
