// The window under a session manager: a stand-in manager of the test's own (liblo, on
// loopback) receives the announce, opens a session (the JACK client then comes up under the
// client id, on a dummy JACK server of the test's own, and the sound lives in the session's
// folder), hears of unsaved changes as they come and go, and saves. Open and Save As stay
// disabled, as the protocol asks.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <lo/lo.h>

#include "app/main_dialog.h"
#include "e2e/jack_session.h"
#include "gui/gui_test_support.h"
#include "model/sound_file.h"
#include "platform/audio_player.h"
#include "platform/jack_audio.h"
#include "platform/nsm_client.h"
#include "platform/settings_store.h"
#include "resources/resource_ids.h"

using namespace kettrik;
using namespace kettrik::test;

namespace {

// The stand-in manager: every message it receives, by path with its text arguments, and the
// address of the client that sent it.
struct Manager {
    struct Message {
        std::string Path;
        std::vector<std::string> Texts;
        std::vector<int> Numbers;
    };
    lo_server Server = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
    lo_address Client = nullptr;
    std::vector<Message> Received;

    Manager() {
        lo_server_add_method(
            Server, nullptr, nullptr,
            [](const char* path, const char* types, lo_arg** argv, int argc, lo_message message,
               void* self) {
                auto* manager = static_cast<Manager*>(self);
                Message m{path, {}, {}};
                for (int i = 0; i < argc; ++i) {
                    // liblo's arguments may lie unaligned for its union: read their bytes.
                    if (types[i] == LO_STRING) {
                        m.Texts.emplace_back(reinterpret_cast<const char*>(argv[i]));
                    } else if (types[i] == LO_INT32) {
                        std::int32_t number = 0;
                        std::memcpy(&number, argv[i], sizeof number);
                        m.Numbers.push_back(number);
                    }
                }
                if (manager->Client == nullptr) {
                    lo_address from = lo_message_get_source(message);
                    manager->Client =
                        lo_address_new(lo_address_get_hostname(from), lo_address_get_port(from));
                }
                manager->Received.push_back(std::move(m));
                return 0;
            },
            this);
    }
    ~Manager() {
        if (Client != nullptr) {
            lo_address_free(Client);
        }
        lo_server_free(Server);
    }
    std::string Url() const {
        char* url = lo_server_get_url(Server);
        std::string text(url);
        std::free(url);
        return text;
    }
    // Waits, with the window's event loop running, for a message with that path.
    const Message* WaitFor(const std::string& path, int fromIndex = 0) {
        for (int round = 0; round < 500; ++round) {
            while (lo_server_recv_noblock(Server, 0) > 0) {
            }
            for (std::size_t i = static_cast<std::size_t>(fromIndex); i < Received.size(); ++i) {
                if (Received[i].Path == path) {
                    return &Received[i];
                }
            }
            QTest::qWait(10);
        }
        return nullptr;
    }
};

} // namespace

class NsmSessionTest : public QObject {
    Q_OBJECT
private slots:
    void announceOpenDirtyCleanSave();
};

