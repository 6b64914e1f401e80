#include "app/kettrik_app.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <memory>
#include <string_view>

#include "app/command_line.h"
#include "app/main_dialog.h"
#include "engine/temp_wav_file.h"
#include "platform/audio_player.h"
#include "platform/document_types.h"
#include "platform/executable_path.h"
#include "platform/file_associations.h"
#include "platform/jack_audio.h"
#include "platform/nsm_client.h"
#include "platform/settings_carry_over.h"
#include "platform/settings_store.h"
#include "platform/termination_signals.h"

namespace kettrik {

namespace {

// A termination signal ends the program as Exit does, but asks nothing: every dialog and
// message box closes with the windows' loops, a render is cancelled as its window goes, and
// the temporary files go as the window and the process end.
void EndOnSignal() {
    QCoreApplication::exit(0);
}

} // namespace

int CKettrikApp::Run(const QStringList& givenArguments) {
    QStringList arguments = givenArguments;
    const LiveOptions live = TakeLiveOptions(arguments);
    const int signalPipe = CatchTerminationSignals();
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (signalPipe >= 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(signalPipe, QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [signalPipe] {
            if (TakeTerminationSignal(signalPipe) != 0) {
                EndOnSignal();
            }
        });
    }
    // Instances that were killed could not take their temporary files away; this one does.
    (void)SweepStaleTempFolders();

    // The desktop learns at every start which program opens sound files; a failure changes
    // nothing the user can act on, so it stays silent.
    const FileTypeRegistration fileType =
        KettrikFileType(ExecutablePath(), "Kettrik Orvalene 5.0 file");
    (void)RegisterFileType(fileType);
    // Docks and task bars match the window with its launcher: by the window's class on X11
    // (StartupWMClass of the entry), by the desktop file's name on Wayland.
    QApplication::setApplicationName(QString::fromStdString(fileType.WindowClass));
    QString desktopName = QString::fromStdString(fileType.DesktopFileName);
    desktopName.chop(static_cast<qsizetype>(std::string_view(".desktop").size()));
    QGuiApplication::setDesktopFileName(desktopName);

    SettingsStore settings;
    CarryOverOldSettings(settings);
    AudioPlayer player;
    // The "null" device, as tests use, keeps the program away from any sound service.
    std::unique_ptr<JackAudio> jack;
    if (player.DeviceName() != "null") {
        JackClientOptions options;
        if (!live.JackName.isEmpty()) {
            options.ClientName = live.JackName.toStdString();
        }
        options.Autoconnect = !live.NoAutoconnect &&
                              settings.GetInt(settings::Live, settings::JackAutoconnect, 1) != 0;
        jack = std::make_unique<JackAudio>(options);
    }
    // Under a session manager the program announces itself; the manager's open follows.
    std::unique_ptr<NsmClient> session;
    if (const std::string url = NsmClient::UrlFromEnvironment(); !url.empty()) {
        session = std::make_unique<NsmClient>(url);
        const std::string executable = ExecutablePath();
        const std::size_t slash = executable.rfind('/');
        if (!session->Announce("Kettrik Orvalene", slash == std::string::npos
                                                       ? executable
                                                       : executable.substr(slash + 1))) {
            session.reset();
        }
    }
    {
        CMainDialog window(settings, player, ParseCommandLine(arguments), jack.get(),
                           session.get());
        window.exec();
    } // the window's temporary playback file goes with it
    return 0;
}

} // namespace kettrik
