// One instance of the drum instrument as a host runs it. The audio thread calls Run and
// WorkResponse; the host's worker thread calls Work; Save may run beside them. Pad renders are
// made and freed by Work only, so Run never allocates, locks, opens files or logs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "plugin/kit_uris.h"
#include "plugin/midnam.h"
#include "plugin/pad_sound.h"
#include "plugin/voice_pool.h"

namespace kettrik::kit {

// Longest path a pad accepts: it travels to the worker inside the host's message queue, and
// hosts size that queue in a few kilobytes. A longer one is refused with a message.
inline constexpr std::size_t MaxPathBytes = 2048;
// Room for the host's event input as it is read: copied there so that every event is aligned
// and the zeros after it end a truncated one; events beyond it are not read.
inline constexpr std::size_t EventScratchBytes = 65536;
// Room for the replies of one block, written aligned and copied to the host's notify buffer
// (no more than the host's buffer holds); replies that do not fit go out in the next block.
inline constexpr std::size_t NotifyScratchBytes = 16384;

class KitInstance {
public:
    // Null when the host lacks a required feature or runs at a rate the engine cannot use.
    static KitInstance* Create(double rate, const LV2_Feature* const* features);
    ~KitInstance();
    KitInstance(const KitInstance&) = delete;
    KitInstance& operator=(const KitInstance&) = delete;

    void Connect(std::uint32_t port, void* data);
    void Activate();
    void Run(std::uint32_t frames);
    // Cancels the renders under way, so a host that stops its worker next waits for none.
    void Deactivate();

    LV2_Worker_Status Work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                           std::uint32_t size, const void* data);
    LV2_Worker_Status WorkResponse(std::uint32_t size, const void* data);

    LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                          const LV2_Feature* const* features);
    LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);

    // The note names (a MIDINameDocument) and the model name unique to this instance; any
    // thread but the audio thread.
    std::string NoteNames();
    std::string Model() const;

private:
    KitInstance(std::int32_t rate, LV2_URID_Map* map, LV2_Worker_Schedule* schedule,
                LV2_Log_Log* log, const LV2_Midnam* midnam);

    // Reads each pad's level, pan and choke group for this block.
    void ReadPadControls();
    void HandleEvent(const LV2_Atom& atom, float velocitySensitivity, int baseNote);
    void HandleMidi(const std::uint8_t* data, std::uint32_t size, float velocitySensitivity,
                    int baseNote);
    void HandlePatchSet(const LV2_Atom_Object& object);
    void HandlePatchGet(const LV2_Atom_Object& object);
    // Asks the worker to load path onto pad, superseding any load of that pad still under
    // way; false when the path is too long or the host's queue refused it.
    bool RequestLoad(int pad, const char* path, std::size_t length);
    // Looks at every pad's files on the worker and loads again those that changed.
    LV2_Worker_Status WorkCheck(LV2_Worker_Respond_Function respond,
                                LV2_Worker_Respond_Handle handle);
    // Every half second of audio, a look at the pads' files on the worker.
    void ScheduleCheck(std::uint32_t frames);
    // Loads a pad on the worker: the render, the response, the log.
    LV2_Worker_Status WorkLoad(LV2_Worker_Respond_Function respond,
                               LV2_Worker_Respond_Handle handle, std::int32_t pad,
                               std::uint32_t generation, const std::string& path);
    // Puts a finished render on its pad; the one it replaces fades out and then goes to the
    // worker to be freed.
    void Install(int pad, PadSound* sound);
    void PutAside(PadSound* sound);
    void ScheduleFrees();
    void ScheduleRestoredPads();
    void SendNotifications();
    // Adds a patch:Set of property to value (a path or a string) to the notify sequence, when
    // there is room for all of it.
    bool ForgeSet(LV2_URID property, LV2_URID type, const char* value, std::uint32_t length);

    std::int32_t rate_;
    LV2_URID_Map* map_;
    LV2_Worker_Schedule* schedule_;
    LV2_Log_Logger logger_{};
    const LV2_Midnam* midnam_; // null when the host does not read note names
    // The base note the names were last given for; read by NoteNames.
    std::atomic<int> baseNoteNamed_{36};
    Urids urids_{};
    LV2_Atom_Forge forge_{};

    const LV2_Atom_Sequence* events_ = nullptr;
    LV2_Atom_Sequence* notify_ = nullptr;
    float* outLeft_ = nullptr;
    float* outRight_ = nullptr;
    std::array<float*, PadCount> padOuts_{};
    struct PadControls {
        const float* Level = nullptr;
        const float* Pan = nullptr;
        const float* Choke = nullptr;
        // The values the mix gains were last worked out from.
        float LevelSeen = 0.0f;
        float PanSeen = 0.0f;
    };
    std::array<PadControls, PadCount> padControls_{};
    std::array<int, PadCount> chokeGroups_{};
    std::uint32_t chokeFadeSamples_ = 1;
    const float* gain_ = nullptr;
    const float* velocitySensitivity_ = nullptr;
    const float* baseNote_ = nullptr;

    // Audio-thread side.
    std::array<PadSound*, PadCount> pads_{};
    PadSound* garbage_ = nullptr; // replaced renders, chained, waiting to go to the worker
    std::array<bool, PadCount> notifyPad_{};
    std::array<bool, PadCount> pathTooLong_{};
    // Written by Restore and Activate, which never run beside Run; read by Run.
    std::array<std::string, PadCount> restored_;
    std::array<bool, PadCount> restorePending_{};
    VoicePool voices_;
    MixBuses buses_;
    alignas(8) std::array<std::uint8_t, EventScratchBytes> eventScratch_{};
    alignas(8) std::array<std::uint8_t, NotifyScratchBytes> notifyScratch_{};

    // Between the audio thread and the worker: the newest request for each pad, and the flag
    // that stops a render it has made stale.
    std::array<std::atomic<std::uint32_t>, PadCount> latest_{};
    std::array<std::atomic<bool>, PadCount> cancel_{};
    std::atomic<bool> deactivated_{false};
    std::atomic<bool> checkPending_{false}; // a look at the files is queued or under way
    std::uint32_t sinceCheck_ = 0;          // audio frames since the last one was queued

    // Worker side only: what each pad's sound was made of when it was last loaded.
    struct PadWatch {
        std::string Path;
        std::uint32_t Generation = 0;
        std::vector<FileStamp> Files;
    };
    std::array<PadWatch, PadCount> watch_;

    // Worker and Save side: the path each pad was last asked to play, and the pads whose
    // load a deactivation cancelled (loaded again when the host activates the kit).
    std::mutex pathsMutex_;
    std::array<std::string, PadCount> requested_;
    std::array<std::string, PadCount> named_; // the file each pad's note is named after
    std::array<bool, PadCount> unloaded_{};
};

} // namespace kettrik::kit
