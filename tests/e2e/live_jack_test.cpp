// The program played live, as a musician does: the real program (offscreen) with an example
// sound on a JACK server of the test's own (the dummy driver), hit through JACK MIDI by this
// test's sender client and heard through its recorder client. The hits must equal the core's
// render of the sound at the server's rate, from the very frame of the note on; the server
// going away and coming back must not end the program.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include "core/test_support.h"
#include "engine/render_buffer.h"
#include "engine/render_session.h"
#include "model/sound_file.h"

extern char** environ;

namespace kettrik {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t Rate = 48000;
constexpr std::uint32_t Period = 256;
// The frame within its cycle at which the test's note comes: not a cycle's start, so a hit
// that began at the cycle instead of the event would show.
constexpr std::uint32_t NoteFrame = 100;

// A child process, ended (politely, then not) and reaped when the test is done with it.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          const std::string& log) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            env.emplace_back(*e);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env) {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Stop() {
        if (pid_ <= 0) {
            return;
        }
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

std::string ReadLog(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

template <typename Condition> bool WaitFor(Condition condition, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// One MIDI message the sender plays, some cycles after it is asked to.
struct Scheduled {
    std::uint32_t Cycle = 0;
    std::uint32_t Frame = 0;
    std::array<jack_midi_data_t, 3> Bytes{};
};

// The test's two clients: a sender of MIDI and a recorder of audio, apart so the program lies
// between them in the server's graph and all three run in the same cycle.
struct Clients {
    jack_client_t* Sender = nullptr;
    jack_client_t* Recorder = nullptr;
    jack_port_t* MidiOut = nullptr;
    jack_port_t* AudioIn = nullptr;
    std::vector<float> Samples = std::vector<float>(static_cast<std::size_t>(Rate) * 4, 0.0f);
    std::atomic<std::size_t> Recorded{0};
    std::atomic<bool> Recording{false};
    std::atomic<jack_nframes_t> RecordStart{0};
    // Set by the test before Send; read by the sender's thread once Send is seen.
    std::vector<Scheduled> Plan;
    std::atomic<bool> Send{false};
    std::atomic<bool> Sending{false};
    std::atomic<jack_nframes_t> SentAt{0}; // the first message's frame time
    std::uint32_t CyclesSent = 0;
    // On a loaded machine a late client makes the server drop a period; such a take is retaken.
    std::atomic<int> Xruns{0};

    static int CountXrun(void* arg) {
        ++static_cast<Clients*>(arg)->Xruns;
        return 0;
    }
    static int SenderProcess(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Clients*>(arg);
        void* midi = jack_port_get_buffer(self->MidiOut, frames);
        jack_midi_clear_buffer(midi);
        if (self->Send.exchange(false)) {
            self->Sending = true;
            self->CyclesSent = 0;
            self->SentAt = jack_last_frame_time(self->Sender) + NoteFrame;
        }
        if (self->Sending) {
            bool more = false;
            for (const Scheduled& s : self->Plan) {
                if (s.Cycle == self->CyclesSent) {
                    jack_midi_event_write(midi, s.Frame, s.Bytes.data(), s.Bytes.size());
                }
                more = more || s.Cycle > self->CyclesSent;
            }
            ++self->CyclesSent;
            self->Sending = more;
        }
        return 0;
    }
    static int RecorderProcess(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Clients*>(arg);
        if (!self->Recording) {
            return 0;
        }
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->AudioIn, frames));
        const std::size_t at = self->Recorded;
        if (at == 0) {
            self->RecordStart = jack_last_frame_time(self->Recorder);
        }
        const std::size_t n = std::min<std::size_t>(frames, self->Samples.size() - at);
        std::copy_n(in, n, self->Samples.begin() + static_cast<std::ptrdiff_t>(at));
        self->Recorded = at + n;
        return 0;
    }

    bool Open(std::string& why) {
        Sender = jack_client_open("kettrik-test-sender", JackNoStartServer, nullptr);
        Recorder = jack_client_open("kettrik-test-recorder", JackNoStartServer, nullptr);
        if (Sender == nullptr || Recorder == nullptr) {
            why = "the test's clients could not open";
            return false;
        }
        MidiOut =
            jack_port_register(Sender, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        AudioIn = jack_port_register(Recorder, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(Sender, SenderProcess, this);
        jack_set_process_callback(Recorder, RecorderProcess, this);
        jack_set_xrun_callback(Recorder, CountXrun, this);
        if (MidiOut == nullptr || AudioIn == nullptr || jack_activate(Sender) != 0 ||
            jack_activate(Recorder) != 0) {
            why = "the test's ports could not be made";
            return false;
        }
        return true;
    }
    void Close() {
        for (jack_client_t** c : {&Sender, &Recorder}) {
            if (*c != nullptr) {
                jack_client_close(*c);
                *c = nullptr;
            }
        }
    }
    ~Clients() { Close(); }

    // Plays the plan and records a little longer than length after the first message.
    // Returns the recording from the first message's frame on, or nothing when the server
    // missed a cycle meanwhile.
    std::vector<float> Take(const std::vector<Scheduled>& plan, std::size_t length) {
        Recording = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Recorded = 0;
        Plan = plan;
        const int xruns = Xruns;
        Recording = true;
        if (!WaitFor([&] { return Recorded >= Period * 4; }, std::chrono::seconds(10))) {
            return {};
        }
        Send = true;
        const bool done = WaitFor(
            [&] {
                return !Send && Recorded > 0 &&
                       static_cast<std::size_t>(SentAt - RecordStart) + length + Period * 4 <
                           Recorded;
            },
            std::chrono::seconds(10));
        Recording = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (!done || Xruns != xruns) {
            return {};
        }
        const std::size_t from = SentAt - RecordStart;
        return {Samples.begin() + static_cast<std::ptrdiff_t>(from),
                Samples.begin() + static_cast<std::ptrdiff_t>(Recorded.load())};
    }
};

Scheduled Note(std::uint32_t cycle, jack_midi_data_t velocity) {
    return {cycle, NoteFrame, {0x99, 36, velocity}};
}

class LiveOverJack : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = "kettrik-live-" + std::to_string(getpid());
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
        jackd_ = std::make_unique<Child>(
            std::vector<std::string>{JACKD, "--no-realtime", "-n", server_, "-d", "dummy", "-r",
                                     std::to_string(Rate), "-p", std::to_string(Period)},
            std::vector<std::string>{}, dir_.File("jackd.log"));
        serverUp_ = WaitFor(
                        [&] {
                            std::string why;
                            clients_ = std::make_unique<Clients>();
                            return clients_->Open(why) || !jackd_->Running();
                        },
                        std::chrono::seconds(20)) &&
                    jackd_->Running();
    }

    bool ProgramPortsUp() {
        return jack_port_by_name(clients_->Recorder, (ClientName + std::string(":out")).c_str()) !=
                   nullptr &&
               jack_port_by_name(clients_->Recorder,
                                 (ClientName + std::string(":midi_in")).c_str()) != nullptr;
    }

    bool Patch() {
        return jack_connect(clients_->Sender, jack_port_name(clients_->MidiOut),
                            (ClientName + std::string(":midi_in")).c_str()) == 0 &&
               jack_connect(clients_->Recorder, (ClientName + std::string(":out")).c_str(),
                            jack_port_name(clients_->AudioIn)) == 0;
    }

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

// The hit from the note's frame on, times gain, and silence after it.
void ExpectHit(const std::vector<float>& heard, const std::vector<float>& sound, float gain) {
    ASSERT_GE(heard.size(), sound.size() + Period);
    for (std::size_t i = 0; i < sound.size(); ++i) {
        ASSERT_EQ(heard[i], sound[i] * gain) << "sample " << i << " of the hit";
    }
    for (std::size_t i = sound.size(); i < heard.size(); ++i) {
        ASSERT_EQ(heard[i], 0.0f) << "sample " << i << ", after the hit";
    }
}

TEST_F(LiveOverJack, notesPlayTheSoundSampleForSampleAndTheProgramOutlivesTheServer) {
    ASSERT_TRUE(WaitFor([&] { return ProgramPortsUp() || !program_->Running(); },
                        std::chrono::seconds(60)) &&
                program_->Running())
        << ReadLog(dir_.File("program.log"));
    // Connected to the system's playback at start, as a desktop editor sounds at once.
    const std::string out = ClientName + std::string(":out");
    EXPECT_TRUE(jack_port_connected_to(jack_port_by_name(clients_->Recorder, out.c_str()),
                                       "system:playback_1"));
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
