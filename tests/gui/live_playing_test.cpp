// Editing while playing live: the window on a JACK server of the test's own (the dummy
// driver) is hit by the test's MIDI client and heard by its recorder. A hit plays the sound
// on screen, rendered at the server's rate; a change made with a click is heard at the next
// hit; the render view flashes for each hit; Play sounds through JACK as well.
#include <algorithm>
#include <memory>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/main_dialog.h"
#include "app/render_view.h"
#include "e2e/jack_session.h"
#include "engine/render_buffer.h"
#include "engine/render_session.h"
#include "gui/gui_test_support.h"
#include "gui/window_fixture.h"
#include "integration/kettrik_file_dialog.h"
#include "platform/audio_player.h"
#include "platform/jack_audio.h"
#include "platform/settings_store.h"
#include "resources/resource_ids.h"

using namespace kettrik;
using namespace kettrik::test;

namespace {

constexpr const char* ClientName = "kettrik-live-window";

// The sound as the core renders it at the server's rate, noise from state 1.
std::vector<float> CoreRender(const Sound& shown) {
    auto sound = std::make_unique<Sound>(shown);
    sound->SampleFrequency = Rate;
    NoiseGenerator noise;
    BufferSink sink(Rate * 30);
    RenderSession(*sound, EXAMPLES_DIR, noise).Run(sink);
    return std::move(sink.Samples());
}

bool Audible(const std::vector<float>& samples) {
    return std::any_of(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
}

} // namespace

class LivePlayingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void aHitPlaysTheSoundOnScreenAndAClickChangesTheNextHit();
    void playSoundsThroughJack();
    void theOpenDialogsPreviewSoundsThroughJack();
    void losingTheServerFallsBackToAlsaAndComesBack();

private:
    std::string JackLog() const {
        return folder_.filePath(QStringLiteral("jackd.log")).toStdString();
    }
    // The test's JACK server and its clients, connected to the window's ports when it has them.
    bool StartServer() {
        jackd_ = StartDummyServer(JACKD, ServerName(), JackLog(), clients_);
        return jackd_ != nullptr;
    }
    bool Patch() { return PatchProgram(*clients_, ClientName); }

    QTemporaryDir folder_;
    std::unique_ptr<Child> jackd_;
    std::unique_ptr<Clients> clients_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<AudioPlayer> player_;
    std::unique_ptr<JackAudio> jack_;
    std::unique_ptr<CMainDialog> window_;
};

void LivePlayingTest::initTestCase() {
    Pause = [] { QTest::qWait(10); };
    const std::string server = ServerName();
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    QVERIFY2(StartServer(), ReadLog(JackLog()).c_str());

    settings_ = std::make_unique<SettingsStore>(
        folder_.filePath(QStringLiteral("settings.ini")).toStdString());
    settings_->WriteString(settings::Kettrik, settings::NewsUrl, "");
    player_ = std::make_unique<AudioPlayer>();
    jack_ = std::make_unique<JackAudio>(JackClientOptions{ClientName, false});
    StartupCommand command;
    command.Form = StartupCommand::Kind::OpenFile;
    command.FilePath = QStringLiteral(EXAMPLES_DIR "/snare.ktu");
    window_ = std::make_unique<CMainDialog>(*settings_, *player_, command, jack_.get());
    window_->show();
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QVERIFY(jack_->Connected());
    QCOMPARE(jack_->SampleRate(), Rate);

    const std::string out = std::string(ClientName) + ":out";
    // Not connected anywhere: the window was told not to.
    QCOMPARE(jack_port_connected(jack_port_by_name(clients_->Recorder, out.c_str())), 0);
    QVERIFY(Patch());
}

void LivePlayingTest::cleanupTestCase() {
    window_.reset();
    jack_.reset();
    clients_.reset();
    jackd_.reset();
}

