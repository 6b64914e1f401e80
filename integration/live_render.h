// Keeps a render of the sound being edited ready for live playing: every change asks for a
// new one, changes that come within CoalesceMs make one render, and a change while a render
// runs cancels it for a newer one. Each render uses a noise generator of its own starting
// afresh, so a hit sounds exactly as the command-line renderer's output at that rate.
//
// Thread: made, fed and destroyed on the window's thread; renders run on a worker and Ready
// is called back on the window's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QTimer>

#include "model/sound.h"

namespace kettrik {

class LiveRender : public QObject {
    Q_OBJECT
public:
    static constexpr int CoalesceMs = 50;
    // The longest render kept: a sound that claims hours cannot take the memory.
    static constexpr double MaxSeconds = 30.0;

    // The samples at the rate asked for, clipped to -1..1, for the latest change.
    using Ready = std::function<void(std::vector<float> samples)>;
    explicit LiveRender(Ready ready, QObject* parent = nullptr);
    // Cancels a render that runs and waits for it (a fraction of a second at most).
    ~LiveRender() override;
    LiveRender(const LiveRender&) = delete;
    LiveRender& operator=(const LiveRender&) = delete;

    // The sound changed (or the rate did): renders a copy of it at rate after a short wait.
    void Changed(const Sound& sound, const std::string& soundFolder, std::int32_t rate);
    // Forgets a change not yet rendered and cancels a render that runs.
    void Stop();
    bool Busy() const { return timer_.isActive() || worker_ != nullptr; }

private:
    struct Worker;
    void StartWaiting();
    void Finished(Worker* worker, bool written, std::vector<float> samples);

    Ready ready_;
    QTimer timer_;
    std::unique_ptr<Sound> waiting_; // the newest change, not yet handed to a worker
    std::string waitingFolder_;
    std::int32_t waitingRate_ = 0;
    std::unique_ptr<Worker> worker_;
};

} // namespace kettrik
