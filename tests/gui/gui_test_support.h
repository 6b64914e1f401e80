// Shared by the widget tests: a private home for each test program, so settings, file
// associations and temporary files never touch the user's.
#pragma once

#include <string>

#include <QList>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <Qt>

class QWidget;

namespace kettrik::test {

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR at folders inside a fresh
// temporary folder for the life of the object. Create it before the QApplication.
class PrivateHome {
public:
    PrivateHome();
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// The whole file, or empty when it cannot be read.
std::string ReadAll(const std::string& path);

// Saves the widget's picture to SCREENSHOT_DIR/<name>.png; returns the file's path.
QString SaveScreenshot(class QWidget* widget, const QString& name);

// The widget a person's pointer meets at `point` of `control` (its centre when `point` is
// omitted): the top-level window's hit test, which skips widgets transparent for the mouse.
// Null when the point lies outside the window.
QWidget* WidgetUnder(const QWidget* control, QPoint point = QPoint(-1, -1));

// True when the widget under the point is the control or one of its children.
bool Reachable(const QWidget* control, QPoint point = QPoint(-1, -1));

// Clicks where a person clicks: the press and release go to whatever the window's hit test
// finds at `point` of `control` (its centre by default), never to the control itself unless
// it is on top there. Returns the widget that received the click (null when none did).
QWidget* ClickThroughWindow(const QWidget* control, Qt::MouseButton button = Qt::LeftButton,
                            Qt::KeyboardModifiers modifiers = {}, QPoint point = QPoint(-1, -1));

// A double click, delivered the same way.
QWidget* DoubleClickThroughWindow(const QWidget* control, Qt::MouseButton button = Qt::LeftButton,
                                  QPoint point = QPoint(-1, -1));

// The right button pressed and released where a person does it: the widget under the point
// gets the press, the context menu request (which may run a menu) and the release. Returns
// that widget.
QWidget* ContextMenuThroughWindow(const QWidget* control, QPoint point = QPoint(-1, -1));

// A press, moves with the button held, and a release, delivered as the platform delivers
// them: the press to whatever the window's hit test finds at the starting point, every move
// and the release to that same widget, which holds the mouse until the button comes up.
// Points are in `control`'s coordinates.
class MouseGesture {
public:
    MouseGesture(const QWidget* control, QPoint from, Qt::KeyboardModifiers keys = {},
                 Qt::MouseButton button = Qt::LeftButton);
    void MoveTo(QPoint point);
    void Release(QPoint point);
    // The widget that took the press (null when the point lay outside the window).
    QWidget* Target() const { return target_; }

private:
    QPoint Local(QPoint point) const;
    const QWidget* control_;
    QWidget* target_ = nullptr;
    Qt::KeyboardModifiers keys_;
    Qt::MouseButton button_;
};

// A whole drag from `from` through `path`; returns the widget that took it.
QWidget* DragThroughWindow(const QWidget* control, QPoint from, const QList<QPoint>& path,
                           Qt::KeyboardModifiers keys = {});

// A drag from a file manager arriving at `point` of `control`: it enters and moves over the
// widget the window's hit test finds there, then drops. Returns whether the drop was taken;
// a refused drag leaves again, which is when the pointer shows that it cannot drop.
bool DropFiles(const QWidget* control, const QList<QUrl>& urls, QPoint point = QPoint(-1, -1));

// The addresses of local files, as a file manager puts them into a drag.
QList<QUrl> Files(const QStringList& paths);

} // namespace kettrik::test
