#include "plugin/kit_instance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <lv2/atom/util.h>

namespace kettrik::kit {

namespace {

// Messages between the audio thread and the worker, copied through the host's queue.
enum class Job : std::uint32_t { Load = 1, Free = 2 };

struct JobHeader {
    Job Kind;
    std::int32_t Pad;
};

struct LoadJob {
    JobHeader Header;
    char Path[MaxPathBytes]; // not terminated; the message size gives the length
};

struct FreeJob {
    JobHeader Header;
    PadSound* Sound;
};

struct LoadResponse {
    std::int32_t Pad;
    PadSound* Sound;
};

const void* FindFeature(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        if (std::strcmp(features[i]->URI, uri) == 0) {
            return features[i]->data;
        }
    }
    return nullptr;
}

float Control(const float* port, float low, float high, float fallback) {
    if (port == nullptr || !std::isfinite(*port)) {
        return fallback;
    }
    return std::clamp(*port, low, high);
}

// The text of a path or string atom, when it is terminated within its body.
bool AtomText(const LV2_Atom& atom, const Urids& urids, const char*& text, std::size_t& length) {
    if ((atom.type != urids.AtomPath && atom.type != urids.AtomString) || atom.size == 0) {
        return false;
    }
    text = static_cast<const char*>(LV2_ATOM_BODY_CONST(&atom));
    length = strnlen(text, atom.size);
    return length < atom.size;
}

} // namespace

KitInstance* KitInstance::Create(double rate, const LV2_Feature* const* features) {
    auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(FindFeature(features, LV2_URID__map)));
    auto* schedule = static_cast<LV2_Worker_Schedule*>(
        const_cast<void*>(FindFeature(features, LV2_WORKER__schedule)));
    if (map == nullptr || schedule == nullptr || !std::isfinite(rate) || rate < 1000.0 ||
        rate > 768000.0) {
        return nullptr;
    }
    return new (std::nothrow)
        KitInstance(static_cast<std::int32_t>(std::lround(rate)), map, schedule);
}

KitInstance::KitInstance(std::int32_t rate, LV2_URID_Map* map, LV2_Worker_Schedule* schedule)
    : rate_(rate), map_(map), schedule_(schedule) {
    urids_.Map(*map_);
    lv2_atom_forge_init(&forge_, map_);
}

KitInstance::~KitInstance() {
    for (PadSound* sound : pads_) {
        delete sound;
    }
    for (PadSound* sound : garbage_) {
        delete sound;
    }
}

void KitInstance::Connect(std::uint32_t port, void* data) {
    switch (port) {
    case EventsInPort:
        events_ = static_cast<const LV2_Atom_Sequence*>(data);
        break;
    case NotifyPort:
        notify_ = static_cast<LV2_Atom_Sequence*>(data);
        break;
    case AudioOutPort:
        out_ = static_cast<float*>(data);
        break;
    case GainPort:
        gain_ = static_cast<const float*>(data);
        break;
    case VelocitySensitivityPort:
        velocitySensitivity_ = static_cast<const float*>(data);
        break;
    case BaseNotePort:
        baseNote_ = static_cast<const float*>(data);
        break;
    default:
        break;
    }
}

void KitInstance::Run(std::uint32_t frames) {
    ScheduleFrees();
    ScheduleRestoredPads();
    const double gainDb = Control(gain_, -60.0f, 12.0f, 0.0f);
    const auto gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
    const float sensitivity = Control(velocitySensitivity_, 0.0f, 1.0f, 1.0f);
    const int baseNote = static_cast<int>(std::lround(Control(baseNote_, 0.0f, 112.0f, 36.0f)));

    if (out_ != nullptr) {
        std::fill_n(out_, frames, 0.0f);
    }
    std::uint32_t done = 0;
    // The sequence is read through copies: hosts hand over buffers that are not always
    // aligned for the atom structs, and sizes are checked against the sequence's own.
    const auto* sequence = reinterpret_cast<const std::uint8_t*>(events_);
    LV2_Atom sequenceAtom{0, 0};
    if (sequence != nullptr) {
        std::memcpy(&sequenceAtom, sequence, sizeof sequenceAtom);
    }
    const std::size_t end = sizeof(LV2_Atom) + sequenceAtom.size;
    std::size_t offset = sizeof(LV2_Atom_Sequence);
    while (sequence != nullptr && sequenceAtom.type == urids_.AtomSequence &&
           offset + sizeof(LV2_Atom_Event) <= end) {
        std::int64_t time = 0;
        LV2_Atom body{0, 0};
        std::memcpy(&time, sequence + offset, sizeof time);
        std::memcpy(&body, sequence + offset + sizeof time, sizeof body);
        const std::size_t bodyAt = offset + sizeof(LV2_Atom_Event);
        if (body.size > end - bodyAt) {
            break;
        }
        // Events out of order or past the block play at the earliest frame still open.
        const auto until = static_cast<std::uint32_t>(std::clamp<std::int64_t>(time, done, frames));
        if (out_ != nullptr) {
            voices_.Mix(out_ + done, until - done, gain);
        }
        done = until;
        HandleEvent(body, sequence + bodyAt, sensitivity, baseNote);
        offset = bodyAt + lv2_atom_pad_size(body.size);
    }
    if (out_ != nullptr) {
        voices_.Mix(out_ + done, frames - done, gain);
    }
    SendNotifications();
}

