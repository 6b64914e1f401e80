/*
 * Helpers for GUI tests that act the way a user does. PrivateHome points HOME and the XDG folders
 * at a temporary directory. The click, double-click, context-menu, drag and drop helpers all go
 * through HitTest, which finds the widget actually at a point of the window. Input therefore
 * reaches whatever covers the control, or nothing if the point lies outside the window.
 * MouseGesture holds a button down across several moves, so a drag is a press, then moves, then a
 * release on one target.
 */
#include "gui/gui_test_support.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace kettrik::test {

// Each folder is made inside the temporary dir_, and the environment is then pointed at it, so
// settings and runtime files written by the program under test stay out of the real home.
PrivateHome::PrivateHome() {
    for (const char* folder : {"config", "data", "runtime"}) {
        QDir(dir_.path()).mkpath(QString::fromLatin1(folder));
    }
    QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
    // Owner-only permissions on the runtime folder, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", dir_.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", dir_.filePath(QStringLiteral("runtime")).toLocal8Bit());
}

std::string ReadAll(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened gives an empty string, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

QString SaveScreenshot(QWidget* widget, const QString& name) {
    // SCREENSHOT_DIR is a macro, so the folder is fixed when the tests are built. The folder is
    // created on demand, and the image is written as name plus ".png".
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    const QString path = QStringLiteral(SCREENSHOT_DIR) + QLatin1Char('/') + name + ".png";
    widget->grab().save(path);
    return path;
}

namespace {

struct HitPoint {
    QWidget* Target = nullptr;
    QPoint Local;
};

// Yields an empty HitPoint (null Target) for a null control or for a point outside the control's
// top-level window.
HitPoint HitTest(const QWidget* control, QPoint point) {
    if (control == nullptr) {
        return {};
    }
    // (-1, -1) stands for the control's centre.
    if (point == QPoint(-1, -1)) {
        point = control->rect().center();
    }
    QWidget* top = control->window();
    const QPoint inTop = control->mapTo(top, point);
    if (!top->rect().contains(inTop)) {
        return {};
    }
    // childAt gives the topmost child at that point, which may be an overlapping sibling rather
    // than the control itself. Where no child is there, the window gets the event.
    QWidget* target = top->childAt(inTop);
    if (target == nullptr) {
        target = top;
    }
    return {target, target->mapFrom(top, inTop)};
}

} // namespace

QWidget* WidgetUnder(const QWidget* control, QPoint point) {
    return HitTest(control, point).Target;
}

bool Reachable(const QWidget* control, QPoint point) {
    const QWidget* under = WidgetUnder(control, point);
    return under != nullptr && (under == control || control->isAncestorOf(under));
}

QWidget* ClickThroughWindow(const QWidget* control, Qt::MouseButton button,
                            Qt::KeyboardModifiers modifiers, QPoint point) {
    const HitPoint hit = HitTest(control, point);
    if (hit.Target != nullptr) {
        QTest::mouseClick(hit.Target, button, modifiers, hit.Local);
    }
    return hit.Target;
}

QWidget* DoubleClickThroughWindow(const QWidget* control, Qt::MouseButton button, QPoint point) {
    const HitPoint hit = HitTest(control, point);
    if (hit.Target != nullptr) {
        QTest::mouseDClick(hit.Target, button, {}, hit.Local);
    }
    return hit.Target;
}

QWidget* ContextMenuThroughWindow(const QWidget* control, QPoint point) {
    const HitPoint hit = HitTest(control, point);
    if (hit.Target != nullptr) {
        QTest::mousePress(hit.Target, Qt::RightButton, {}, hit.Local);
        // A press alone does not raise a context menu here, so the request event is sent between
        // press and release.
        QContextMenuEvent request(QContextMenuEvent::Mouse, hit.Local,
                                  hit.Target->mapToGlobal(hit.Local));
        QApplication::sendEvent(hit.Target, &request);
        QTest::mouseRelease(hit.Target, Qt::RightButton, {}, hit.Local);
    }
    return hit.Target;
}

// The press happens in the constructor. Later moves and the release go to this same target, even
// if the pointer leaves it.
MouseGesture::MouseGesture(const QWidget* control, QPoint from, Qt::KeyboardModifiers keys,
                           Qt::MouseButton button)
    : control_(control), keys_(keys), button_(button) {
    const HitPoint hit = HitTest(control, from);
    target_ = hit.Target;
    if (target_ != nullptr) {
        QTest::mousePress(target_, button_, keys_, hit.Local);
    }
}

// Converts from the control's coordinates to the target's coordinates by way of the window. It
// needs target_ to be non-null, which MoveTo and Release check first.
QPoint MouseGesture::Local(QPoint point) const {
    return target_->mapFrom(control_->window(), control_->mapTo(control_->window(), point));
}

void MouseGesture::MoveTo(QPoint point) {
    if (target_ == nullptr) {
        return;
    }
    const QPoint local = Local(point);
    // The event's own button is NoButton, and button_ appears among the held buttons, as in a real
    // drag.
    QMouseEvent move(QEvent::MouseMove, local, target_->mapToGlobal(local), Qt::NoButton, button_,
                     keys_);
    QApplication::sendEvent(target_, &move);
}

void MouseGesture::Release(QPoint point) {
    if (target_ != nullptr) {
        QTest::mouseRelease(target_, button_, keys_, Local(point));
    }
}

QWidget* DragThroughWindow(const QWidget* control, QPoint from, const QList<QPoint>& path,
                           Qt::KeyboardModifiers keys) {
    MouseGesture gesture(control, from, keys);
    for (const QPoint& point : path) {
        gesture.MoveTo(point);
    }
    // With an empty path, the release happens at the press point, so the gesture is a plain click.
    gesture.Release(path.isEmpty() ? from : path.last());
    return gesture.Target();
}

bool DropFiles(const QWidget* control, const QList<QUrl>& urls, QPoint point) {
    if (point == QPoint(-1, -1)) {
        point = control->rect().center();
    }
    QWidget* target = WidgetUnder(control, point);
    if (target == nullptr) {
        return false;
    }
    // The drop point goes through global coordinates because target may be a child of control or
    // some other widget covering it.
    const QPointF local = target->mapFromGlobal(control->mapToGlobal(point));
    QMimeData data;
    data.setUrls(urls);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(local.toPoint(), actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    if (enter.isAccepted()) {
        QDragMoveEvent move(local.toPoint(), actions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        if (move.isAccepted()) {
            QDropEvent drop(local, actions, &data, Qt::LeftButton, {});
            QApplication::sendEvent(target, &drop);
            return drop.isAccepted();
        }
    }
    // A refused enter or move still gets a leave event, so the target can clear any hover state
    // the enter set.
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    return false;
}

QList<QUrl> Files(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

} // namespace kettrik::test