void NsmSessionTest::announceOpenDirtyCleanSave() {
    Pause = [] { QTest::qWait(10); };
    QTemporaryDir folder;
    const std::string server = ServerName();
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const std::string log = folder.filePath(QStringLiteral("jackd.log")).toStdString();
    std::unique_ptr<Clients> clients;
    const std::unique_ptr<Child> jackd = StartDummyServer(JACKD, server, log, clients);
    QVERIFY2(jackd != nullptr, ReadLog(log).c_str());

    Manager manager;
    NsmClient session(manager.Url());
    QVERIFY(session.Usable());
    QVERIFY(session.Announce("Kettrik Orvalene", "kettrik-orvalene"));
    const Manager::Message* announce = manager.WaitFor("/nsm/server/announce");
    QVERIFY(announce != nullptr);
    QCOMPARE(announce->Texts.size(), std::size_t{3});
    QCOMPARE(announce->Texts[0], std::string("Kettrik Orvalene"));
    QCOMPARE(announce->Texts[1], std::string(":dirty:"));
    QCOMPARE(announce->Texts[2], std::string("kettrik-orvalene"));
    QCOMPARE(announce->Numbers.size(), std::size_t{3});
    QCOMPARE(announce->Numbers[0], 1);

    SettingsStore settings(folder.filePath(QStringLiteral("settings.ini")).toStdString());
    settings.WriteString(settings::Kettrik, settings::NewsUrl, "");
    AudioPlayer player;
    JackAudio jack(JackClientOptions{"kettrik-orvalene", false});
    CMainDialog window(settings, player, {}, &jack, &session);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (const int command : {command::FileOpen, command::FileSaveAs}) {
        QVERIFY(!window.MenuCommand(command)->isEnabled());
    }
    QVERIFY(window.MenuCommand(command::FileSave)->isEnabled());
    // No JACK client before the session is open.
    QTest::qWait(200);
    QVERIFY(!jack.Connected());

    // The session's sound already exists: the window opens it.
    const QString sessionPath = folder.filePath(QStringLiteral("session/Kettrik Orvalene.nABCD"));
    QVERIFY(QDir().mkpath(sessionPath));
    QVERIFY(QFile::copy(QStringLiteral(EXAMPLES_DIR "/kick.ktu"), sessionPath + "/sound.ktu"));
    const int before = static_cast<int>(manager.Received.size());
    lo_send_from(manager.Client, manager.Server, LO_TT_IMMEDIATE, "/nsm/client/open", "sss",
                 sessionPath.toUtf8().constData(), "Session", "nABCD");
    const Manager::Message* opened = manager.WaitFor("/reply", before);
    QVERIFY(opened != nullptr);
    QCOMPARE(opened->Texts.front(), std::string("/nsm/client/open"));
    QCOMPARE(window.DocumentPath(), sessionPath + "/sound.ktu");
    auto kick = std::make_unique<Sound>();
    LoadSound(EXAMPLES_DIR "/kick.ktu", *kick);
    QCOMPARE(window.CurrentSound().Count, kick->Count);
    QCOMPARE(window.CurrentSound().Oscillators[0].EndF, kick->Oscillators[0].EndF);
    QVERIFY(jack.Connected());
    QCOMPARE(jack.ClientName(), std::string("nABCD"));
    QVERIFY(jack_port_by_name(clients->Recorder, "nABCD:out") != nullptr);

    // An edit makes the sound dirty, and the manager hears of it.
    int mark = static_cast<int>(manager.Received.size());
    ClickThroughWindow(window.Controls().StateOff);
    QVERIFY(window.Modified());
    QVERIFY(manager.WaitFor("/nsm/client/is_dirty", mark) != nullptr);

    // Save: the file in the session folder holds the edit, and the sound is clean again.
    mark = static_cast<int>(manager.Received.size());
    lo_send_from(manager.Client, manager.Server, LO_TT_IMMEDIATE, "/nsm/client/save", "");
    const Manager::Message* saved = manager.WaitFor("/reply", mark);
    QVERIFY(saved != nullptr);
    QCOMPARE(saved->Texts.front(), std::string("/nsm/client/save"));
    QVERIFY(manager.WaitFor("/nsm/client/is_clean", mark) != nullptr);
    QVERIFY(!window.Modified());
    auto written = std::make_unique<Sound>();
    LoadSound((sessionPath + "/sound.ktu").toStdString(), *written);
    QCOMPARE(written->Oscillators[0].Enabled, window.CurrentSound().Oscillators[0].Enabled);
    QCOMPARE(written->Oscillators[0].Enabled, std::int32_t{Off});

    // The keys of Open and Save As do nothing either.
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QTest::qWait(100);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(window.isActiveWindow());
    window.close();
}

int main(int argc, char** argv) {
    PrivateHome home;
    QApplication application(argc, argv);
    NsmSessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "nsm_session_test.moc"
