// The program as a JACK client (PipeWire's JACK server included): a mono output "out" that
// plays the current sound live, and a MIDI input "midi_in" whose note-ons hit it. Nothing
// starts a server: without one, Open fails at once and the caller plays through ALSA.
//
// At open the output is connected to the system's playback ports unless told not to; the
// client never disconnects anything, so connections made by the user or a patchbay stay.
//
// Threading: Open, Close, Publish and the queries are called from one thread (the user
// interface). The process callback runs on JACK's thread and only mixes (LiveVoices).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t; // NOLINT: JACK's own names for its handles
typedef struct _jack_port jack_port_t;     // NOLINT

namespace kettrik {

class LiveVoices;

struct JackClientOptions {
    std::string ClientName = "kettrik-orvalene";
    bool Autoconnect = true;
};

class JackAudio {
public:
    explicit JackAudio(JackClientOptions options);
    ~JackAudio();
    JackAudio(const JackAudio&) = delete;
    JackAudio& operator=(const JackAudio&) = delete;

    // Opens the client on a running server, registers the ports, starts processing and
    // makes the start-up connections. False, with the reason, when no server answers.
    bool Open(std::string& reason);
    // Ends the client (also one whose server went away).
    void Close();
    // True while the client is open and its server has not gone away.
    bool Connected() const;
    // The client was open and its server went away (or shut the client out); Close it and
    // Open again later.
    bool ServerLost() const { return lost_.load(); }

    // The server's sample rate, 0 when not connected.
    std::int32_t SampleRate() const;
    // The name the server gave the client (it may add a suffix when the name is taken).
    std::string ClientName() const;
    const JackClientOptions& Options() const { return options_; }
    // The name the next Open asks for (a session manager's client id, say).
    void SetClientName(const std::string& name);

    // The sound the next hits play: a render at SampleRate().
    void Publish(std::vector<float> samples);
    // Plays the published sound once, from the start of the next cycle, at full gain.
    void Trigger();
    // Hits played so far by the current client.
    std::uint32_t Hits() const;

private:
    static int Process(std::uint32_t frames, void* self);
    static void ShutDown(int code, const char* reason, void* self);
    void Autoconnect();

    JackClientOptions options_;
    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_port_t* midiIn_ = nullptr;
    std::unique_ptr<LiveVoices> voices_;
    std::atomic<bool> lost_{false};
};

} // namespace kettrik
