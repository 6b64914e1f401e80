#include "integration/render_job.h"

#include <utility>

#include <QCoreApplication>

namespace kettrik {

RenderJob::RenderJob(const Sound& sound, const std::string& soundFolder, const SinkMaker& makeSink,
                     std::shared_ptr<RenderSink> observer, Done done, QObject* parent)
    : QObject(parent), noise_{NoiseRandomState()}, sink_(makeSink(&cancel_)),
      observer_(std::move(observer)), done_(std::move(done)) {
    // The copy is taken here, on the window's thread, before anything else can change it.
    auto session = std::make_shared<RenderSession>(sound, soundFolder, noise_);
    thread_ = std::thread([this, session]() mutable {
        RenderResult result;
        if (observer_ != nullptr) {
            TeeSink both(*sink_, *observer_);
            result = session->Run(both, &cancel_);
        } else {
            result = session->Run(*sink_, &cancel_);
        }
        // The session, and with it the open WAV files, ends on this thread before the
        // window hears of the result.
        session.reset();
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)]() mutable { Ended(std::move(result)); },
            Qt::QueuedConnection);
    });
}

RenderJob::~RenderJob() {
    Cancel();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RenderJob::Ended(RenderResult result) {
    if (ended_) {
        return;
    }
    ended_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (result.Written) {
        SetNoiseRandomState(noise_.State);
    } else if (cancel_.load()) {
        // A write that gave up on a slow reader reports its own error; the user asked to stop.
        result.Cancelled = true;
        result.Error.clear();
    }
    const Done done = std::move(done_);
    deleteLater();
    if (done) {
        done(result);
    }
}

void RenderJob::Wait() {
    if (ended_) {
        return;
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    // The thread posted its result before it ended; take it now instead of from the queue.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

} // namespace kettrik
