// A small LV2 host on lilv, the library the Linux LV2 hosts are built on: it finds the
// instrument through LV2_PATH, runs it block by block with a worker that the test drives
// between blocks (as a host does when it runs the worker right after the audio cycle), and
// saves and restores state through lilv's state API.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

namespace kettrik::test {

class Lv2Host {
public:
    static constexpr std::uint32_t BlockFrames = 256;

    explicit Lv2Host(double rate);
    ~Lv2Host();
    Lv2Host(const Lv2Host&) = delete;
    Lv2Host& operator=(const Lv2Host&) = delete;

    bool Ready() const { return instance_ != nullptr; }

    // The control inputs, read by the next block.
    float Gain = 0.0f;
    float VelocitySensitivity = 1.0f;
    float BaseNote = 36.0f;
    // Each pad's level (dB), pan and choke group, from pad 1.
    std::array<float, 16> Level{};
    std::array<float, 16> Pan{};
    std::array<float, 16> Choke{};
    // Bytes by which the event buffers the plug-in sees miss 8-byte alignment, as some hosts
    // (jalv 1.6) hand them over.
    std::size_t EventBufferShift = 0;
    // Called with true as the plug-in's run() starts and false as it returns; a call back into
    // this host from run() (the worker queue) is bracketed by false and true.
    void (*InRun)(bool) = nullptr;

    // Events for the next block, at a frame within it.
    void SetPad(int pad, const std::string& path, std::uint32_t frame = 0);
    void GetPads(std::uint32_t frame = 0);
    void Midi(std::uint32_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Any event, its body given byte by byte.
    void AddEvent(std::uint32_t frame, LV2_URID type, const void* body, std::uint32_t size);
    LV2_URID Urid(const std::string& uri);

    using MidiAt = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;
    // Every audio output of a stretch of blocks.
    struct Outputs {
        std::vector<float> Left, Right;
        std::array<std::vector<float>, 16> Pads; // the direct outputs
    };

    // One block with the pending events, then the worker's jobs and their responses. Gives
    // the main mix's left side; the rest is in LastBlock.
    std::vector<float> RunBlock(std::uint32_t frames = BlockFrames);
    const Outputs& LastBlock() const { return block_; }
    // Blocks until at least frames samples are rendered; events are placed by absolute frame.
    Outputs RenderOutputs(std::uint32_t frames, MidiAt midiAt = {});
    // The main mix's left side alone.
    std::vector<float> Render(std::uint32_t frames, MidiAt midiAt = {});

    // The patch:Set replies seen on the notify output so far: pad (0-based) -> path.
    const std::unordered_map<int, std::string>& PadPaths() const { return padPaths_; }
    // The kit's messages to the user: its patch:Set replies of the message parameter, and
    // what it wrote to the host's log (log:log).
    const std::vector<std::string>& Messages() const { return messages_; }
    std::vector<std::string> LogLines();

    // Runs the worker's jobs on a thread of its own from now on, as jalv and Ardour do; their
    // responses reach the plug-in after the next block. Until then the worker runs right
    // after each block, on the caller's thread.
    void StartWorkerThread();
    // Waits until the worker thread has no job left (false when that takes over timeoutMs).
    bool WaitForWorker(int timeoutMs);
    void Deactivate();
    void Activate();

    // The plug-in's note names document (Ardour's midnam interface), and how often it said
    // they changed.
    std::string NoteNames();
    int NoteNameUpdates() const { return noteNameUpdates_; }

    // Saves the instance's state into dir (lilv_state_save), as a DAW session does.
    bool SaveState(const std::string& dir);
    // Restores a state saved by SaveState, or a preset by URI, then runs the worker.
    bool RestoreStateFile(const std::string& file);
    bool RestorePreset(const std::string& uri);
    LilvWorld* World() const { return world_; }
    // For timing run() alone: the ports stay connected to this host's buffers.
    LilvInstance* Instance() const { return instance_; }
    const LilvPlugin* Plugin() const { return plugin_; }

private:
    static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri);
    static const char* Unmap(LV2_URID_Unmap_Handle handle, LV2_URID urid);
    static LV2_Worker_Status Schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size,
                                      const void* data);
    static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle handle, std::uint32_t size,
                                     const void* data);
    static const void* GetPortValue(const char* symbol, void* user, std::uint32_t* size,
                                    std::uint32_t* type);
    // The control a port symbol names, or null.
    float* ControlBySymbol(const std::string& symbol);
    static void SetPortValue(const char* symbol, void* user, const void* value, std::uint32_t size,
                             std::uint32_t type);
    void RunWorker();
    void WorkerThread();
    static int Printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
    static int Vprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args);
    void ReadNotify();
    bool Restore(LilvState* state);

    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;

    std::vector<std::string> uris_;
    std::unordered_map<std::string, LV2_URID> urids_;
    LV2_URID_Map map_{this, Map};
    LV2_URID_Unmap unmap_{this, Unmap};
    LV2_Worker_Schedule schedule_{this, Schedule};
    LV2_Feature mapFeature_;
    LV2_Feature unmapFeature_;
    LV2_Log_Log log_{this, Printf, Vprintf};
    LV2_Feature scheduleFeature_;
    LV2_Feature logFeature_;
    struct MidnamUpdate {
        void* Handle;
        void (*Update)(void*);
    } midnam_{this, [](void* self) { ++static_cast<Lv2Host*>(self)->noteNameUpdates_; }};
    LV2_Feature midnamFeature_;
    int noteNameUpdates_ = 0;
    std::vector<const LV2_Feature*> features_;

    struct PendingEvent {
        std::uint32_t Frame;
        LV2_URID Type;
        std::vector<std::uint8_t> Body;
    };
    std::vector<PendingEvent> pending_;
    bool running_ = false;
    bool active_ = false;
    // Jobs, responses and the log are shared with the worker thread, when there is one.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_thread_;
    bool threaded_ = false;
    bool stopping_ = false;
    bool busy_ = false;
    std::deque<std::vector<std::uint8_t>> jobs_;
    std::vector<std::vector<std::uint8_t>> responses_;
    std::vector<std::string> log_lines_;
    std::vector<std::string> messages_;
    alignas(8) std::uint8_t input_[16384];
    alignas(8) std::uint8_t notify_[16384];
    alignas(8) std::uint8_t shiftedInput_[16384 + 8];
    alignas(8) std::uint8_t shiftedNotify_[16384 + 8];
    Outputs block_;
    // A port's index by its symbol, as the bundle declares it.
    std::uint32_t PortIndex(const char* symbol) const;
    std::unordered_map<int, std::string> padPaths_;
};

} // namespace kettrik::test
