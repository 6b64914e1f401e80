// One render of a window's sound on a worker thread. The job renders a copy of the sound
// taken when it starts, so nothing the user does meanwhile can change or free what is being
// rendered; the window only shows the progress and answers Stop.
//
// Thread: made, cancelled and destroyed on the window's thread; the render itself runs on a
// thread of its own, and the sinks are used there only.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QObject>

#include "engine/render.h"
#include "engine/render_session.h"
#include "model/sound.h"

namespace kettrik {

class RenderJob : public QObject {
    Q_OBJECT
public:
    // Makes the sink the samples go to; it is handed the job's cancel flag, so that a write
    // waiting for a slow reader can be given up.
    using SinkMaker = std::function<std::unique_ptr<RenderSink>(const std::atomic<bool>* cancel)>;
    // Called on the window's thread once the render has ended, unless the job was destroyed
    // first. The job then deletes itself (later), so a pointer to it is best a QPointer.
    using Done = std::function<void(const RenderResult&)>;

    // Starts rendering at once. The noise is drawn from a copy of the program's generator;
    // a render that completes hands its end state back to the program's generator, one that
    // is cancelled or fails leaves it as if it had not run. observer, when given, also sees
    // every block (the drawing of the waveform) and is shared with whoever shows it.
    RenderJob(const Sound& sound, const std::string& soundFolder, const SinkMaker& makeSink,
              std::shared_ptr<RenderSink> observer, Done done, QObject* parent = nullptr);
    // Cancels a render still running and waits for its thread, which looks at the flag
    // between blocks and in writes that wait, so this takes a fraction of a second at most.
    ~RenderJob() override;
    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    void Cancel() { cancel_.store(true); }

    // Waits on the calling thread until the render has ended and its Done has run. For the
    // few places that must have the file at once (a drag out of the window).
    void Wait();

private:
    void Ended(RenderResult result);

    std::atomic<bool> cancel_{false};
    NoiseGenerator noise_;
    std::unique_ptr<RenderSink> sink_;
    std::shared_ptr<RenderSink> observer_;
    Done done_;
    bool ended_ = false;
    std::thread thread_;
};

} // namespace kettrik