void LivePlayingTest::aHitPlaysTheSoundOnScreenAndAClickChangesTheNextHit() {
    const std::vector<float> snare = CoreRender(window_->CurrentSound());
    bool flashed = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this,
            [&] { flashed = flashed || window_->RenderArea()->Flashing(); });
    watch.start(5);

    std::vector<float> heard;
    QVERIFY(WaitFor(
        [&] {
            heard = clients_->Take({Note(0, 127)}, snare.size());
            return Audible(heard);
        },
        std::chrono::seconds(30)));
    const std::string first = HitMismatch(heard, snare, 1.0f);
    QVERIFY2(first.empty(), first.c_str());
    QVERIFY(flashed);

    // The first oscillator switched off with its button, as a person does it.
    QVERIFY(window_->Controls().StateOff->isEnabled());
    ClickThroughWindow(window_->Controls().StateOff);
    const std::vector<float> changed = CoreRender(window_->CurrentSound());
    QVERIFY(changed != snare);
    std::string mismatch;
    QVERIFY2(WaitFor(
                 [&] {
                     heard = clients_->Take({Note(0, 127)}, std::max(changed.size(), snare.size()));
                     mismatch = HitMismatch(heard, changed, 1.0f);
                     return mismatch.empty();
                 },
                 std::chrono::seconds(30)),
             mismatch.c_str());
}

// Play renders as always, and the sound comes out of the JACK output, at a cycle's start.
void LivePlayingTest::playSoundsThroughJack() {
    const std::vector<float> sound = CoreRender(window_->CurrentSound());
    clients_->Recording = false;
    Pause();
    clients_->Recorded = 0;
    clients_->Recording = true;
    ClickThroughWindow(window_->Controls().Play);
    QVERIFY(WaitFor([&] { return !window_->Rendering() && clients_->Recorded > Rate; },
                    std::chrono::seconds(30)));
    clients_->Recording = false;
    Pause();
    const std::vector<float> recorded(clients_->Samples.begin(),
                                      clients_->Samples.begin() +
                                          static_cast<std::ptrdiff_t>(clients_->Recorded.load()));
    const auto start =
        std::find_if(recorded.begin(), recorded.end(), [](float v) { return v != 0.0f; });
    QVERIFY(start != recorded.end());
    const auto firstAudible =
        std::find_if(sound.begin(), sound.end(), [](float v) { return v != 0.0f; }) - sound.begin();
    const auto at = start - recorded.begin() - firstAudible;
    QCOMPARE(at % static_cast<std::ptrdiff_t>(Period), std::ptrdiff_t{0});
    const std::string mismatch =
        HitMismatch(std::vector<float>(recorded.begin() + at, recorded.end()), sound, 1.0f);
    QVERIFY2(mismatch.empty(), mismatch.c_str());
}

// Recording from now until done() holds, the JACK output from the first audible sample on
// that lies at a cycle's start minus the sound's own silent start, or empty.
namespace {
template <typename Done>
std::vector<float> RecordUntil(Clients& clients, const std::vector<float>& sound, Done done) {
    clients.Recording = false;
    Pause();
    clients.Recorded = 0;
    clients.Recording = true;
    done();
    // Long enough for the sound after a render's wait.
    if (!WaitFor([&] { return clients.Recorded > sound.size() + static_cast<std::size_t>(Rate); },
                 std::chrono::seconds(30))) {
        return {};
    }
    clients.Recording = false;
    Pause();
    const std::vector<float> recorded(clients.Samples.begin(),
                                      clients.Samples.begin() +
                                          static_cast<std::ptrdiff_t>(clients.Recorded.load()));
    const auto audible = [](float v) { return v != 0.0f; };
    const auto start = std::find_if(recorded.begin(), recorded.end(), audible);
    const auto silentStart = std::find_if(sound.begin(), sound.end(), audible) - sound.begin();
    const auto at = (start - recorded.begin()) - silentStart;
    if (start == recorded.end() || at < 0 || at % static_cast<std::ptrdiff_t>(Period) != 0) {
        return {};
    }
    return {recorded.begin() + at, recorded.end()};
}
} // namespace