void KitInstance::HandleEvent(const LV2_Atom& atom, const std::uint8_t* body,
                              float velocitySensitivity, int baseNote) {
    if (atom.type == urids_.MidiEvent) {
        HandleMidi(body, atom.size, velocitySensitivity, baseNote);
        return;
    }
    if ((atom.type != urids_.AtomObject && atom.type != urids_.AtomBlank) ||
        atom.size < sizeof(LV2_Atom_Object_Body) || atom.size > MaxObjectBytes) {
        return;
    }
    // An aligned copy, with zeros after it so a property cut short reads as nothing.
    objectScratch_.fill(0);
    std::memcpy(objectScratch_.data(), &atom, sizeof atom);
    std::memcpy(objectScratch_.data() + sizeof atom, body, atom.size);
    const auto& object = *reinterpret_cast<const LV2_Atom_Object*>(objectScratch_.data());
    if (object.body.otype == urids_.PatchSet) {
        HandlePatchSet(object);
    } else if (object.body.otype == urids_.PatchGet) {
        HandlePatchGet(object);
    }
}

void KitInstance::HandleMidi(const std::uint8_t* data, std::uint32_t size,
                             float velocitySensitivity, int baseNote) {
    if (size < 3) {
        return;
    }
    const int status = data[0] & 0xF0;
    const int first = data[1] & 0x7F;
    const int second = data[2] & 0x7F;
    if (status == 0x90 && second > 0) {
        const int pad = first - baseNote;
        if (pad < 0 || pad >= PadCount) {
            return;
        }
        const PadSound* sound = pads_[static_cast<std::size_t>(pad)];
        if (sound == nullptr || sound->Samples.empty()) {
            return;
        }
        const double s = velocitySensitivity;
        const auto gain = static_cast<float>(1.0 - s + s * (second / 127.0));
        voices_.Start(pad, sound->Samples.data(), static_cast<std::uint32_t>(sound->Samples.size()),
                      gain);
    } else if (status == 0xB0 && (first == 120 || first == 123)) {
        voices_.StopAll();
    }
    // Note-offs are ignored: every pad is a one-shot.
}

