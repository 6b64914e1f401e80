// The instrument in a standalone host, as a user runs it: jalv with the "Example kit" preset
// on a JACK server of the test's own (the dummy driver, so no sound card is needed), a note
// sent through JACK MIDI by this test's client, and the host's output recorded by it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include "core/test_support.h"
#include "engine/render_buffer.h"
#include "model/sound_file.h"
#include "plugin/pad_sound.h"

extern char** environ;

namespace kettrik {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t Rate = 48000;

// A child process, ended (politely, then not) and reaped when the test is done with it.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          const std::string& log, int stdinFd = -1) {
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
        if (stdinFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
        }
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

// The test's JACK client: a MIDI output that plays one note when asked, and an audio input
// recorded into a buffer made before the server starts calling.
struct Recorder {
    jack_client_t* Client = nullptr;
    jack_port_t* MidiOut = nullptr;
    jack_port_t* AudioIn = nullptr;
    std::vector<float> Samples = std::vector<float>(static_cast<std::size_t>(Rate) * 4, 0.0f);
    std::atomic<std::size_t> Recorded{0};
    std::atomic<bool> Recording{false};
    std::atomic<bool> SendNote{false};
    // Cycles the server missed: on a loaded machine a late client makes the server drop or
    // repeat a period, which says nothing about the plug-in, so such a recording is retaken.
    std::atomic<int> Xruns{0};

    static int CountXrun(void* arg) {
        ++static_cast<Recorder*>(arg)->Xruns;
        return 0;
    }

    static int Process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Recorder*>(arg);
        void* midi = jack_port_get_buffer(self->MidiOut, frames);
        jack_midi_clear_buffer(midi);
        if (self->SendNote.exchange(false)) {
            const jack_midi_data_t note[3] = {0x90, 36, 127};
            jack_midi_event_write(midi, 0, note, sizeof note);
            self->Recording = true;
        }
        if (self->Recording) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(self->AudioIn, frames));
            const std::size_t at = self->Recorded;
            const std::size_t n = std::min<std::size_t>(frames, self->Samples.size() - at);
            std::copy_n(in, n, self->Samples.begin() + static_cast<std::ptrdiff_t>(at));
            self->Recorded = at + n;
        }
        return 0;
    }
};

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

