// Prints where a person finds the main window's controls, in pixels from the window's top-left
// corner, one "name x y" line each, for the desktop session test that drives the real program
// with real input events. It builds the same window on the same display with the same fonts,
// so the places are the real program's. It runs with a settings file of its own.
#include <cstdio>

#include <QApplication>
#include <QTabBar>
#include <QTemporaryDir>

#include "app/main_dialog.h"
#include "editors/curve_display.h"
#include "editors/envelope_page.h"
#include "editors/waveform_page.h"
#include "platform/audio_player.h"
#include "platform/settings_store.h"

using namespace kettrik;

namespace {

void Print(const char* name, const QWidget* window, const QWidget* widget, QPoint point) {
    const QPoint at = widget->mapTo(window, point);
    std::printf("%s %d %d\n", name, at.x(), at.y());
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QTemporaryDir folder;
    SettingsStore settings(folder.filePath(QStringLiteral("settings.ini")).toStdString());
    settings.WriteString(settings::Kettrik, settings::NewsUrl, "");
    AudioPlayer player;
    CMainDialog window(settings, player, StartupCommand{});
    window.show();
    QApplication::processEvents();
    CCurveDisplay* display = window.EnvelopePage()->CurveDisplay();
    display->repaint(); // the handles are placed by painting

    std::printf("window %d %d\n", window.width(), window.height());
    const QTabBar* parameters = window.ParameterTabBar();
    Print("frequency-tab", &window, parameters, parameters->tabRect(0).center());
    Print("waveshape-tab", &window, parameters, parameters->tabRect(2).center());
    const QTabBar* oscillators = window.OscillatorTabs();
    Print("new-tab", &window, oscillators, oscillators->tabRect(1).center());
    const Ui::MainWindow& ui = window.Controls();
    const Ui::EnvelopePage& envelope = window.EnvelopePage()->Controls();
    for (const auto& [name, control] :
         {std::pair<const char*, const QWidget*>{"on", ui.StateOn},
          {"filter", ui.RoleFilter},
          {"write-wav", ui.WriteWav},
          {"play", ui.Play},
          {"start-value", envelope.StartValue},
          {"modulated-by", envelope.ModulatedBy},
          {"sawtooth", window.WaveformPage()->Controls().WaveSawtooth}}) {
        Print(name, &window, control, control->rect().center());
    }
    const CurveHandles& handles = display->Handles();
    Print("end-handle", &window, display,
          display->contentsRect().topLeft() + QPoint(handles.EndX, handles.EndY));
    return 0;
}
