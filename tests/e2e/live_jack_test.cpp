// The program played live, as a musician does: the real program (offscreen) with an example
// sound on a JACK server of the test's own (the dummy driver), hit through JACK MIDI by this
// test's sender client and heard through its recorder client. The hits must equal the core's
// render of the sound at the server's rate, from the very frame of the note on; the server
// going away and coming back must not end the program.
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/test_support.h"
#include "e2e/jack_session.h"
#include "engine/render_buffer.h"
#include "engine/render_session.h"
#include "model/sound_file.h"

namespace kettrik {
namespace {

using namespace test;

class LiveOverJack : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = ServerName();
        setenv("JACK_DEFAULT_SERVER", server_.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        StartServer();
        ASSERT_TRUE(serverUp_) << ReadLog(dir_.File("jackd.log"));

        // A home of its own, without news from the network.
        const std::string home = dir_.File("home");
        for (const std::string& d : {home, home + "/config", home + "/config/kettrik-orvalene"}) {
            mkdir(d.c_str(), 0700);
        }
        std::ofstream(home + "/config/kettrik-orvalene/kettrik-orvalene.ini")
            << "[Kettrik]\nNewsUrl=\nNewsAuto=0\n";
        program_ = std::make_unique<Child>(
            std::vector<std::string>{KETTRIK_ORVALENE, "--jack-name", ClientName,
                                     std::string(EXAMPLES_DIR) + "/snare.ktu"},
            std::vector<std::string>{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                     "XDG_DATA_HOME=" + home + "/data", "QT_QPA_PLATFORM=offscreen",
                                     // No ALSA device: JACK or nothing.
                                     "KETTRIK_AUDIO_DEVICE=kettrik-no-such-device"},
            dir_.File("program.log"));
        ASSERT_TRUE(program_->Started());

        // The snare as the core renders it at the server's rate, noise from state 1.
        auto sound = std::make_unique<Sound>();
        LoadSound(std::string(EXAMPLES_DIR) + "/snare.ktu", *sound);
        sound->SampleFrequency = Rate;
        NoiseGenerator noise;
        BufferSink sink(Rate * 30);
        RenderSession(*sound, EXAMPLES_DIR, noise).Run(sink);
        snare_ = sink.Samples();
        ASSERT_GT(snare_.size(), Period * 4U);
    }

    void StartServer() {
        jackd_ = StartDummyServer(JACKD, server_, dir_.File("jackd.log"), clients_);
        serverUp_ = jackd_ != nullptr;
    }

    bool ProgramPortsUp() {
        return jack_port_by_name(clients_->Recorder, (ClientName + std::string(":out")).c_str()) !=
                   nullptr &&
               jack_port_by_name(clients_->Recorder,
                                 (ClientName + std::string(":midi_in")).c_str()) != nullptr;
    }

    bool Patch() { return PatchProgram(*clients_, ClientName); }

    // Takes until a take without a missed cycle holds sound (the program renders its live
    // sound shortly after it starts).
    std::vector<float> Heard(const std::vector<Scheduled>& plan) {
        std::vector<float> heard;
        WaitFor(
            [&] {
                heard = clients_->Take(plan, snare_.size());
                return std::any_of(heard.begin(), heard.end(), [](float v) { return v != 0.0f; });
            },
            std::chrono::seconds(60));
        return heard;
    }

    static constexpr const char* ClientName = "kettrik-live-under-test";
    test::TempDir dir_;
    std::string server_;
    std::unique_ptr<Child> jackd_;
    std::unique_ptr<Clients> clients_;
    std::unique_ptr<Child> program_;
    std::vector<float> snare_;
    bool serverUp_ = false;
};

void ExpectHit(const std::vector<float>& heard, const std::vector<float>& sound, float gain) {
    const std::string mismatch = test::HitMismatch(heard, sound, gain);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

TEST_F(LiveOverJack, notesPlayTheSoundSampleForSampleAndTheProgramOutlivesTheServer) {
    ASSERT_TRUE(WaitFor([&] { return ProgramPortsUp() || !program_->Running(); },
                        std::chrono::seconds(60)) &&
                program_->Running())
        << ReadLog(dir_.File("program.log"));
    // Connected to the system's playback at start, as a desktop editor sounds at once.
    const std::string out = ClientName + std::string(":out");
    // (The ports appear a moment before the client connects them.)
    EXPECT_TRUE(WaitFor(
        [&] {
            return jack_port_connected_to(jack_port_by_name(clients_->Recorder, out.c_str()),
                                          "system:playback_1") != 0;
        },
        std::chrono::seconds(10)));
    ASSERT_TRUE(Patch());

    ExpectHit(Heard({Note(0, 127)}), snare_, 1.0f);
    ExpectHit(Heard({Note(0, 64)}), snare_, 64.0f / 127.0f);

    // All sound off in the middle of a hit: silence from its frame on.
    constexpr std::uint32_t OffCycle = 4;
    constexpr std::uint32_t OffFrame = 30;
    const std::vector<float> stopped =
        Heard({Note(0, 127), Scheduled{OffCycle, OffFrame, {0xB3, 123, 0}}});
    const std::size_t off = OffCycle * Period + OffFrame - NoteFrame;
    ASSERT_GT(stopped.size(), off);
    for (std::size_t i = 0; i < off; ++i) {
        ASSERT_EQ(stopped[i], snare_[i]) << "sample " << i << " before the controller";
    }
    EXPECT_TRUE(std::all_of(stopped.begin() + static_cast<std::ptrdiff_t>(off), stopped.end(),
                            [](float v) { return v == 0.0f; }));

    // The server goes away and comes back: the program keeps running, comes back as the
    // same client and plays again.
    clients_.reset();
    jackd_->Stop();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(program_->Running()) << ReadLog(dir_.File("program.log"));
    StartServer();
    ASSERT_TRUE(serverUp_) << ReadLog(dir_.File("jackd.log"));
    ASSERT_TRUE(WaitFor([&] { return ProgramPortsUp(); }, std::chrono::seconds(30)))
        << ReadLog(dir_.File("program.log"));
    ASSERT_TRUE(Patch());
    ExpectHit(Heard({Note(0, 127)}), snare_, 1.0f);
    EXPECT_TRUE(program_->Running());
}

} // namespace
} // namespace kettrik
