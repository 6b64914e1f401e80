/*
 * Wraps one JACK client around a LiveVoices mixer. Open makes the client without starting a
 * server, registers the output and the MIDI input, creates the voices, and installs Process and
 * ShutDown before activating. Process runs on JACK's thread and hands each cycle and its MIDI
 * events to the voices, while Publish, Trigger and Hits forward the user interface's calls to
 * them. ShutDown only raises lost_, after which the caller must Close and Open again.
 */
#include "platform/jack_audio.h"

#include <array>
#include <cstdlib>
#include <utility>

#include <jack/jack.h>
#include <jack/midiport.h>

#include "platform/live_voices.h"

namespace kettrik {

namespace {

// MIDI events taken in one cycle; the rest of a flood is ignored, so a cycle's cost stays bounded.
constexpr std::size_t MaxEventsPerCycle = 256;

// libjack prints every failed attempt to reach a server; without one the program simply plays
// through ALSA, so that is not worth a line on the console each time it looks again.
void Quiet(const char* /*message*/) {}

} // namespace

// The silencers are set before any client exists, and the name goes through SetClientName so that
// the stored options obey JACK's length limit.
JackAudio::JackAudio(JackClientOptions options) : options_(std::move(options)) {
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
    SetClientName(options_.ClientName);
}

void JackAudio::SetClientName(const std::string& name) {
    options_.ClientName = name.empty() ? std::string("kettrik-orvalene") : name;
    // JACK refuses longer names.
    const auto limit = static_cast<std::size_t>(jack_client_name_size() - 1);
    if (options_.ClientName.size() > limit) {
        options_.ClientName.resize(limit);
    }
}

JackAudio::~JackAudio() {
    Close();
}

bool JackAudio::Open(std::string& reason) {
    // Ends any earlier client, so reopening after ServerLost reuses this object.
    Close();
    jack_status_t status{};
    // With JackNoStartServer the call fails at once when no server runs, and the status bits tell
    // that case apart from a refusal.
    client_ = jack_client_open(options_.ClientName.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr) {
        reason = (status & JackServerFailed) != 0 ? "no JACK server is running"
                                                  : "the JACK server refused the client";
        return false;
    }
    // The voices exist before the callback is installed, so Process always finds them.
    voices_ = std::make_unique<LiveVoices>();
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    midiIn_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (out_ == nullptr || midiIn_ == nullptr) {
        reason = "the JACK server refused the ports";
        Close();
        return false;
    }
    // Captureless lambdas become the C function pointers JACK takes, and this is passed along as
    // their argument.
    jack_set_process_callback(
        client_, [](jack_nframes_t frames, void* self) { return Process(frames, self); }, this);
    jack_on_info_shutdown(
        client_,
        [](jack_status_t code, const char* why, void* self) {
            ShutDown(static_cast<int>(code), why, self);
        },
        this);
    // Cleared before activation, since from then on ShutDown may set it from JACK's thread.
    lost_ = false;
    if (jack_activate(client_) != 0) {
        reason = "the JACK server did not start the client";
        Close();
        return false;
    }
    if (options_.Autoconnect) {
        Autoconnect();
    }
    return true;
}

void JackAudio::Autoconnect() {
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsPhysical | JackPortIsInput);
    if (ports == nullptr) {
        return;
    }
    // The mono output goes to the first two playback ports, left and right.
    for (int i = 0; i < 2 && ports[i] != nullptr; ++i) {
        (void)jack_connect(client_, jack_port_name(out_), ports[i]);
    }
    // The list comes from JACK and goes back through jack_free. Connection failures are ignored,
    // which leaves the port unconnected while Open still succeeds.
    jack_free(static_cast<void*>(ports));
}

void JackAudio::Close() {
    if (client_ != nullptr) {
        // Closing also stops the process thread, so the voices may go after it.
        jack_client_close(client_);
        client_ = nullptr;
    }
    out_ = nullptr;
    midiIn_ = nullptr;
    voices_.reset();
    lost_ = false;
}

bool JackAudio::Connected() const {
    return client_ != nullptr && !lost_.load();
}

std::int32_t JackAudio::SampleRate() const {
    if (!Connected()) {
        return 0;
    }
    const jack_nframes_t rate = jack_get_sample_rate(client_);
    // A rate above 768000 is reported as 0, the same as not connected.
    return rate > 768000 ? 0 : static_cast<std::int32_t>(rate);
}

std::string JackAudio::ClientName() const {
    if (client_ == nullptr) {
        return {};
    }
    const char* name = jack_get_client_name(client_);
    return name == nullptr ? std::string() : std::string(name);
}

void JackAudio::Publish(std::vector<float> samples) {
    if (voices_ == nullptr) {
        return;
    }
    auto sound = std::make_unique<LiveSound>();
    sound->Samples = std::move(samples);
    voices_->Publish(std::move(sound));
}

void JackAudio::Trigger() {
    if (voices_ != nullptr) {
        voices_->Trigger();
    }
}

std::uint32_t JackAudio::Hits() const {
    return voices_ == nullptr ? 0 : voices_->Hits();
}

// Runs on JACK's thread each cycle. It copies at most 256 event descriptors into a stack array,
// skipping any that cannot be read, then lets the voices overwrite the output buffer. The
// descriptors point into JACK's MIDI buffer and are used only within this call.
int JackAudio::Process(std::uint32_t frames, void* self) {
    auto* audio = static_cast<JackAudio*>(self);
    auto* out = static_cast<float*>(jack_port_get_buffer(audio->out_, frames));
    void* midi = jack_port_get_buffer(audio->midiIn_, frames);
    std::array<LiveEvent, MaxEventsPerCycle> events;
    const std::uint32_t available = midi == nullptr ? 0 : jack_midi_get_event_count(midi);
    std::size_t count = 0;
    for (std::uint32_t i = 0; i < available && count < events.size(); ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, midi, i) == 0) {
            events[count++] = LiveEvent{event.time, event.buffer, event.size};
        }
    }
    audio->voices_->Process(out, frames, std::span<const LiveEvent>(events.data(), count));
    return 0;
}

// Only sets the atomic flag; the user interface thread notices it through ServerLost or Connected
// and does the cleanup.
void JackAudio::ShutDown(int /*code*/, const char* /*reason*/, void* self) {
    static_cast<JackAudio*>(self)->lost_ = true;
}

} // namespace kettrik
