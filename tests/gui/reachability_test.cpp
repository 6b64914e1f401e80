// Every control a person sees can be clicked: in every state of the main window's page area
// and in every dialog, the window's hit test at a control's centre finds that control. A
// group box, a label, a frame or a tab body drawn over a control would take its clicks.
#include <functional>
#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "app/about_dialog.h"
#include "app/main_dialog.h"
#include "editors/envelope_page.h"
#include "editors/waveform_page.h"
#include "gui/gui_test_support.h"
#include "gui/window_fixture.h"
#include "integration/kettrik_file_dialog.h"
#include "news/news_settings_dialog.h"
#include "resources/resource_loader.h"

using namespace kettrik;
using test::Window;

namespace {

// A place a person can click: a control's centre, a tab's centre, or an arrow of a spin.
struct Target {
    QString Name;
    const QWidget* Widget;
    QPoint Point;
};

// The template controls (named "c<id>") of `top` that are shown, enabled and take the mouse.
QList<Target> Targets(const QWidget* top) {
    QList<Target> targets;
    for (const QWidget* control : top->findChildren<QWidget*>()) {
        if (!control->property(ControlIdProperty).isValid() || !control->isVisibleTo(top) ||
            !control->isEnabled() || control->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            continue;
        }
        const QString name = QStringLiteral("%1 %2").arg(
            QString::fromLatin1(control->parentWidget()->metaObject()->className()),
            control->objectName());
        if (const auto* row = qobject_cast<const QTabBar*>(control)) {
            for (int i = 0; i < row->count(); ++i) {
                targets.push_back(
                    {name + QStringLiteral(" tab %1").arg(i), row, row->tabRect(i).center()});
            }
        } else if (qobject_cast<const UpDownControl*>(control) != nullptr) {
            for (const QToolButton* arrow : control->findChildren<QToolButton*>()) {
                targets.push_back({name + QStringLiteral(" arrow"), arrow, arrow->rect().center()});
            }
        } else {
            targets.push_back({name, control, control->rect().center()});
        }
    }
    return targets;
}

// The names of the targets that something else covers, with what covers them.
QStringList Covered(const QWidget* top) {
    QStringList covered;
    for (const Target& target : Targets(top)) {
        if (!test::Reachable(target.Widget, target.Point)) {
            const QWidget* under = test::WidgetUnder(target.Widget, target.Point);
            covered << target.Name + QStringLiteral(" under ") +
                           (under ? QString::fromLatin1(under->metaObject()->className()) + " " +
                                        under->objectName()
                                  : QStringLiteral("nothing"));
        }
    }
    return covered;
}

// The controls of `top` that the keyboard reaches (shown, enabled, taking focus) and that a
// screen reader would announce without a name.
QStringList Nameless(const QWidget* top) {
    QStringList nameless;
    for (QWidget* control : top->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(top) || !control->isEnabled() ||
            control->focusPolicy() == Qt::NoFocus || control->focusProxy() != nullptr) {
            continue;
        }
        const QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(control);
        if (reader == nullptr || reader->text(QAccessible::Name).trimmed().isEmpty()) {
            nameless << QStringLiteral("%1 %2 (%3)")
                            .arg(QString::fromLatin1(
                                     control->parentWidget()->metaObject()->className()),
                                 control->objectName(),
                                 QString::fromLatin1(control->metaObject()->className()));
        }
    }
    return nameless;
}

} // namespace

class ReachabilityTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlOfTheWindowTakesItsClicks();
    void everyControlOfTheDialogsTakesItsClicks();
    void everyFocusableControlHasAName();
};

