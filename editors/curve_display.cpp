/*
 * Draws the bound envelope and turns mouse gestures into edits of the fields the binding points
 * at. Each paint works out the handle pixels from the drawing frame, the current points, the value
 * range and TimeRange, keeps them in handles_ and moves the four boxes after them. A later press
 * hit-tests those stored handles, so a drag acts on what was last drawn. Moving writes straight
 * into the bound fields and asks the owner to refresh and propagate links; releasing the button or
 * losing focus has the owner commit.
 */
#include "editors/curve_display.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

namespace kettrik {

namespace {

// Handles are drawn from x - 2, y - 2 at this size, so the square is centred on the point.
constexpr int HandleSize = 5;
constexpr int ValueBoxLift = 5;    // a value box's top sits this far above its handle
constexpr int StartTimeShift = 35; // the start time box ends near its handle

} // namespace

CCurveDisplay::CCurveDisplay(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Taking the focus on a click lets a box that was being typed in record its edit first.
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent fills the whole client area white on every paint, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCurveDisplay::SetBoxes(QWidget* startValue, QWidget* endValue, QWidget* startTime,
                             QWidget* endTime) {
    // PlaceBoxes relies on this order: 0 and 1 follow the handles vertically, 2 and 3
    // horizontally.
    boxes_[0] = startValue;
    boxes_[1] = endValue;
    boxes_[2] = startTime;
    boxes_[3] = endTime;
}

void CCurveDisplay::Bind(const EnvelopeBinding& binding) {
    // Only the pointers are copied; the fields stay with their oscillator. The repaint refreshes
    // handles_ for the new envelope.
    binding_ = binding;
    update();
}

CurvePoints CCurveDisplay::Points() const {
    // Only StartValue is tested: a bound envelope sets every pointer, and an unbound one returns
    // default points.
    if (binding_.StartValue == nullptr) {
        return {};
    }
    return {*binding_.StartValue, *binding_.EndValue, *binding_.StartT, *binding_.EndT,
            *binding_.CurveShape};
}

bool CCurveDisplay::Usable() const {
    // A graph is drawable only once a value range is bound and RangesUsable accepts it together
    // with TimeRange.
    return binding_.ValueRange != nullptr && RangesUsable(*binding_.ValueRange, TimeRange);
}

void CCurveDisplay::Rescale(double factor) {
    if (binding_.ValueRange == nullptr) {
        return;
    }
    // Hands the current points, scale_ and both ranges to the free function of the same name.
    kettrik::Rescale(factor, Points(), scale_, *binding_.ValueRange, TimeRange);
}

QPoint CCurveDisplay::ClientPoint(const QPointF& widgetPoint) const {
    // Subtracting the contents origin leaves out the frame border, so mouse positions share the
    // coordinates the painter uses after its translate.
    const QPointF client = widgetPoint - contentsRect().topLeft();
    return {TruncPixel(client.x()), TruncPixel(client.y())};
}

void CCurveDisplay::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect client = contentsRect();
    QPainter painter(this);
    // From here on drawing uses client coordinates, the same ones handles_ and ClientPoint use.
    painter.translate(client.topLeft());
    painter.fillRect(0, 0, client.width(), client.height(), Qt::white);
    if (binding_.StartValue == nullptr || !Usable()) {
        return; // no range yet: an empty graph
    }
    const CurveFrame frame = CurveDrawingArea(client.width(), client.height());
    const CurvePoints points = Points();
    const double valueRange = *binding_.ValueRange;
    // Kept in a member because mouse presses and PlaceBoxes read the handles of the last paint.
    handles_ = HandlePositions(frame, points, valueRange, TimeRange);
    const int height = frame.Height();
    const int span = handles_.EndX - handles_.StartX;
    // Columns left of the display are never seen; starting at its edge keeps the loop short
    // whatever time was typed. A curve that starts before 0 ms runs through the frame to the
    // very edge, as every column from its start is drawn.
    for (int i = std::max(0, -handles_.StartX); i < span; ++i) {
        const int x = handles_.StartX + i;
        // Columns past the right edge of the frame are skipped by ending the loop.
        if (x > frame.Right) {
            break;
        }
        // The bar height depends on the column's offset i within the span, not on x.
        const int bar = CurveBarHeight(i, span, points, valueRange, height);
        if (bar > 0) {
            painter.fillRect(x, frame.Bottom - bar, 1, bar, QColor(FillColour));
        }
    }
    const auto handle = [&](int x, int y, bool linked) {
        // A handle beyond the right edge or at or above the top row is not drawn.
        if (x < frame.Right && y > 0) {
            painter.fillRect(x - 2, y - 2, HandleSize, HandleSize,
                             QColor(linked ? LinkedColour : UnlinkedColour));
        }
    };
    const Oscillator* owner = binding_.Owner;
    // A handle takes the linked colour only when its oscillator has a neighbour linked at that
    // end.
    handle(handles_.StartX, handles_.StartY, owner != nullptr && owner->PrevLinked != NoOscillator);
    handle(handles_.EndX, handles_.EndY, owner != nullptr && owner->NextLinked != NoOscillator);
    // Repositioning the boxes on every paint keeps them beside the handles as they move.
    PlaceBoxes(frame);
}

void CCurveDisplay::PlaceBoxes(const CurveFrame& frame) {
    const QRect outer = geometry();
    const auto place = [](QWidget* box, QPoint target) {
        // A box already in place is not moved again.
        if (box != nullptr && box->pos() != target) {
            box->move(target);
        }
    };
    if (boxes_[0] != nullptr) {
        place(boxes_[0], {boxes_[0]->x(), outer.top() + handles_.StartY - ValueBoxLift});
    }
    if (boxes_[1] != nullptr) {
        place(boxes_[1], {boxes_[1]->x(), outer.top() + handles_.EndY - ValueBoxLift});
    }
    // A time box whose handle lies past the right edge keeps its last position.
    if (boxes_[2] != nullptr && handles_.StartX < frame.Right) {
        place(boxes_[2], {outer.left() + handles_.StartX - StartTimeShift, boxes_[2]->y()});
    }
    if (boxes_[3] != nullptr && handles_.EndX < frame.Right) {
        place(boxes_[3], {outer.left() + handles_.EndX, boxes_[3]->y()});
    }
}

void CCurveDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    const QPoint at = ClientPoint(event->position());
    // The mode is chosen against the handles of the last paint.
    dragMode_ = DragModeAt(at.x(), at.y(), handles_);
    pressX_ = at.x();
    pressY_ = at.y();
    if (binding_.StartT != nullptr) {
        // Kept so a Ctrl drag of the start point can shift the end by the same amount.
        savedStartT_ = *binding_.StartT;
        savedEndT_ = *binding_.EndT;
    }
}

