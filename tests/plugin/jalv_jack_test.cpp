// The instrument in a standalone host, as a user runs it: jalv with the "Example kit" preset
// on a JACK server of the test's own (the dummy driver, so no sound card is needed), a note
// sent through JACK MIDI by this test's client, and the host's output recorded by it.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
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

#include "child_process.h"
#include "core/test_support.h"
#include "engine/render_buffer.h"
#include "model/sound_file.h"
#include "plugin/pad_sound.h"

namespace kettrik {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t Rate = 48000;

using test::Child;
using test::ReadLog;
using test::WaitFor;

// The test's JACK client: a MIDI output that plays a few notes when asked, and an audio input
// recorded into a buffer made before the server starts calling.
struct Recorder {
    jack_client_t* Client = nullptr;
    jack_port_t* MidiOut = nullptr;
    jack_port_t* AudioIn = nullptr;
    std::vector<float> Samples = std::vector<float>(static_cast<std::size_t>(Rate) * 4, 0.0f);
    // The notes sent, each at a frame counted from the first: set before SendNotes.
    std::vector<std::pair<std::size_t, std::uint8_t>> Notes = {{0, 36}};
    std::atomic<std::size_t> Recorded{0};
    std::atomic<bool> Recording{false};
    std::atomic<bool> SendNotes{false};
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
        if (self->SendNotes.exchange(false)) {
            self->Recorded = 0;
            self->Recording = true;
        }
        if (self->Recording) {
            const std::size_t at = self->Recorded;
            for (const auto& [frame, note] : self->Notes) {
                if (frame >= at && frame < at + frames) {
                    const jack_midi_data_t message[3] = {0x90, note, 127};
                    jack_midi_event_write(midi, static_cast<jack_nframes_t>(frame - at), message,
                                          sizeof message);
                }
            }
            const auto* in = static_cast<const float*>(jack_port_get_buffer(self->AudioIn, frames));
            const std::size_t n = std::min<std::size_t>(frames, self->Samples.size() - at);
            std::copy_n(in, n, self->Samples.begin() + static_cast<std::ptrdiff_t>(at));
            self->Recorded = at + n;
        }
        return 0;
    }
};

// A sound file rendered by the core at the server's rate.
std::vector<float> CoreRender(const std::string& path) {
    auto sound = std::make_unique<Sound>();
    LoadSound(path, *sound);
    NoiseGenerator noise;
    sound->SampleFrequency = Rate;
    return RenderToBuffer(*sound, noise, Rate * 30);
}

bool Audible(float v) {
    return v != 0.0f;
}

