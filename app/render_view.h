// The white box at the bottom left of the window into which a render draws its waveform as
// it goes. The drawing is kept in an image, so it stays until the next render.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QTimer>

#include "engine/render_session.h"
#include "engine/wav_writer.h"
#include "model/sound.h"

namespace kettrik {

// The drawing of a render's waveform: fed by the render on its thread, one segment for each
// column it completes; the view takes the segments on the window's thread.
class ProgressSink final : public RenderSink {
public:
    explicit ProgressSink(const RenderProgress& progress) : progress_(progress) {}
    bool Begin(std::int32_t, std::int32_t) override { return true; }
    bool Take(std::span<const double> mix) override;
    // The drawing also sees the render's last, silent sample, as it always has.
    bool End() override;

    std::vector<ProgressSegment> TakeSegments();

private:
    void Advance(double sample);

    std::mutex mutex_;
    RenderProgress progress_;
    std::vector<ProgressSegment> segments_;
};

class RenderView : public QFrame {
    Q_OBJECT
public:
    explicit RenderView(QWidget* parent = nullptr);

    // Clears the picture and returns the sink that draws the samples of the coming render;
    // the view shows what it has drawn a few dozen times a second until EndRender.
    std::shared_ptr<ProgressSink> BeginRender(const Sound& sound);
    // Shows the rest of the drawing and stops looking for more.
    void EndRender();

    const QImage& Picture() const { return image_; }

    // Dragging from the view offers the file this returns (the rendered sound, made ready for
    // the drag); nothing is dragged when it returns an empty path.
    using DragSource = std::function<QString()>;
    void SetDragSource(DragSource source) { dragSource_ = std::move(source); }
    // A line of text over the picture (also its tooltip), kept through later renders until
    // it is replaced; an empty text takes it away and gives the view its own tooltip back.
    void ShowNotice(const QString& text);
    const QString& Notice() const { return notice_; }
    // A short flash of the frame, for a hit played live.
    void Flash();
    bool Flashing() const { return flashTimer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void DrawSegments();

    QImage image_;
    QString notice_;
    std::shared_ptr<ProgressSink> progress_;
    QTimer repaintTimer_;
    QTimer flashTimer_;
    DragSource dragSource_;
    QPoint pressedAt_;
    bool pressed_ = false;
};

} // namespace kettrik