TEST(KitInJalv, playsTheExampleKitsKickOnNote36ThroughJack) {
    test::TempDir dir;
    const std::string server = "kettrik-test-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);

    Child jackd({JACKD, "--no-realtime", "-d", "dummy", "-r", std::to_string(Rate), "-p", "256"},
                {}, dir.File("jackd.log"));
    ASSERT_TRUE(jackd.Started());
    Recorder recorder;
    ASSERT_TRUE(WaitFor(
                    [&] {
                        recorder.Client =
                            jack_client_open("kettrik-recorder", JackNoStartServer, nullptr);
                        return recorder.Client != nullptr || !jackd.Running();
                    },
                    std::chrono::seconds(20)) &&
                recorder.Client != nullptr)
        << "the JACK server did not start:\n"
        << ReadLog(dir.File("jackd.log"));
    const std::unique_ptr<jack_client_t, int (*)(jack_client_t*)> closeClient(recorder.Client,
                                                                              jack_client_close);
    ASSERT_EQ(jack_get_sample_rate(recorder.Client), static_cast<jack_nframes_t>(Rate));

    // jalv reads commands from standard input; a pipe kept open keeps it running.
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const std::string host = "kettrik-jalv";
    std::vector<std::string> env = {"LV2_PATH=" + std::string(LV2_DIR)};
#ifdef SANITIZER_PRELOAD
    // The plug-in is built with the sanitizers; the host program is not.
    env.push_back("LD_PRELOAD=" + std::string(SANITIZER_PRELOAD));
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
    Child jalv({JALV, "-x", "-n", host, "-l",
                std::string(LV2_DIR) + "/kettrik-orvalene.lv2/example-kit.ttl"},
               env, dir.File("jalv.log"), input[0]);
    close(input[0]);
    const std::unique_ptr<int, void (*)(int*)> closeInput(&input[1], [](int* fd) { close(*fd); });
    ASSERT_TRUE(jalv.Started());
    ASSERT_TRUE(WaitFor(
                    [&] {
                        return !jalv.Running() ||
                               (jack_port_by_name(recorder.Client, (host + ":out_l").c_str()) !=
                                    nullptr &&
                                jack_port_by_name(recorder.Client, (host + ":events_in").c_str()) !=
                                    nullptr);
                    },
                    std::chrono::seconds(30)) &&
                jalv.Running())
        << "jalv did not come up:\n"
        << ReadLog(dir.File("jalv.log"));

    recorder.MidiOut = jack_port_register(recorder.Client, "midi_out", JACK_DEFAULT_MIDI_TYPE,
                                          JackPortIsOutput, 0);
    recorder.AudioIn =
        jack_port_register(recorder.Client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ASSERT_TRUE(recorder.MidiOut != nullptr && recorder.AudioIn != nullptr);
    jack_set_process_callback(recorder.Client, Recorder::Process, &recorder);
    jack_set_xrun_callback(recorder.Client, Recorder::CountXrun, &recorder);
    ASSERT_EQ(jack_activate(recorder.Client), 0);
    ASSERT_EQ(jack_connect(recorder.Client, jack_port_name(recorder.MidiOut),
                           (host + ":events_in").c_str()),
              0);
    ASSERT_EQ(
        jack_connect(recorder.Client, (host + ":out_l").c_str(), jack_port_name(recorder.AudioIn)),
        0);

    // The kick as the core renders it at the server's rate.
    auto sound = std::make_unique<Sound>();
    LoadSound(std::string(EXAMPLES_DIR) + "/kick.ktu", *sound);
    NoiseGenerator noise;
    sound->SampleFrequency = Rate;
    const std::vector<float> kick = RenderToBuffer(*sound, noise, Rate * 30);
    ASSERT_FALSE(kick.empty());
    const auto audible = [](float v) { return v != 0.0f; };
    const auto kickStart = std::find_if(kick.begin(), kick.end(), audible) - kick.begin();
    const auto kickEnd = kick.rend() - std::find_if(kick.rbegin(), kick.rend(), audible);
    float kickPeak = 0.0f;
    for (const float v : kick) {
        kickPeak = std::max(kickPeak, std::fabs(v));
    }

    // The preset's sounds load on jalv's worker; a note before they are there is silent, so
    // the note is sent again until the kick is heard, with a fresh recording each time.
    std::vector<float> heard;
    const bool played = WaitFor(
        [&] {
            recorder.Recording = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            recorder.Recorded = 0;
            const int xrunsBefore = recorder.Xruns;
            recorder.SendNote = true;
            if (!WaitFor([&] { return recorder.Recorded >= kick.size() + Rate / 2; },
                         std::chrono::seconds(10))) {
                return false;
            }
            recorder.Recording = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (recorder.Xruns != xrunsBefore) {
                return false;
            }
            heard.assign(recorder.Samples.begin(),
                         recorder.Samples.begin() + static_cast<std::ptrdiff_t>(recorder.Recorded));
            return std::any_of(heard.begin(), heard.end(), audible);
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(played) << "nothing came out of jalv:\n" << ReadLog(dir.File("jalv.log"));

    const auto start = std::find_if(heard.begin(), heard.end(), audible) - heard.begin();
    const auto end = heard.rend() - std::find_if(heard.rbegin(), heard.rend(), audible);
    float peak = 0.0f;
    for (const float v : heard) {
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_EQ(end - start, kickEnd - kickStart) << "the kick's length in samples";
    EXPECT_EQ(peak, kickPeak);
    // The note came at the start of a JACK cycle: the kick starts on a cycle's boundary.
    EXPECT_EQ((start - kickStart) % 256, 0);
    for (std::ptrdiff_t i = 0; i < kickEnd - kickStart && start + i < std::ssize(heard); ++i) {
        ASSERT_EQ(heard[static_cast<std::size_t>(start + i)],
                  kick[static_cast<std::size_t>(kickStart + i)])
            << "sample " << i << " of the kick";
    }
}

} // namespace
} // namespace kettrik
