// What the live-playing tests share: child processes (a JACK server, the program), waiting
// with a pause a test may replace (a widget test keeps its event loop running), and the
// test's two JACK clients, a MIDI sender and an audio recorder, kept apart so the program
// lies between them in the server's graph and all three run in the same cycle.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jack/jack.h>
#include <jack/midiport.h>

extern char** environ;

namespace kettrik::test {

inline void SleepAWhile() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
// What waiting does between looks; a widget test sets one that runs its event loop.
inline void (*Pause)() = SleepAWhile;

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

inline std::string ReadLog(const std::string& path) {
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
        Pause();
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
        for (int i = 0; i < 2; ++i) {
            Pause();
        }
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
        for (int i = 0; i < 2; ++i) {
            Pause();
        }
        if (!done || Xruns != xruns) {
            return {};
        }
        const std::size_t from = SentAt - RecordStart;
        return {Samples.begin() + static_cast<std::ptrdiff_t>(from),
                Samples.begin() + static_cast<std::ptrdiff_t>(Recorded.load())};
    }
};

inline Scheduled Note(std::uint32_t cycle, jack_midi_data_t velocity) {
    return {cycle, NoteFrame, {0x99, 36, velocity}};
}

// The snare's hit from the note's frame on, times gain, and silence after it: empty when it
// holds, else where it does not.
inline std::string HitMismatch(const std::vector<float>& heard, const std::vector<float>& sound,
                               float gain) {
    if (heard.size() < sound.size() + Period) {
        return "the recording is too short";
    }
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const float expected = i < sound.size() ? sound[i] * gain : 0.0f;
        if (heard[i] != expected) {
            return "sample " + std::to_string(i) + " is " + std::to_string(heard[i]) +
                   " instead of " + std::to_string(expected);
        }
    }
    return {};
}

// The JACK server of a test: its own name, the dummy driver, the test's clients once it is up.
inline std::string ServerName() {
    return "kettrik-live-" + std::to_string(getpid());
}

} // namespace kettrik::test
