#include "app/tempo_clock.h"

namespace kettrik {

TempoClock::TempoClock(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TempoClock::OnTimer);
}

void TempoClock::Start(int periodMs) {
    periodMs_ = periodMs > 0 ? periodMs : 1;
    origin_ = std::chrono::steady_clock::now();
    beat_ = 0;
    running_ = true;
    ScheduleNext();
}

void TempoClock::Stop() {
    running_ = false;
    timer_.stop();
}

void TempoClock::ScheduleNext() {
    using std::chrono::milliseconds;
    const auto now = std::chrono::steady_clock::now();
    const std::int64_t period = periodMs_;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(now - origin_).count();
    // The next beat still ahead of now: a late tick skips the beats it missed.
    std::int64_t next = beat_ + 1;
    const std::int64_t passed = elapsed / (period * 1000);
    if (next <= passed) {
        next = passed + 1;
    }
    beat_ = next;
    const auto due = origin_ + milliseconds(next * period);
    const auto wait = std::chrono::duration_cast<milliseconds>(due - now).count();
    timer_.start(static_cast<int>(wait < 0 ? 0 : wait));
}

void TempoClock::OnTimer() {
    if (!running_) {
        return;
    }
    // A precise timer may still fire a millisecond early; wait out the rest of the beat.
    const auto due = origin_ + std::chrono::milliseconds(beat_ * std::int64_t{periodMs_});
    const auto now = std::chrono::steady_clock::now();
    if (now < due) {
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
        timer_.start(static_cast<int>(rest));
        return;
    }
    ScheduleNext();
    emit Tick();
}

} // namespace kettrik