void CCurveDisplay::DragPoint(const QPoint& at, double& value, double& time) {
    const QRect client = contentsRect();
    // The platform's drag distance is the threshold passed to DraggedValue and DraggedTime.
    const int threshold = QGuiApplication::styleHints()->startDragDistance();
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    // With Ctrl held the value stays; with Shift held the function returns before the time can
    // change.
    if (!(keys & Qt::ControlModifier)) {
        if (const auto dragged =
                DraggedValue(at.y(), pressY_, client.height(), *binding_.ValueRange, threshold)) {
            value = *dragged;
        }
    }
    if (keys & Qt::ShiftModifier) {
        return;
    }
    if (const auto dragged = DraggedTime(at.x(), pressX_, client.width(), TimeRange, threshold)) {
        time = *dragged;
    }
}

void CCurveDisplay::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || binding_.StartValue == nullptr || !Usable()) {
        return;
    }
    const QPoint at = ClientPoint(event->position());
    // References into the bound oscillator, so the clamps below write straight into the sound.
    double& startT = *binding_.StartT;
    double& endT = *binding_.EndT;
    switch (dragMode_) {
    case MoveStartPoint:
        DragPoint(at, *binding_.StartValue, startT);
        // Example: the end at 500 ms and the start dragged to 600 ms leave the start at 500 ms.
        if (startT > endT) {
            startT = endT;
        }
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) {
            // Example: saved times 100 and 500 ms with the start dragged to 150 ms put the end at
            // 550 ms.
            endT = startT - savedStartT_ + savedEndT_; // the envelope moves as a whole
        }
        break;
    case MoveEndPoint:
        DragPoint(at, *binding_.EndValue, endT);
        if (endT < startT) {
            endT = startT;
        }
        break;
    default:
        // A bend changes only the shape, so the page is refreshed with rescale and the end points
        // need no propagation.
        if (const auto shape = BendShape(at.x(), at.y(), contentsRect().height(), handles_, scale_,
                                         *binding_.ValueRange)) {
            *binding_.CurveShape = *shape;
            if (owner_ != nullptr) {
                owner_->RefreshPage(true);
            }
        }
        return;
    }
    if (owner_ != nullptr) {
        // Without rescale the page may snap the dragged point; the links then copy the moved end
        // points to the neighbours.
        owner_->RefreshPage(false);
        owner_->PropagateLinks();
    }
}

void CCurveDisplay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    // The range is refitted once the drag is over, not while it runs.
    Rescale(1.1);
    update();
    if (owner_ != nullptr) {
        owner_->CommitChanges();
    }
}

void CCurveDisplay::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    // Leaving the graph also ends a gesture, as the page's boxes do.
    if (owner_ != nullptr) {
        owner_->CommitChanges();
    }
}

} // namespace kettrik
