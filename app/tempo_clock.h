// The tempo loop's clock: ticks every period on a monotonic clock. Each tick is scheduled from
// the loop's start (start + k x period), never from the previous tick, so timer latency does
// not add up and the loop keeps time with the tempo. A tick that comes too late for its beat
// (the window was busy) is dropped, and the clock goes on with the next beat.
#pragma once

#include <chrono>
#include <cstdint>

#include <QObject>
#include <QTimer>

namespace kettrik {

class TempoClock : public QObject {
    Q_OBJECT
public:
    explicit TempoClock(QObject* parent = nullptr);

    // (Re)starts the loop: the first tick comes one period from now.
    void Start(int periodMs);
    void Stop();
    bool Running() const { return running_; }
    int Period() const { return periodMs_; }

signals:
    void Tick();

private:
    void ScheduleNext();
    void OnTimer();

    QTimer timer_;
    std::chrono::steady_clock::time_point origin_;
    std::int64_t beat_ = 0;
    int periodMs_ = 0;
    bool running_ = false;
};

} // namespace kettrik
