// The main window as the editing and command tests drive it: a window with its own settings
// file and player, menus chosen through the menu bar, message boxes and file dialogs answered
// as a user answers them, and a stand-in for the desktop's opener of web addresses.
#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/main_dialog.h"
#include "gui/gui_test_support.h"
#include "gui/stub_opener.h"
#include "model/sound_file.h"
#include "platform/audio_player.h"
#include "platform/settings_store.h"
#include "resources/menu_resources.h"

namespace kettrik::test {

inline const QString Examples = QStringLiteral(EXAMPLES_DIR);

// Every widget test that needs the main window builds it here. Its settings file blanks the
// news address, so start-up's news fetch goes nowhere; `prepare` may write more settings (a
// loopback news server's address, say) before the window is built.
struct Window {
    using Prepare = std::function<void(SettingsStore&)>;
    explicit Window(const StartupCommand& command = {}, const Prepare& prepare = {})
        : Window(prepare, Later) {
        Open(command);
    }
    // The window is built by Open(), for tests that must answer start-up's questions.
    struct OpenLater {};
    static constexpr OpenLater Later{};
    Window(const Prepare& prepare, OpenLater)
        : Settings(Folder.filePath(QStringLiteral("settings.ini")).toStdString()) {
        Settings.WriteString(settings::Kettrik, settings::NewsUrl, "");
        if (prepare) {
            prepare(Settings);
        }
    }
    void Open(const StartupCommand& command = {}) {
        Dialog = std::make_unique<CMainDialog>(Settings, Player, command);
        Dialog->show();
        if (!Activate()) {
            qFatal("the window did not show");
        }
    }
    // Keys go to the active window: after a dialog has closed, the platform here does not
    // hand activation back by itself.
    bool Activate() const {
        QApplication::setActiveWindow(Dialog.get());
        return QTest::qWaitForWindowActive(Dialog.get());
    }
    const Ui::MainWindow& Controls() const { return Dialog->Controls(); }
    QTabBar* Oscillators() const { return Dialog->OscillatorTabs(); }
    QTabBar* Parameters() const { return Dialog->ParameterTabBar(); }
    // A click on a button where a person clicks it; fails the test when something else lies
    // on top of it.
    void Click(const QWidget* control, Qt::MouseButton button = Qt::LeftButton) const {
        QWidget* under = ClickThroughWindow(control, button);
        QVERIFY2(under == control || control->isAncestorOf(under),
                 qPrintable(QStringLiteral("%1 is covered by %2")
                                .arg(control->objectName(),
                                     under ? under->metaObject()->className() : "nothing")));
    }
    void ClickTab(QTabBar* row, int index, Qt::MouseButton button = Qt::LeftButton) const {
        ClickThroughWindow(row, button, {}, row->tabRect(index).center());
    }
    void ClickTab(int index, Qt::MouseButton button = Qt::LeftButton) const {
        ClickTab(Oscillators(), index, button);
    }
    static QStringList TabTexts(const QTabBar* row) {
        QStringList texts;
        for (int i = 0; i < row->count(); ++i) {
            texts << row->tabText(i);
        }
        return texts;
    }
    static QList<int> TabImages(const QTabBar* row) {
        QList<int> images;
        for (int i = 0; i < row->count(); ++i) {
            images << row->tabData(i).toInt();
        }
        return images;
    }
    QString Title() const { return Dialog->windowTitle(); }
    // Renders run on a worker: waits, handling events as a person's session would, until
    // the window has taken the result of the render that runs.
    bool WaitForRender(int timeoutMs = 60000) const {
        return QTest::qWaitFor([this] { return !Dialog->Rendering(); }, timeoutMs);
    }
    QTemporaryDir Folder;
    SettingsStore Settings;
    AudioPlayer Player;
    std::unique_ptr<CMainDialog> Dialog;
};

inline StartupCommand OpenCommand(const QString& path) {
    StartupCommand command;
    command.Form = StartupCommand::Kind::OpenFile;
    command.FilePath = path;
    return command;
}

// Writes a sound of `count` oscillators, each changed by `edit`, and returns its path.
template <typename Edit>
QString WriteSound(const QTemporaryDir& folder, const QString& name, int count, Edit edit,
                   int sampleFrequency = 22050) {
    auto sound = std::make_unique<Sound>();
    NewSound(*sound);
    sound->Count = count;
    sound->SampleFrequency = sampleFrequency;
    for (int i = 0; i < count; ++i) {
        NewOscillator(sound->Oscillators[i]);
        edit(i, sound->Oscillators[i]);
    }
    const QString path = folder.filePath(name);
    if (!SaveSound(path.toStdString(), *sound)) {
        qFatal("could not write the fixture %s", qPrintable(path));
    }
    return path;
}

// Runs `act` on the next modal widget of type T once it shows (a message box, a file dialog,
// the About box). Several can be queued: each waits for a widget other than the ones before.
// Returns the watcher; deleting it withdraws the answer.
template <typename T> QTimer* WhenShown(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (widget == nullptr || !widget->isVisible() || widget->property("answered").toBool()) {
            return;
        }
        widget->setProperty("answered", true);
        timer->stop();
        timer->deleteLater();
        act(widget);
    });
    timer->start();
    return timer;
}

// Answers the next message box with a click on the button, noting its text and caption.
struct Answer {
    QString Text;
    QString Caption;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    bool Shown = false;
    QPointer<QTimer> Watcher;
    // Withdraws the answer when no box came.
    void Withdraw() { delete Watcher.data(); }
};
inline std::shared_ptr<Answer> AnswerMessageBox(QMessageBox::StandardButton button) {
    auto answer = std::make_shared<Answer>();
    answer->Watcher = WhenShown<QMessageBox>([answer, button](QMessageBox* box) {
        answer->Text = box->text();
        answer->Caption = box->windowTitle();
        answer->Buttons = box->standardButtons();
        answer->Icon = box->icon();
        answer->Shown = true;
        ClickThroughWindow(box->button(button));
    });
    return answer;
}

// Chooses the file in the next file dialog, or cancels it when `path` is empty.
inline void ChooseFile(const QString& path) {
    WhenShown<QFileDialog>([path](QFileDialog* dialog) {
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
}

// Chooses through the menu bar: a click on the popup's title, then each item of the path.
inline void ChooseMenuItem(QMenuBar* bar, const QStringList& path) {
    QAction* title = nullptr;
    for (QAction* action : bar->actions()) {
        if (action->text() == path.front()) {
            title = action;
        }
    }
    QVERIFY2(title != nullptr, qPrintable(path.front()));
    ClickThroughWindow(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    QTRY_VERIFY(menu->isVisible());
    for (qsizetype i = 1; i < path.size(); ++i) {
        QAction* item = nullptr;
        for (QAction* action : menu->actions()) {
            if (MenuItemText(action) == path[i]) {
                item = action;
            }
        }
        QVERIFY2(item != nullptr, qPrintable(path[i]));
        QVERIFY2(item->isEnabled(), qPrintable(path[i]));
        // The item is highlighted and chosen with the keyboard: a mouse click can race with
        // the menus' own timers for opening submenus when the machine is busy.
        menu->setActiveAction(item);
        if (item->menu() != nullptr) {
            QTest::keyClick(menu, Qt::Key_Right);
            menu = item->menu();
            QTRY_VERIFY(menu->isVisible());
        } else {
            QTest::keyClick(menu, Qt::Key_Return);
            QTRY_VERIFY2(!menu->isVisible(), qPrintable(path[i]));
        }
    }
}

} // namespace kettrik::test