// Builds the main window in each state of its page area, one after the other, and hands it to
// `check` with the state's name.
static void ForEachPageState(const std::function<void(const QString&, Window&)>& check) {
    // Oscillator 1 plays a WAV file, so its Waveshape page shows the file's controls.
    const QTemporaryDir folder;
    const QString sound = test::WriteSound(folder, "two.ktu", 2, [](int i, Oscillator& o) {
        o.Enabled = On;
        if (i == 1) {
            o.WaveForm = WavFileWave;
            SetText(o.WavFile, "/nowhere/knock.wav");
        }
    });
    const QString plugInWav = folder.filePath(QStringLiteral("out.wav"));
    const auto button = [](QPushButton* Ui::MainWindow::*member) {
        return [member](Window& w) { w.Click(w.Controls().*member); };
    };
    const auto off = button(&Ui::MainWindow::StateOff);
    const auto filter = button(&Ui::MainWindow::RoleFilter);
    const auto parameterTab = [](int tab) {
        return [tab](Window& w) { w.ClickTab(w.Parameters(), tab); };
    };
    const struct {
        const char* State;
        StartupCommand Command;
        std::vector<std::function<void(Window&)>> Steps;
        int VisiblePage; // 0 envelope, 1 waveform, -1 none
    } states[] = {
        {"new sound, Frequency", {}, {}, 0},
        {"Amplitude", {}, {parameterTab(1)}, 0},
        {"Waveshape", {}, {parameterTab(2)}, 1},
        {"Waveshape of a WAV file",
         test::OpenCommand(sound),
         {[](Window& w) { w.ClickTab(1); }, parameterTab(2)},
         1},
        {"Off", {}, {off}, -1},
        {"Inaudible, Waveshape", {}, {button(&Ui::MainWindow::StateInaudible), parameterTab(2)}, 1},
        {"Filter, Cutoff F", {}, {filter}, 0},
        {"Filter, Resonance", {}, {filter, parameterTab(1)}, 0},
        {"Filter, Off", {}, {filter, off}, -1},
        {"back to Oscillator",
         {},
         {filter, button(&Ui::MainWindow::RoleOscillator), parameterTab(2)},
         1},
        {"plug-in mode",
         ParseCommandLine({"-tu", "1", "2", plugInWav, folder.filePath("plug-in.ktu")}),
         {},
         0},
    };
    for (const auto& state : states) {
        Window w(state.Command);
        for (const auto& step : state.Steps) {
            step(w);
        }
        QCOMPARE(w.Dialog->EnvelopePage()->isVisible(), state.VisiblePage == 0);
        QCOMPARE(w.Dialog->WaveformPage()->isVisible(), state.VisiblePage == 1);
        check(QString::fromLatin1(state.State), w);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

void ReachabilityTest::everyControlOfTheWindowTakesItsClicks() {
    ForEachPageState([](const QString& state, Window& w) {
        const QStringList covered = Covered(w.Dialog.get());
        QVERIFY2(covered.isEmpty(), qPrintable(state + ": " + covered.join(", ")));
        QVERIFY(Targets(w.Dialog.get()).size() > 10);
    });
}

// A screen reader announces every control the keyboard can reach by a name: its text, or for
// a box, a slider or an icon button the name its label or tooltip gives it.
// The program's file dialog in its Open form, as File > Open shows it.
static std::unique_ptr<QDialog> SoundOpenDialog(Window& w) {
    return std::make_unique<CKettrikFileDialog>(
        true, QStringLiteral(".KTU"), QString(), CKettrikFileDialog::HideReadOnly,
        QString::fromLatin1(CKettrikFileDialog::SoundFilter), w.Dialog.get(), w.Settings, w.Player);
}

void ReachabilityTest::everyFocusableControlHasAName() {
    ForEachPageState([](const QString& state, Window& w) {
        const QStringList nameless = Nameless(w.Dialog.get());
        QVERIFY2(nameless.isEmpty(), qPrintable(state + ": " + nameless.join(", ")));
    });
    Window w;
    const std::function<std::unique_ptr<QDialog>()> dialogs[] = {
        [&] { return std::make_unique<CNewsSettingsDialog>(w.Dialog.get()); },
        [&] { return SoundOpenDialog(w); },
    };
    for (const auto& make : dialogs) {
        const std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QStringList nameless = Nameless(dialog.get());
        QVERIFY2(nameless.isEmpty(),
                 qPrintable(QString::fromLatin1(dialog->metaObject()->className()) + ": " +
                            nameless.join(", ")));
        dialog->hide();
    }
}

void ReachabilityTest::everyControlOfTheDialogsTakesItsClicks() {
    Window w;
    const std::function<std::unique_ptr<QDialog>()> dialogs[] = {
        [&] { return std::make_unique<CAboutDialog>(*w.Dialog, w.Dialog->Caption(true)); },
        [&] { return std::make_unique<CNewsSettingsDialog>(w.Dialog.get()); },
        [&] { return SoundOpenDialog(w); },
    };
    for (const auto& make : dialogs) {
        const std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QString name = QString::fromLatin1(dialog->metaObject()->className());
        QVERIFY2(!Targets(dialog.get()).isEmpty(), qPrintable(name));
        const QStringList covered = Covered(dialog.get());
        QVERIFY2(covered.isEmpty(), qPrintable(name + ": " + covered.join(", ")));
        dialog->hide();
    }
}

int main(int argc, char** argv) {
    test::PrivateHome home;
    QApplication application(argc, argv);
    ReachabilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "reachability_test.moc"
