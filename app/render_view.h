// The white box at the bottom left of the window into which a render draws its waveform as
// it goes. The drawing is kept in an image, so it stays until the next render.
#pragma once

#include <functional>

#include <QFrame>
#include <QImage>
#include <QPoint>

#include "engine/wav_writer.h"
#include "model/sound.h"

namespace kettrik {

class RenderView : public QFrame {
    Q_OBJECT
public:
    explicit RenderView(QWidget* parent = nullptr);

    // Clears the picture and returns the hook that draws the samples of the coming render.
    // The hook refers to this view and is to be used for that one render only.
    SampleHook BeginRender(const Sound& sound);

    const QImage& Picture() const { return image_; }

    // Dragging from the view offers the file this returns (the rendered sound, made ready for
    // the drag); nothing is dragged when it returns an empty path.
    using DragSource = std::function<QString()>;
    void SetDragSource(DragSource source) { dragSource_ = std::move(source); }
    // A line of text over the picture (also its tooltip), until the next render begins.
    void ShowNotice(const QString& text);
    const QString& Notice() const { return notice_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void DrawSample(double clippedSample);

    QImage image_;
    QString notice_;
    RenderProgress progress_{};
    int columnsSincePaint_ = 0;
    DragSource dragSource_;
    QPoint pressedAt_;
    bool pressed_ = false;
};

} // namespace kettrik
