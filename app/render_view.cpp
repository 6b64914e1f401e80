/*
 * Shows a render's waveform as it grows, in a white framed box. BeginRender builds a ProgressSink
 * that is handed to the render and kept here. The render pushes samples into the sink under its
 * mutex, where they become vertical pixel segments. A 30 ms timer on the window's side takes those
 * segments and paints them into an image, and EndRender stops the timer, draws what is left and
 * drops the sink. The box also offers a file by drag, shows a notice over the waveform and flashes
 * a highlight border.
 */
#include "app/render_view.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

namespace kettrik {

namespace {

// Often enough for the waveform to grow smoothly.
constexpr int RepaintEveryMs = 30;
const QColor WaveColour(0x00, 0x20, 0xC0);
// What the box is for, as its tooltip says it while no notice stands in it.
constexpr const char* ToolTipText =
    "The rendered sound: Play draws its waveform here. Drag it out to a file manager, "
    "sampler or DAW to take it as a WAV file.";

} // namespace

RenderView::RenderView(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // A white Window colour plus auto fill keeps the background white whatever the desktop theme.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    repaintTimer_.setInterval(RepaintEveryMs);
    connect(&repaintTimer_, &QTimer::timeout, this, &RenderView::DrawSegments);
    setToolTip(QString::fromLatin1(ToolTipText));
    setAccessibleName(QStringLiteral("Rendered sound"));
    setAccessibleDescription(QString::fromLatin1(ToolTipText));
}

void RenderView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // A resize starts a blank image at the new content size, so a drawn waveform is lost.
    image_ = QImage(contentsRect().size(), QImage::Format_RGB32);
    image_.fill(Qt::white);
}

bool ProgressSink::Take(std::span<const double> mix) {
    // The same lock is taken by TakeSegments, so segments_ is never read while it grows.
    const std::lock_guard lock(mutex_);
    for (const double value : mix) {
        Advance(value);
    }
    return true;
}

bool ProgressSink::End() {
    const std::lock_guard lock(mutex_);
    // One more zero sample goes through the progress after the last real one.
    Advance(0.0);
    return true;
}

void ProgressSink::Advance(double sample) {
    // Samples are clipped before they reach the progress, and only segments marked Draw are
    // queued.
    const ProgressSegment segment = AdvanceRenderProgress(progress_, ClipSample(sample));
    if (segment.Draw) {
        segments_.push_back(segment);
    }
}

std::vector<ProgressSegment> ProgressSink::TakeSegments() {
    const std::lock_guard lock(mutex_);
    std::vector<ProgressSegment> taken;
    // The swap hands over the whole queue and leaves it empty, so each segment is drawn once.
    taken.swap(segments_);
    return taken;
}

std::shared_ptr<ProgressSink> RenderView::BeginRender(const Sound& sound) {
    // The size is checked here as well, for the contents may differ from an image no resize has
    // matched yet.
    if (image_.size() != contentsRect().size()) {
        image_ = QImage(contentsRect().size(), QImage::Format_RGB32);
    }
    image_.fill(Qt::white);
    RenderProgress setup{};
    SetupRenderProgress(setup, sound.Oscillators, sound.Count, sound.SampleFrequency, 0, 0,
                        image_.width(), image_.height());
    // The sink is shared: the caller feeds it, and progress_ keeps it for DrawSegments until
    // EndRender.
    progress_ = std::make_shared<ProgressSink>(setup);
    repaintTimer_.start();
    update();
    return progress_;
}

void RenderView::EndRender() {
    repaintTimer_.stop();
    // After the timer stops, one last pass draws the segments queued since its final tick.
    DrawSegments();
    progress_.reset();
}

void RenderView::DrawSegments() {
    if (progress_ == nullptr) {
        return;
    }
    const std::vector<ProgressSegment> segments = progress_->TakeSegments();
    if (segments.empty()) {
        return;
    }
    const QRgb colour = WaveColour.rgb();
    for (const ProgressSegment& segment : segments) {
        // Columns outside the image are skipped and rows are clamped, so with a height of 100 a
        // segment from -5 to 120 fills rows 0 to 99.
        if (segment.X < 0 || segment.X >= image_.width()) {
            continue;
        }
        const int top = std::max(segment.Y0, 0);
        const int bottom = std::min(segment.Y1, image_.height() - 1);
        for (int y = top; y <= bottom; ++y) {
            image_.setPixel(segment.X, y, colour);
        }
    }
    update(contentsRect());
}

void RenderView::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    pressedAt_ = event->position().toPoint();
    QFrame::mousePressEvent(event);
}

// A drag starts once the pointer has moved as far as the desktop asks with the button down,
// so a click stays a click.
void RenderView::mouseMoveEvent(QMouseEvent* event) {
    QFrame::mouseMoveEvent(event);
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) || !dragSource_ ||
        (event->position().toPoint() - pressedAt_).manhattanLength() <
            QApplication::startDragDistance()) {
        return;
    }
    // Clearing pressed_ first means one press starts at most one drag, even when no file is
    // offered.
    pressed_ = false;
    const QString path = dragSource_();
    if (path.isEmpty()) {
        return;
    }
    auto* offer = new QMimeData;
    offer->setUrls({QUrl::fromLocalFile(path)});
    auto* drag = new QDrag(this);
    drag->setMimeData(offer);
    if (!image_.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image_.scaledToHeight(32)));
    }
    // The QPointer tells whether the drag still exists after exec before it is deleted.
    const QPointer<QDrag> done(drag);
    drag->exec(Qt::CopyAction);
    if (done) {
        done->deleteLater(); // one drag object per drag, not one more child each time
    }
}

void RenderView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), image_);
    // The border shows only while the single-shot timer runs, and its timeout repaints the box
    // without it.
    if (flashTimer_.isActive()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        painter.drawRect(contentsRect().adjusted(1, 1, -2, -2));
    }
    if (notice_.isEmpty()) {
        return;
    }
    // Black on the view's own white, whatever the desktop's colours, over a white ground so
    // the waveform under it does not cross the letters.
    const QRect area = contentsRect().adjusted(3, 2, -3, -2);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
    // The wrapped text is measured so that only the area under it is whitened.
    const QRect used = painter.boundingRect(area, flags, notice_);
    painter.fillRect(used.intersected(contentsRect()), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(area, flags, notice_);
}

void RenderView::Flash() {
    // Long enough to be seen, short enough that quick hits flash apart.
    constexpr int FlashMs = 80;
    if (!flashTimer_.isActive()) {
        flashTimer_.setSingleShot(true);
        // UniqueConnection stops a repeated connect from adding a second update; a new Flash
        // restarts the timer.
        connect(&flashTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update),
                Qt::UniqueConnection);
    }
    flashTimer_.start(FlashMs);
    update();
}

void RenderView::ShowNotice(const QString& text) {
    notice_ = text;
    // An empty notice brings back the usual tooltip.
    setToolTip(text.isEmpty() ? QString::fromLatin1(ToolTipText) : text);
    update();
}

} // namespace kettrik
