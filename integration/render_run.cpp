#include "integration/render_run.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace kettrik {

namespace {

// Looking at the clock for every sample would cost more than the sample itself.
constexpr int SamplesPerCheck = 2048;
// Renders shorter than this stay exactly as they always were: no events, no "Stop".
constexpr qint64 QuietMs = 150;
// Often enough for the progress and the button to follow smoothly, rare enough to keep the
// render itself at full speed.
constexpr qint64 PumpEveryMs = 40;

RenderRun* active = nullptr;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

RenderRun::RenderRun(QWidget* window, QPushButton* stopButton)
    : window_(window), stopButton_(stopButton), outer_(active) {
    active = this;
    sinceStart_.start();
}

RenderRun::~RenderRun() {
    if (visible_) {
        qApp->removeEventFilter(this);
        if (stopButton_ != nullptr) {
            stopButton_->setText(buttonText_);
        }
    }
    active = outer_;
}

RenderRun* RenderRun::Active() {
    return active;
}

SampleHook RenderRun::Hook(SampleHook draw) {
    return [this, draw = std::move(draw)](double clippedSample) {
        if (draw) {
            draw(clippedSample);
        }
        return KeepGoing();
    };
}

bool RenderRun::KeepGoing() {
    if (--countdown_ > 0) {
        return !cancelled_;
    }
    countdown_ = SamplesPerCheck;
    const qint64 now = sinceStart_.elapsed();
    if (now < (visible_ ? lastPump_ + PumpEveryMs : QuietMs)) {
        return !cancelled_;
    }
    if (!visible_) {
        BecomeVisible();
    }
    lastPump_ = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !cancelled_;
}

void RenderRun::BecomeVisible() {
    visible_ = true;
    qApp->installEventFilter(this);
    if (stopButton_ != nullptr) {
        buttonText_ = stopButton_->text();
        stopButton_->setText(QStringLiteral("Stop"));
    }
}

bool RenderRun::IsStopButton(QObject* object) const {
    return stopButton_ != nullptr && object == stopButton_.data();
}

bool RenderRun::eventFilter(QObject* watched, QEvent* event) {
    // Input reaches the platform's window first and a widget second; it is judged at the
    // widget, where the stop button can be told from the rest.
    if (!watched->isWidgetType()) {
        return false;
    }
    const QEvent::Type type = event->type();
    if (type == QEvent::Close && watched == window_.data()) {
        Cancel(); // the window stays; a second close, after the render, ends it as usual
        event->ignore();
        return true;
    }
    if (!IsUserInput(type)) {
        return false;
    }
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Cancel();
        return true;
    }
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick;
    return !(mouse && IsStopButton(watched));
}

} // namespace kettrik
