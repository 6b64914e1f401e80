// One render in a window that stays alive while it runs. The render itself runs on the
// window's thread and calls the hook for every sample; the hook lets the window handle its
// events every few hundredths of a second, so it keeps painting the progress. Meanwhile only
// two things reach the window: Escape and a click on the stop button (its text reads "Stop"),
// and both cancel the render. Other input is dropped until the render ends, so nothing can
// change the sound or start a second render under the running one.
//
// A render that ends within the first moment never handles an event nor touches the button,
// so short sounds look and behave exactly as before.
#pragma once

#include <utility>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include "engine/wav_writer.h"

class QPushButton;
class QWidget;

namespace kettrik {

class RenderRun : public QObject {
    Q_OBJECT
public:
    // window: the top-level window whose input is held back; stopButton may be null.
    RenderRun(QWidget* window, QPushButton* stopButton);
    ~RenderRun() override; // lets input through again and gives the button its text back

    RenderRun(const RenderRun&) = delete;
    RenderRun& operator=(const RenderRun&) = delete;

    // The hook to hand to the render: calls draw (when set) for every sample, keeps the
    // window alive, and returns false once the render is cancelled.
    SampleHook Hook(SampleHook draw = {});

    // Ends the render at its next sample.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }

    // The render that runs at the moment, or null.
    static RenderRun* Active();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool KeepGoing();
    void BecomeVisible();
    bool IsStopButton(QObject* object) const;

    QPointer<QWidget> window_;
    QPointer<QPushButton> stopButton_;
    QString buttonText_;
    QElapsedTimer sinceStart_;
    qint64 lastPump_ = 0;
    int countdown_ = 0;
    bool visible_ = false;
    bool cancelled_ = false;
    RenderRun* outer_ = nullptr;
};

// One render under a RenderRun, the sequence every render with progress follows: render is
// called with the hook to hand to the renderer (draw, when set, sees every sample first), and
// what it returns is returned after the window takes all input again.
template <typename Render>
auto RenderWithProgress(QWidget* window, QPushButton* stopButton, SampleHook draw,
                        Render&& render) {
    RenderRun run(window, stopButton);
    const SampleHook hook = run.Hook(std::move(draw));
    return std::forward<Render>(render)(&hook);
}

} // namespace kettrik
