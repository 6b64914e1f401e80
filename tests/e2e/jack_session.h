// What the live-playing tests share: child processes (a JACK server, the program), waiting
// with a pause a test may replace (a widget test keeps its event loop running), and the
// test's two JACK clients, a MIDI sender and an audio recorder, kept apart so the program
// lies between them in the server's graph and all three run in the same cycle.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

#include <jack/jack.h>
#include <jack/midiport.h>

namespace kettrik::test {

constexpr std::int32_t Rate = 48000;
constexpr std::uint32_t Period = 256;
// The frame within its cycle at which the test's note comes: not a cycle's start, so a hit
// that began at the cycle instead of the event would show.
constexpr std::uint32_t NoteFrame = 100;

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

// A dummy JACK server of the test's own (server name `name`, at Rate and Period), and the
// test's clients once it answers. Null when the server did not come up within 20 s; its log
// then says why.
inline std::unique_ptr<Child> StartDummyServer(const std::string& jackd, const std::string& name,
                                               const std::string& log,
                                               std::unique_ptr<Clients>& clients) {
    auto server = std::make_unique<Child>(
        std::vector<std::string>{jackd, "--no-realtime", "-n", name, "-d", "dummy", "-r",
                                 std::to_string(Rate), "-p", std::to_string(Period)},
        std::vector<std::string>{}, log);
    const bool up = WaitFor(
                        [&] {
                            std::string why;
                            clients = std::make_unique<Clients>();
                            return clients->Open(why) || !server->Running();
                        },
                        std::chrono::seconds(20)) &&
                    server->Running();
    return up ? std::move(server) : nullptr;
}

// The test's sender into the program's `midi_in`, the program's `out` into the recorder.
inline bool PatchProgram(const Clients& clients, const std::string& program) {
    const std::string out = program + ":out";
    const std::string in = program + ":midi_in";
    return jack_connect(clients.Sender, jack_port_name(clients.MidiOut), in.c_str()) == 0 &&
           jack_connect(clients.Recorder, out.c_str(), jack_port_name(clients.AudioIn)) == 0;
}

} // namespace kettrik::test
