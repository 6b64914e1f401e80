// One instance of the drum instrument as a host runs it. The audio thread calls Run and
// WorkResponse; the host's worker thread calls Work; Save may run beside them. Pad renders are
// made and freed by Work only, so Run never allocates, locks, opens files or logs.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "plugin/kit_uris.h"
#include "plugin/pad_sound.h"
#include "plugin/voice_pool.h"

namespace kettrik::kit {

// Longest path a pad accepts: it travels to the worker inside the host's message queue.
inline constexpr std::size_t MaxPathBytes = 2048;
// Largest patch message read: a path of that length and room for the rest.
inline constexpr std::size_t MaxObjectBytes = MaxPathBytes + 256;

class KitInstance {
public:
    // Null when the host lacks a required feature or runs at a rate the engine cannot use.
    static KitInstance* Create(double rate, const LV2_Feature* const* features);
    ~KitInstance();
    KitInstance(const KitInstance&) = delete;
    KitInstance& operator=(const KitInstance&) = delete;

    void Connect(std::uint32_t port, void* data);
    void Run(std::uint32_t frames);

    LV2_Worker_Status Work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                           std::uint32_t size, const void* data);
    LV2_Worker_Status WorkResponse(std::uint32_t size, const void* data);

    LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                          const LV2_Feature* const* features);
    LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);

private:
    KitInstance(std::int32_t rate, LV2_URID_Map* map, LV2_Worker_Schedule* schedule);

    void HandleEvent(const LV2_Atom& atom, const std::uint8_t* body, float velocitySensitivity,
                     int baseNote);
    void HandleMidi(const std::uint8_t* data, std::uint32_t size, float velocitySensitivity,
                    int baseNote);
    void HandlePatchSet(const LV2_Atom_Object& object);
    void HandlePatchGet(const LV2_Atom_Object& object);
    // Asks the worker to load path onto pad; false when the host's queue refused it.
    bool RequestLoad(const LV2_Worker_Schedule& schedule, int pad, const char* path,
                     std::size_t length);
    // Puts a finished render on its pad; the one it replaces goes to the worker to be freed.
    void Install(int pad, PadSound* sound);
    void ScheduleFrees();
    void ScheduleRestoredPads();
    void SendNotifications();

    std::int32_t rate_;
    LV2_URID_Map* map_;
    LV2_Worker_Schedule* schedule_;
    Urids urids_{};
    LV2_Atom_Forge forge_{};

    const LV2_Atom_Sequence* events_ = nullptr;
    LV2_Atom_Sequence* notify_ = nullptr;
    float* out_ = nullptr;
    const float* gain_ = nullptr;
    const float* velocitySensitivity_ = nullptr;
    const float* baseNote_ = nullptr;

    // Audio-thread side.
    std::array<PadSound*, PadCount> pads_{};
    std::array<PadSound*, 64> garbage_{}; // replaced renders waiting to go to the worker
    std::array<bool, PadCount> notifyPad_{};
    // Written by Restore, which never runs beside Run; read by Run.
    std::array<std::string, PadCount> restored_;
    std::array<bool, PadCount> restorePending_{};
    VoicePool voices_;
    alignas(8) std::array<std::uint8_t, sizeof(LV2_Atom) + MaxObjectBytes + 64> objectScratch_{};
    alignas(8) std::array<std::uint8_t, 16384> notifyScratch_{};

    // Worker and Save side: the path each pad was last asked to play.
    std::mutex pathsMutex_;
    std::array<std::string, PadCount> requested_;
};

} // namespace kettrik::kit