// A sound picked in File > Open is previewed through JACK at the server's rate; pads then
// play it until the dialog closes, and the window's own sound after that.
void LivePlayingTest::theOpenDialogsPreviewSoundsThroughJack() {
    auto kick = std::make_unique<Sound>();
    LoadSound(EXAMPLES_DIR "/kick.ktu", *kick);
    const std::vector<float> kickHeard = CoreRender(*kick);
    const std::vector<float> own = CoreRender(window_->CurrentSound());

    std::vector<float> previewed;
    bool shown = false;
    WhenShown<CKettrikFileDialog>([&](CKettrikFileDialog* dialog) {
        shown = true;
        // The name typed in the name box (the dialog opens in the example library, and the box
        // completes the name), then "Play", as a person auditions a file.
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameBox != nullptr);
        nameBox->setFocus();
        QTest::keyClick(nameBox, Qt::Key_A, Qt::ControlModifier); // over what it shows
        QTest::keyClicks(nameBox, QStringLiteral("kick"));
        // The name box's completion list would take the next click, as it would a person's.
        if (nameBox->completer() != nullptr && nameBox->completer()->popup()->isVisible()) {
            QTest::keyClick(nameBox->completer()->popup(), Qt::Key_Escape);
        }
        QVERIFY(Reachable(dialog->PreviewControls().Play));
        previewed = RecordUntil(*clients_, kickHeard,
                                [&] { ClickThroughWindow(dialog->PreviewControls().Play); });
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ChooseMenuItem(window_->MenuBar(), {"&File", "Open...\tCtrl+O"});
    QTRY_VERIFY(shown);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    const std::string mismatch = HitMismatch(previewed, kickHeard, 1.0f);
    QVERIFY2(mismatch.empty(),
             (mismatch + ", " + std::to_string(previewed.size()) + " samples").c_str());

    // The dialog closed without opening anything: a pad plays the window's sound again.
    std::string again;
    QVERIFY2(WaitFor(
                 [&] {
                     const auto heard =
                         clients_->Take({Note(0, 127)}, std::max(own.size(), kickHeard.size()));
                     again = HitMismatch(heard, own, 1.0f);
                     return again.empty();
                 },
                 std::chrono::seconds(30)),
             again.c_str());
}

// The server goes away: the window says so in one line, Play goes to the ALSA player, and
// once a server is back the window is its client again, without the line, and plays.
void LivePlayingTest::losingTheServerFallsBackToAlsaAndComesBack() {
    clients_.reset();
    jackd_.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!jack_->Connected(), 10000);
    QTRY_COMPARE(
        window_->RenderArea()->Notice(),
        QStringLiteral("The JACK server went away: playing through ALSA until it is back."));
    player_->Stop();
    QVERIFY(player_->CurrentPath().empty());
    ClickThroughWindow(window_->Controls().Play);
    QTRY_VERIFY_WITH_TIMEOUT(!player_->CurrentPath().empty(), 30000);

    QVERIFY2(StartServer(), ReadLog(JackLog()).c_str());
    QTRY_VERIFY_WITH_TIMEOUT(jack_->Connected(), 20000);
    QCOMPARE(window_->RenderArea()->Notice(), QString());
    QVERIFY(Patch());
    const std::vector<float> own = CoreRender(window_->CurrentSound());
    std::string mismatch;
    QVERIFY2(WaitFor(
                 [&] {
                     mismatch = HitMismatch(clients_->Take({Note(0, 100)}, own.size()), own,
                                            100.0f / 127.0f);
                     return mismatch.empty();
                 },
                 std::chrono::seconds(30)),
             mismatch.c_str());
}

int main(int argc, char** argv) {
    PrivateHome home;
    QApplication application(argc, argv);
    LivePlayingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "live_playing_test.moc"