// A JACK server with the dummy driver, jalv on it with the kit and a state or preset, and the
// test's client connected to the kit's events_in and out_l.
class KitInJalv : public ::testing::Test {
protected:
    void Start(const std::string& load) {
        // A server of each test's own: the last one may still be going away.
        static int started = 0;
        server_ = "kettrik-test-" + std::to_string(getpid()) + "-" + std::to_string(++started);
        setenv("JACK_DEFAULT_SERVER", server_.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        jackd_ = std::make_unique<Child>(
            std::vector<std::string>{JACKD, "--no-realtime", "-d", "dummy", "-r",
                                     std::to_string(Rate), "-p", "256"},
            std::vector<std::string>{}, dir_.File("jackd.log"));
        ASSERT_TRUE(jackd_->Started());
        ASSERT_TRUE(WaitFor(
                        [&] {
                            recorder_.Client =
                                jack_client_open("kettrik-recorder", JackNoStartServer, nullptr);
                            return recorder_.Client != nullptr || !jackd_->Running();
                        },
                        std::chrono::seconds(20)) &&
                    recorder_.Client != nullptr)
            << "the JACK server did not start:\n"
            << ReadLog(dir_.File("jackd.log"));
        ASSERT_EQ(jack_get_sample_rate(recorder_.Client), static_cast<jack_nframes_t>(Rate));

        // jalv reads commands from standard input; a pipe kept open keeps it running.
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        std::vector<std::string> env = {"LV2_PATH=" + std::string(LV2_DIR)};
#ifdef SANITIZER_PRELOAD
        // The plug-in is built with the sanitizers; the host program is not.
        env.push_back("LD_PRELOAD=" + std::string(SANITIZER_PRELOAD));
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
        jalv_ =
            std::make_unique<Child>(std::vector<std::string>{JALV, "-x", "-n", host_, "-l", load},
                                    env, dir_.File("jalv.log"), input[0]);
        close(input[0]);
        input_ = input[1];
        ASSERT_TRUE(jalv_->Started());
        ASSERT_TRUE(WaitFor(
                        [&] {
                            return !jalv_->Running() ||
                                   (jack_port_by_name(recorder_.Client,
                                                      (host_ + ":out_l").c_str()) != nullptr &&
                                    jack_port_by_name(recorder_.Client,
                                                      (host_ + ":events_in").c_str()) != nullptr);
                        },
                        std::chrono::seconds(30)) &&
                    jalv_->Running())
            << "jalv did not come up:\n"
            << ReadLog(dir_.File("jalv.log"));

        recorder_.MidiOut = jack_port_register(recorder_.Client, "midi_out", JACK_DEFAULT_MIDI_TYPE,
                                               JackPortIsOutput, 0);
        recorder_.AudioIn =
            jack_port_register(recorder_.Client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        ASSERT_TRUE(recorder_.MidiOut != nullptr && recorder_.AudioIn != nullptr);
        jack_set_process_callback(recorder_.Client, Recorder::Process, &recorder_);
        jack_set_xrun_callback(recorder_.Client, Recorder::CountXrun, &recorder_);
        ASSERT_EQ(jack_activate(recorder_.Client), 0);
        // jalv registers its ports before it activates its client, and connections to a
        // client not yet active are refused: tried until they hold.
        const auto connect = [&](const std::string& from, const std::string& to) {
            const int status = jack_connect(recorder_.Client, from.c_str(), to.c_str());
            return status == 0 || status == EEXIST;
        };
        ASSERT_TRUE(WaitFor(
            [&] {
                return connect(jack_port_name(recorder_.MidiOut), host_ + ":events_in") &&
                       connect(host_ + ":out_l", jack_port_name(recorder_.AudioIn));
            },
            std::chrono::seconds(30)))
            << "jalv's ports cannot be connected:\n"
            << ReadLog(dir_.File("jalv.log"));
    }

    void TearDown() override {
        if (recorder_.Client != nullptr) {
            jack_client_close(recorder_.Client);
        }
        if (input_ >= 0) {
            close(input_);
        }
        jalv_.reset();
        jackd_.reset();
    }

    // Sends the notes and records frames of the kit's output; again, with a fresh recording,
    // until done says the recording is what was waited for (the kit's sounds load on jalv's
    // worker, and a note before they are there is silent) or a minute has passed.
    std::vector<float> Record(std::vector<std::pair<std::size_t, std::uint8_t>> notes,
                              std::size_t frames,
                              const std::function<bool(const std::vector<float>&)>& done) {
        std::vector<float> heard;
        int takes = 0;
        WaitFor(
            [&] {
                ++takes;
                recorder_.Recording = false;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                recorder_.Notes = notes;
                const int xrunsBefore = recorder_.Xruns;
                recorder_.SendNotes = true;
                if (!WaitFor([&] { return recorder_.Recorded >= frames; },
                             std::chrono::seconds(10))) {
                    return false;
                }
                recorder_.Recording = false;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (recorder_.Xruns != xrunsBefore) {
                    return false;
                }
                heard.assign(recorder_.Samples.begin(),
                             recorder_.Samples.begin() +
                                 static_cast<std::ptrdiff_t>(recorder_.Recorded));
                return done(heard);
            },
            std::chrono::seconds(60));
        std::cout << takes << " take(s)\n";
        return heard;
    }

    // What is wrong with heard, taken as expected from the first audible sample of each
    // (within tolerance); empty when nothing is. A take with a cycle the server dropped
    // fails here, and Record takes it again.
    static std::string Mismatch(const std::vector<float>& heard, const std::vector<float>& expected,
                                float tolerance) {
        const auto start = std::find_if(heard.begin(), heard.end(), Audible) - heard.begin();
        const auto from =
            std::find_if(expected.begin(), expected.end(), Audible) - expected.begin();
        if (start == std::ssize(heard)) {
            return "nothing was heard";
        }
        // The notes came at the start of a JACK cycle: the sound starts on a cycle's boundary.
        if ((start - from) % 256 != 0) {
            return "the sound starts within a cycle";
        }
        for (std::ptrdiff_t i = 0; from + i < std::ssize(heard) - start; ++i) {
            const float got = heard[static_cast<std::size_t>(start + i)];
            const float want = from + i < std::ssize(expected)
                                   ? expected[static_cast<std::size_t>(from + i)]
                                   : 0.0f;
            if (!(std::fabs(got - want) <= tolerance)) {
                return "sample " + std::to_string(i) + " is " + std::to_string(got) +
                       ", expected " + std::to_string(want);
            }
        }
        return {};
    }

    // Records the notes until the take holds expected, and says what was wrong if none did.
    void ExpectHeard(std::vector<std::pair<std::size_t, std::uint8_t>> notes,
                     const std::vector<float>& expected, float tolerance, const std::string& what) {
        const std::vector<float> heard =
            Record(std::move(notes), expected.size() + Rate / 2, [&](const std::vector<float>& h) {
                return Mismatch(h, expected, tolerance).empty();
            });
        EXPECT_EQ(Mismatch(heard, expected, tolerance), "") << what << "; jalv's log:\n"
                                                            << ReadLog(dir_.File("jalv.log"));
    }

    test::TempDir dir_;
    std::string server_;
    const std::string host_ = "kettrik-jalv";
    std::unique_ptr<Child> jackd_;
    std::unique_ptr<Child> jalv_;
    int input_ = -1;
    Recorder recorder_;
};

TEST_F(KitInJalv, playsTheExampleKitsKickOnNote36ThroughJack) {
    ASSERT_NO_FATAL_FAILURE(Start(std::string(LV2_DIR) + "/kettrik-orvalene.lv2/example-kit.ttl"));
    const std::vector<float> kick = CoreRender(std::string(EXAMPLES_DIR) + "/kick.ktu");
    ASSERT_FALSE(kick.empty());
    // Every sample as the core renders it, and silence after the kick.
    ExpectHeard({{0, 36}}, kick, 0.0f, "the kick on note 36");
}

TEST_F(KitInJalv, theClosedHatChokesTheOpenOneAndAPadFollowsItsFile) {
    namespace fs = std::filesystem;
    // A kit of its own: the hats in choke group 1 and a pad whose file the test edits.
    const std::string closed = dir_.File("hat_closed.ktu");
    const std::string open = dir_.File("hat_open.ktu");
    const std::string pad = dir_.File("pad.ktu");
    fs::copy_file(std::string(EXAMPLES_DIR) + "/hat_closed.ktu", closed);
    fs::copy_file(std::string(EXAMPLES_DIR) + "/hat_open.ktu", open);
    fs::copy_file(std::string(EXAMPLES_DIR) + "/kick.ktu", pad);
    const std::string kit = "http://www.kettrik.example/plugins/kit";
    {
        std::ofstream state(dir_.File("kit.ttl"));
        state << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                 "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                 "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                 "<> a pset:Preset ;\n"
                 "    lv2:appliesTo <"
              << kit
              << "> ;\n"
                 "    lv2:port [ lv2:symbol \"pad7_choke\" ; pset:value 1.0 ] ,\n"
                 "        [ lv2:symbol \"pad11_choke\" ; pset:value 1.0 ] ;\n"
                 "    state:state [\n"
                 "        <"
              << kit << "#pad1> <file://" << pad << "> ;\n        <" << kit << "#pad7> <file://"
              << closed << "> ;\n        <" << kit << "#pad11> <file://" << open << ">\n    ] .\n";
    }
    ASSERT_NO_FATAL_FAILURE(Start(dir_.File("kit.ttl")));

    // 46, then 42 while the open hat rings: the open hat fades out over 5 ms.
    const std::vector<float> openRef = CoreRender(open);
    const std::vector<float> closedRef = CoreRender(closed);
    constexpr std::size_t at = 2000;
    constexpr std::size_t fade = 240;
    ASSERT_GT(openRef.size(), at + fade);
    std::vector<float> choked(std::max(openRef.size(), at + closedRef.size()), 0.0f);
    for (std::size_t i = 0; i < choked.size(); ++i) {
        const float openPart =
            i < at ? openRef[i]
                   : (i < at + fade ? openRef[i] * static_cast<float>(fade - (i - at)) /
                                          static_cast<float>(fade + 1)
                                    : 0.0f);
        const float closedPart = i >= at && i - at < closedRef.size() ? closedRef[i - at] : 0.0f;
        choked[i] = openPart + closedPart;
    }
    ExpectHeard({{0, 46}, {at, 42}}, choked, 1e-5f, "46, then 42");

    // The pad's file saved again as another sound: heard at a hit a second later.
    const std::vector<float> kick = CoreRender(pad);
    ExpectHeard({{0, 36}}, kick, 1e-5f, "the pad before its file changed");

    // Saved as editors save, in one step (a new file renamed over the old), so that jalv's
    // worker sees one change, not a half-written file and then the rest.
    fs::copy_file(std::string(EXAMPLES_DIR) + "/snare.ktu", dir_.File("saving.ktu"));
    fs::rename(dir_.File("saving.ktu"), pad);
    const std::vector<float> snare = CoreRender(pad);
    ExpectHeard({{0, 36}}, snare, 1e-5f, "the pad after its file changed");
}

} // namespace
} // namespace kettrik