void KitInstance::HandlePatchSet(const LV2_Atom_Object& object) {
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(&object, urids_.PatchProperty, &property, urids_.PatchValue, &value, 0);
    if (property == nullptr || value == nullptr || property->type != urids_.AtomUrid ||
        property->size < sizeof(LV2_URID)) {
        return;
    }
    const int pad = urids_.PadOf(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
    const char* text = nullptr;
    std::size_t length = 0;
    const auto* valueEnd = reinterpret_cast<const std::uint8_t*>(value + 1) + value->size;
    const std::uint8_t* objectEnd = objectScratch_.data() + sizeof(LV2_Atom) + object.atom.size;
    if (pad < 0 || valueEnd > objectEnd || !AtomText(*value, urids_, text, length)) {
        return;
    }
    RequestLoad(*schedule_, pad, text, length);
}

void KitInstance::HandlePatchGet(const LV2_Atom_Object& object) {
    const LV2_Atom* property = nullptr;
    lv2_atom_object_get(&object, urids_.PatchProperty, &property, 0);
    if (property != nullptr && property->type == urids_.AtomUrid &&
        property->size >= sizeof(LV2_URID)) {
        const int pad = urids_.PadOf(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
        if (pad >= 0) {
            notifyPad_[static_cast<std::size_t>(pad)] = true;
        }
        return;
    }
    notifyPad_.fill(true);
}

bool KitInstance::RequestLoad(const LV2_Worker_Schedule& schedule, int pad, const char* path,
                              std::size_t length) {
    if (length > MaxPathBytes) {
        return false;
    }
    LoadJob job;
    job.Header = {Job::Load, pad};
    std::memcpy(job.Path, path, length);
    const auto size = static_cast<std::uint32_t>(offsetof(LoadJob, Path) + length);
    return schedule.schedule_work(schedule.handle, size, &job) == LV2_WORKER_SUCCESS;
}

LV2_Worker_Status KitInstance::Work(LV2_Worker_Respond_Function respond,
                                    LV2_Worker_Respond_Handle handle, std::uint32_t size,
                                    const void* data) {
    JobHeader header{};
    if (data == nullptr || size < sizeof header) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
    std::memcpy(&header, data, sizeof header);
    if (header.Kind == Job::Free && size == sizeof(FreeJob)) {
        FreeJob job{};
        std::memcpy(&job, data, sizeof job);
        delete job.Sound;
        return LV2_WORKER_SUCCESS;
    }
    if (header.Kind != Job::Load || header.Pad < 0 || header.Pad >= PadCount ||
        size > sizeof(LoadJob)) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
    const std::string path(static_cast<const char*>(data) + offsetof(LoadJob, Path),
                           size - offsetof(LoadJob, Path));
    {
        const std::lock_guard lock(pathsMutex_);
        requested_[static_cast<std::size_t>(header.Pad)] = path;
    }
    std::unique_ptr<PadSound> sound;
    try {
        sound = LoadPadSound(path, rate_);
    } catch (const std::exception&) {
        return LV2_WORKER_ERR_UNKNOWN; // no memory even for the silent pad; the old one stays
    }
    const LoadResponse response{header.Pad, sound.get()};
    if (respond(handle, sizeof response, &response) != LV2_WORKER_SUCCESS) {
        return LV2_WORKER_ERR_NO_SPACE; // the render is freed here, the pad keeps its old one
    }
    static_cast<void>(sound.release()); // the audio thread owns it now
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status KitInstance::WorkResponse(std::uint32_t size, const void* data) {
    LoadResponse response{};
    if (data == nullptr || size != sizeof response) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
    std::memcpy(&response, data, sizeof response);
    if (response.Pad < 0 || response.Pad >= PadCount) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
    Install(response.Pad, response.Sound);
    return LV2_WORKER_SUCCESS;
}

void KitInstance::Install(int pad, PadSound* sound) {
    const auto index = static_cast<std::size_t>(pad);
    voices_.StopPad(pad);
    PadSound* old = pads_[index];
    pads_[index] = sound;
    notifyPad_[index] = true;
    if (old == nullptr) {
        return;
    }
    const auto free = std::find(garbage_.begin(), garbage_.end(), nullptr);
    if (free != garbage_.end()) {
        *free = old;
    }
    // With all 64 places taken (a host that never runs its worker) the old render is kept
    // rather than freed here, on the audio thread.
}

void KitInstance::ScheduleFrees() {
    for (PadSound*& sound : garbage_) {
        if (sound == nullptr) {
            continue;
        }
        const FreeJob job{{Job::Free, -1}, sound};
        if (schedule_->schedule_work(schedule_->handle, sizeof job, &job) != LV2_WORKER_SUCCESS) {
            return; // the queue is full; try again next block
        }
        sound = nullptr;
    }
}

void KitInstance::ScheduleRestoredPads() {
    for (int pad = 0; pad < PadCount; ++pad) {
        const auto index = static_cast<std::size_t>(pad);
        if (restorePending_[index] &&
            RequestLoad(*schedule_, pad, restored_[index].data(), restored_[index].size())) {
            restorePending_[index] = false; // else the queue is full: next block
        }
    }
}

void KitInstance::SendNotifications() {
    if (notify_ == nullptr) {
        return;
    }
    // Written into an aligned buffer of our own and copied out whole, since the host's
    // buffer may not be aligned for the atom structs the forge updates in place.
    LV2_Atom hostAtom{0, 0};
    std::memcpy(&hostAtom, notify_, sizeof hostAtom);
    const std::uint32_t capacity =
        std::min(hostAtom.size, static_cast<std::uint32_t>(notifyScratch_.size()));
    lv2_atom_forge_set_buffer(&forge_, notifyScratch_.data(), capacity);
    LV2_Atom_Forge_Frame sequence;
    if (capacity < sizeof(LV2_Atom_Sequence) ||
        lv2_atom_forge_sequence_head(&forge_, &sequence, 0) == 0) {
        return;
    }
    for (int pad = 0; pad < PadCount; ++pad) {
        const auto index = static_cast<std::size_t>(pad);
        if (!notifyPad_[index]) {
            continue;
        }
        const PadSound* sound = pads_[index];
        const char* path = sound != nullptr ? sound->Path.c_str() : "";
        const auto length = static_cast<std::uint32_t>(std::strlen(path));
        // Event header, object header, two properties and the padded path: what is left must
        // hold it whole, since a message cut short would corrupt the sequence. What does not
        // fit goes out in the next block.
        const std::uint32_t needed = 16 + 16 + 16 + 16 + 8 + ((length + 1 + 7) & ~7u);
        if (forge_.size - forge_.offset < needed) {
            break;
        }
        lv2_atom_forge_frame_time(&forge_, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge_, &object, 0, urids_.PatchSet);
        lv2_atom_forge_key(&forge_, urids_.PatchProperty);
        lv2_atom_forge_urid(&forge_, urids_.Pads[index]);
        lv2_atom_forge_key(&forge_, urids_.PatchValue);
        lv2_atom_forge_path(&forge_, path, length);
        lv2_atom_forge_pop(&forge_, &object);
        notifyPad_[index] = false;
    }
    lv2_atom_forge_pop(&forge_, &sequence);
    LV2_Atom written{0, 0};
    std::memcpy(&written, notifyScratch_.data(), sizeof written);
    std::memcpy(notify_, notifyScratch_.data(), sizeof written + written.size);
}

LV2_State_Status KitInstance::Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                   const LV2_Feature* const* features) {
    const auto* mapPath =
        static_cast<const LV2_State_Map_Path*>(FindFeature(features, LV2_STATE__mapPath));
    const auto* freePath =
        static_cast<const LV2_State_Free_Path*>(FindFeature(features, LV2_STATE__freePath));
    std::array<std::string, PadCount> paths;
    {
        const std::lock_guard lock(pathsMutex_);
        paths = requested_;
    }
    for (int pad = 0; pad < PadCount; ++pad) {
        const std::string& path = paths[static_cast<std::size_t>(pad)];
        if (path.empty()) {
            continue; // an empty pad is stored as no key, and restores empty
        }
        char* mapped =
            mapPath != nullptr ? mapPath->abstract_path(mapPath->handle, path.c_str()) : nullptr;
        const char* value = mapped != nullptr ? mapped : path.c_str();
        store(handle, urids_.Pads[static_cast<std::size_t>(pad)], value, std::strlen(value) + 1,
              urids_.AtomPath, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        if (mapped != nullptr) {
            if (freePath != nullptr) {
                freePath->free_path(freePath->handle, mapped);
            } else {
                std::free(mapped);
            }
        }
    }
    return LV2_STATE_SUCCESS;
}

LV2_State_Status KitInstance::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                      const LV2_Feature* const* features) {
    const auto* mapPath =
        static_cast<const LV2_State_Map_Path*>(FindFeature(features, LV2_STATE__mapPath));
    const auto* freePath =
        static_cast<const LV2_State_Free_Path*>(FindFeature(features, LV2_STATE__freePath));
    for (int pad = 0; pad < PadCount; ++pad) {
        std::size_t size = 0;
        std::uint32_t type = 0;
        std::uint32_t flags = 0;
        const void* value =
            retrieve(handle, urids_.Pads[static_cast<std::size_t>(pad)], &size, &type, &flags);
        std::string path;
        const char* text = value != nullptr ? static_cast<const char*>(value) : "";
        if (value != nullptr && (type == urids_.AtomPath || type == urids_.AtomString) &&
            size > 0 && strnlen(text, size) < size) {
            char* absolute =
                mapPath != nullptr ? mapPath->absolute_path(mapPath->handle, text) : nullptr;
            path = absolute != nullptr ? absolute : text;
            if (absolute != nullptr) {
                if (freePath != nullptr) {
                    freePath->free_path(freePath->handle, absolute);
                } else {
                    std::free(absolute);
                }
            }
        }
        if (path.size() > MaxPathBytes) {
            path.clear(); // cannot travel to the worker: the pad restores empty
        }
        {
            const std::lock_guard lock(pathsMutex_);
            requested_[static_cast<std::size_t>(pad)] = path;
        }
        // Restoring is never concurrent with run(), so run() may read these without a lock.
        // The next block hands them to the worker: some hosts offer a worker to restore()
        // that is not running yet when a session or preset is first loaded.
        restored_[static_cast<std::size_t>(pad)] = std::move(path);
        restorePending_[static_cast<std::size_t>(pad)] = true;
    }
    return LV2_STATE_SUCCESS;
}

} // namespace kettrik::kit
