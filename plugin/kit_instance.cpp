#include "plugin/kit_instance.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <numbers>
#include <tuple>
#include <utility>

#include <lv2/atom/util.h>
#include <lv2/core/lv2_util.h>

#include "plugin/note_names.h"

namespace kettrik::kit {

namespace {

// Messages between the audio thread and the worker, copied through the host's queue.
enum class Job : std::uint32_t { Load = 1, Free = 2, Check = 3 };

struct JobHeader {
    Job Kind;
    std::int32_t Pad;
    std::uint32_t Generation; // the request a load answers, newest wins
};

struct LoadJob {
    JobHeader Header;
    char Path[MaxPathBytes]; // not terminated; the message size gives the length
};

struct FreeJob {
    JobHeader Header;
    PadSound* Chain; // linked through NextGarbage
};

struct LoadResponse {
    std::int32_t Pad;
    std::uint32_t Generation;
    PadSound* Sound;
};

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

// Bytes a patch:Set event with a URID property and a value of valueSize bytes takes in a
// sequence.
std::uint32_t PatchSetEventSize(std::uint32_t valueSize) {
    return static_cast<std::uint32_t>(
        sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object) + sizeof(LV2_Atom_Property_Body) +
        lv2_atom_pad_size(sizeof(LV2_URID)) + sizeof(LV2_Atom_Property_Body) +
        lv2_atom_pad_size(valueSize));
}

// The pan's gains into the two sides of the main mix: equal power (the squares sum to the
// same at every position), scaled so that a centred pad is heard on each side exactly as
// rendered, as the mono instrument played it.
std::pair<float, float> PanGains(float pan) {
    if (pan == 0.0f) {
        return {1.0f, 1.0f};
    }
    const double angle = (static_cast<double>(pan) + 1.0) * std::numbers::pi / 4.0;
    return {static_cast<float>(std::numbers::sqrt2 * std::cos(angle)),
            static_cast<float>(std::numbers::sqrt2 * std::sin(angle))};
}

void FreeHostPath(const LV2_State_Free_Path* freePath, char* path) {
    if (freePath != nullptr) {
        freePath->free_path(freePath->handle, path);
    } else {
        std::free(path);
    }
}

} // namespace

KitInstance* KitInstance::Create(double rate, const LV2_Feature* const* features) {
    LV2_URID_Map* map = nullptr;
    LV2_Worker_Schedule* schedule = nullptr;
    LV2_Log_Log* log = nullptr;
    LV2_Midnam* midnam = nullptr;
    const char* missing = lv2_features_query(features, LV2_URID__map, &map, true,
                                             LV2_WORKER__schedule, &schedule, true, LV2_LOG__log,
                                             &log, false, MidnamUpdateUri, &midnam, false, nullptr);
    if (missing != nullptr || !std::isfinite(rate) || rate < 1000.0 || rate > 768000.0) {
        return nullptr;
    }
    return new (std::nothrow)
        KitInstance(static_cast<std::int32_t>(std::lround(rate)), map, schedule, log, midnam);
}

KitInstance::KitInstance(std::int32_t rate, LV2_URID_Map* map, LV2_Worker_Schedule* schedule,
                         LV2_Log_Log* log, const LV2_Midnam* midnam)
    : rate_(rate), map_(map), schedule_(schedule), midnam_(midnam),
      // A choke ends the other pads' voices over 5 ms: quick, without a click.
      chokeFadeSamples_(static_cast<std::uint32_t>(std::max(1L, std::lround(rate * 0.005)))) {
    urids_.Map(*map_);
    lv2_atom_forge_init(&forge_, map_);
    lv2_log_logger_init(&logger_, map_, log);
}

KitInstance::~KitInstance() {
    for (PadSound* sound : pads_) {
        delete sound;
    }
    while (garbage_ != nullptr) {
        delete std::exchange(garbage_, garbage_->NextGarbage);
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
    case OutLeftPort:
        outLeft_ = static_cast<float*>(data);
        break;
    case OutRightPort:
        outRight_ = static_cast<float*>(data);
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
        if (port >= FirstPadOutPort && port < FirstPadOutPort + PadCount) {
            padOuts_[port - FirstPadOutPort] = static_cast<float*>(data);
        } else if (port >= FirstPadControlPort && port < PortCount) {
            PadControls& pad = padControls_[(port - FirstPadControlPort) / 3];
            const auto* value = static_cast<const float*>(data);
            switch ((port - FirstPadControlPort) % 3) {
            case LevelControl:
                pad.Level = value;
                break;
            case PanControl:
                pad.Pan = value;
                break;
            default:
                pad.Choke = value;
                break;
            }
        }
        break;
    }
}

void KitInstance::Activate() {
    deactivated_ = false;
    const std::lock_guard lock(pathsMutex_);
    for (std::size_t pad = 0; pad < PadCount; ++pad) {
        if (unloaded_[pad]) {
            unloaded_[pad] = false;
            restored_[pad] = requested_[pad];
            restorePending_[pad] = true;
        }
    }
}

void KitInstance::Deactivate() {
    deactivated_ = true;
    for (auto& cancel : cancel_) {
        cancel = true;
    }
}

void KitInstance::Run(std::uint32_t frames) {
    ScheduleFrees();
    ScheduleRestoredPads();
    ScheduleCheck(frames);
    const double gainDb = Control(gain_, -60.0f, 12.0f, 0.0f);
    const auto gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
    const float sensitivity = Control(velocitySensitivity_, 0.0f, 1.0f, 1.0f);
    const int baseNote = static_cast<int>(std::lround(Control(baseNote_, 0.0f, 112.0f, 36.0f)));
    if (baseNote != baseNoteNamed_.load()) {
        baseNoteNamed_ = baseNote;
        if (midnam_ != nullptr) {
            midnam_->update(midnam_->handle); // every note's name moves
        }
    }

    ReadPadControls();
    buses_.Left = outLeft_;
    buses_.Right = outRight_;
    buses_.Direct = padOuts_;
    buses_.MainGain = gain;
    for (float* out : {outLeft_, outRight_}) {
        if (out != nullptr) {
            std::fill_n(out, frames, 0.0f);
        }
    }
    for (float* out : padOuts_) {
        if (out != nullptr) {
            std::fill_n(out, frames, 0.0f);
        }
    }
    // The sequence is read from an aligned copy: hosts hand over buffers that are not always
    // aligned for the atom structs (jalv 1.6), and the zeros after the copy end an event that
    // claims more than the sequence holds.
    LV2_Atom host{0, 0};
    if (events_ != nullptr) {
        std::memcpy(&host, events_, sizeof host);
    }
    const std::size_t room = eventScratch_.size() - sizeof(LV2_Atom_Event) - sizeof(LV2_Atom);
    const std::size_t copied = std::min<std::size_t>(sizeof(LV2_Atom) + host.size, room);
    std::uint32_t done = 0;
    if (events_ != nullptr && host.type == urids_.AtomSequence &&
        copied >= sizeof(LV2_Atom_Sequence)) {
        std::memcpy(eventScratch_.data(), events_, copied);
        std::memset(eventScratch_.data() + copied, 0, sizeof(LV2_Atom_Event) + sizeof(LV2_Atom));
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(eventScratch_.data());
        sequence->atom.size = static_cast<std::uint32_t>(copied - sizeof(LV2_Atom));
        const std::uint8_t* end = eventScratch_.data() + copied;
        LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
            const auto* body = reinterpret_cast<const std::uint8_t*>(&event->body + 1);
            if (event->body.size > static_cast<std::size_t>(end - body)) {
                break; // claims more than the sequence holds
            }
            // Events out of order or past the block play at the earliest frame still open.
            const auto until = static_cast<std::uint32_t>(
                std::clamp<std::int64_t>(event->time.frames, done, frames));
            voices_.Mix(buses_, done, until - done);
            done = until;
            HandleEvent(event->body, sensitivity, baseNote);
        }
    }
    voices_.Mix(buses_, done, frames - done);
    SendNotifications();
}

void KitInstance::ReadPadControls() {
    for (std::size_t pad = 0; pad < PadCount; ++pad) {
        PadControls& controls = padControls_[pad];
        MixBuses::Pad& mix = buses_.Pads[pad];
        const float level = Control(controls.Level, -60.0f, 12.0f, 0.0f);
        const float pan = Control(controls.Pan, -1.0f, 1.0f, 0.0f);
        // Worked out again only when a control moves: pow and cos are the dear part.
        if (level != controls.LevelSeen) {
            mix.Level = static_cast<float>(std::pow(10.0, level / 20.0));
            controls.LevelSeen = level;
        }
        if (pan != controls.PanSeen) {
            std::tie(mix.Left, mix.Right) = PanGains(pan);
            controls.PanSeen = pan;
        }
        chokeGroups_[pad] = static_cast<int>(
            std::lround(Control(controls.Choke, 0.0f, static_cast<float>(MaxChokeGroup), 0.0f)));
    }
}

void KitInstance::HandleEvent(const LV2_Atom& atom, float velocitySensitivity, int baseNote) {
    if (atom.type == urids_.MidiEvent) {
        HandleMidi(static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&atom)), atom.size,
                   velocitySensitivity, baseNote);
        return;
    }
    if ((atom.type != urids_.AtomObject && atom.type != urids_.AtomBlank) ||
        atom.size < sizeof(LV2_Atom_Object_Body)) {
        return;
    }
    const auto& object = reinterpret_cast<const LV2_Atom_Object&>(atom);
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
        const int group = chokeGroups_[static_cast<std::size_t>(pad)];
        for (int other = 0; group != 0 && other < PadCount; ++other) {
            if (other != pad && chokeGroups_[static_cast<std::size_t>(other)] == group) {
                voices_.FadePad(other, chokeFadeSamples_);
            }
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
    const auto* objectEnd = reinterpret_cast<const std::uint8_t*>(&object + 1) +
                            (object.atom.size - sizeof(LV2_Atom_Object_Body));
    if (pad < 0 || valueEnd > objectEnd || !AtomText(*value, urids_, text, length)) {
        return;
    }
    if (length > MaxPathBytes) {
        // Refused, and said so: the reply names the sound the pad keeps, with the reason.
        pathTooLong_[static_cast<std::size_t>(pad)] = true;
        notifyPad_[static_cast<std::size_t>(pad)] = true;
        return;
    }
    RequestLoad(pad, text, length);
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

bool KitInstance::RequestLoad(int pad, const char* path, std::size_t length) {
    if (length > MaxPathBytes) {
        return false;
    }
    const auto index = static_cast<std::size_t>(pad);
    // Only the audio thread raises the generation. It is raised before the job is queued, as
    // a worker on a thread of its own may take the job at once; a render of an older request
    // sees the flag at its next block and stops.
    const std::uint32_t before = latest_[index].load();
    LoadJob job;
    job.Header = {Job::Load, pad, before + 1};
    std::memcpy(job.Path, path, length);
    latest_[index] = job.Header.Generation;
    cancel_[index] = true;
    const auto size = static_cast<std::uint32_t>(offsetof(LoadJob, Path) + length);
    if (schedule_->schedule_work(schedule_->handle, size, &job) != LV2_WORKER_SUCCESS) {
        latest_[index] = before; // never queued: an older load still under way may finish
        return false;
    }
    return true;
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
        while (job.Chain != nullptr) {
            delete std::exchange(job.Chain, job.Chain->NextGarbage);
        }
        return LV2_WORKER_SUCCESS;
    }
    if (header.Kind == Job::Check && size == sizeof header) {
        return WorkCheck(respond, handle);
    }
    if (header.Kind != Job::Load || header.Pad < 0 || header.Pad >= PadCount ||
        size > sizeof(LoadJob)) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
    const std::string path(static_cast<const char*>(data) + offsetof(LoadJob, Path),
                           size - offsetof(LoadJob, Path));
    return WorkLoad(respond, handle, header.Pad, header.Generation, path);
}

LV2_Worker_Status KitInstance::WorkCheck(LV2_Worker_Respond_Function respond,
                                         LV2_Worker_Respond_Handle handle) {
    for (std::int32_t pad = 0; pad < PadCount; ++pad) {
        const PadWatch& watch = watch_[static_cast<std::size_t>(pad)];
        // A pad with a newer request waiting is left to it.
        if (watch.Path.empty() || deactivated_ ||
            watch.Generation != latest_[static_cast<std::size_t>(pad)].load()) {
            continue;
        }
        try {
            if (StampSoundFiles(watch.Path) != watch.Files) {
                const std::string path = watch.Path;
                WorkLoad(respond, handle, pad, watch.Generation, path);
            }
        } catch (const std::exception&) {
            // No memory to look: the next look may have.
        }
    }
    checkPending_ = false;
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status KitInstance::WorkLoad(LV2_Worker_Respond_Function respond,
                                        LV2_Worker_Respond_Handle handle, std::int32_t pad,
                                        std::uint32_t generation, const std::string& path) {
    const auto index = static_cast<std::size_t>(pad);
    {
        const std::lock_guard lock(pathsMutex_);
        if (generation == latest_[index].load()) {
            requested_[index] = path;
        }
    }
    // Lowered before the generation is looked at: a newer request raises it after.
    cancel_[index] = false;
    if (generation != latest_[index].load()) {
        return LV2_WORKER_SUCCESS; // superseded while it waited in the queue
    }
    std::unique_ptr<PadSound> sound;
    if (!deactivated_) {
        try {
            // Stamped before the render, so a change made while it renders is seen next time.
            watch_[index] = {path, generation, StampSoundFiles(path)};
            sound = LoadPadSound(path, rate_, &cancel_[index]);
        } catch (const std::exception&) {
            return LV2_WORKER_ERR_UNKNOWN; // no memory even for the silent pad; the old one stays
        }
    }
    if (sound == nullptr) {
        if (deactivated_) {
            const std::lock_guard lock(pathsMutex_);
            unloaded_[index] = true;
        }
        return LV2_WORKER_SUCCESS; // cancelled: superseded, or the host is stopping
    }
    if (!sound->Problem.empty()) {
        lv2_log_error(&logger_, "Kettrik Orvalene Kit, pad %d: %s\n", pad + 1,
                      sound->Problem.c_str());
    }
    {
        const std::lock_guard lock(pathsMutex_);
        named_[index] = path;
    }
    const LoadResponse response{pad, generation, sound.get()};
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
    if (response.Generation != latest_[static_cast<std::size_t>(response.Pad)].load()) {
        PutAside(response.Sound); // finished just as a newer request came
        return LV2_WORKER_SUCCESS;
    }
    Install(response.Pad, response.Sound);
    return LV2_WORKER_SUCCESS;
}

void KitInstance::Install(int pad, PadSound* sound) {
    const auto index = static_cast<std::size_t>(pad);
    voices_.FadePad(pad);
    PutAside(std::exchange(pads_[index], sound));
    pathTooLong_[index] = false;
    notifyPad_[index] = true;
    if (midnam_ != nullptr) {
        midnam_->update(midnam_->handle);
    }
}

void KitInstance::PutAside(PadSound* sound) {
    if (sound != nullptr) {
        sound->NextGarbage = garbage_;
        garbage_ = sound;
    }
}

void KitInstance::ScheduleFrees() {
    // Renders still heard by a fading voice wait for a later block.
    PadSound* kept = nullptr;
    PadSound* chain = nullptr;
    while (garbage_ != nullptr) {
        PadSound* sound = std::exchange(garbage_, garbage_->NextGarbage);
        PadSound*& into = voices_.Plays(sound->Samples.data()) ? kept : chain;
        sound->NextGarbage = into;
        into = sound;
    }
    garbage_ = kept;
    if (chain == nullptr) {
        return;
    }
    const FreeJob job{{Job::Free, -1, 0}, chain};
    if (schedule_->schedule_work(schedule_->handle, sizeof job, &job) != LV2_WORKER_SUCCESS) {
        // The queue is full: try again next block.
        while (chain != nullptr) {
            PutAside(std::exchange(chain, chain->NextGarbage));
        }
    }
}

void KitInstance::ScheduleCheck(std::uint32_t frames) {
    constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    sinceCheck_ = frames > most - sinceCheck_ ? most : sinceCheck_ + frames;
    if (sinceCheck_ < static_cast<std::uint32_t>(rate_ / 2) || checkPending_) {
        return;
    }
    const JobHeader job{Job::Check, -1, 0};
    checkPending_ = true;
    if (schedule_->schedule_work(schedule_->handle, sizeof job, &job) != LV2_WORKER_SUCCESS) {
        checkPending_ = false; // the queue is full: next block
        return;
    }
    sinceCheck_ = 0;
}

void KitInstance::ScheduleRestoredPads() {
    for (int pad = 0; pad < PadCount; ++pad) {
        const auto index = static_cast<std::size_t>(pad);
        if (restorePending_[index] &&
            RequestLoad(pad, restored_[index].data(), restored_[index].size())) {
            restorePending_[index] = false; // else the queue is full: next block
        }
    }
}

bool KitInstance::ForgeSet(LV2_URID property, LV2_URID type, const char* value,
                           std::uint32_t length) {
    // A message cut short would corrupt the sequence, so it goes out whole or not at all.
    if (forge_.size - forge_.offset < PatchSetEventSize(length + 1)) {
        return false;
    }
    lv2_atom_forge_frame_time(&forge_, 0);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge_, &object, 0, urids_.PatchSet);
    lv2_atom_forge_key(&forge_, urids_.PatchProperty);
    lv2_atom_forge_urid(&forge_, property);
    lv2_atom_forge_key(&forge_, urids_.PatchValue);
    if (type == urids_.AtomPath) {
        lv2_atom_forge_path(&forge_, value, length);
    } else {
        lv2_atom_forge_string(&forge_, value, length);
    }
    lv2_atom_forge_pop(&forge_, &object);
    return true;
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
        // What the user should know goes out first; the pad's own reply last, so that a host
        // that shows the reply sees the pad's sound.
        std::array<char, 96> refused{};
        const char* message = sound != nullptr ? sound->Problem.c_str() : "";
        if (pathTooLong_[index]) {
            constexpr std::string_view text = "a path longer than 2048 bytes was refused on pad ";
            std::memcpy(refused.data(), text.data(), text.size());
            std::to_chars(refused.data() + text.size(), refused.data() + refused.size() - 1,
                          pad + 1);
            message = refused.data();
        }
        const auto messageLength = static_cast<std::uint32_t>(std::strlen(message));
        const auto length = static_cast<std::uint32_t>(std::strlen(path));
        if (forge_.size - forge_.offset <
            PatchSetEventSize(length + 1) + PatchSetEventSize(messageLength + 1)) {
            break; // what does not fit goes out in the next block
        }
        if (messageLength > 0) {
            ForgeSet(urids_.Message, urids_.AtomString, message, messageLength);
        }
        ForgeSet(urids_.Pads[index], urids_.AtomPath, path, length);
        notifyPad_[index] = false;
        pathTooLong_[index] = false;
    }
    lv2_atom_forge_pop(&forge_, &sequence);
    LV2_Atom written{0, 0};
    std::memcpy(&written, notifyScratch_.data(), sizeof written);
    std::memcpy(notify_, notifyScratch_.data(), sizeof written + written.size);
}

std::string KitInstance::NoteNames() {
    std::array<std::string, PadCount> paths;
    {
        const std::lock_guard lock(pathsMutex_);
        paths = named_;
    }
    return NoteNameDocument(Model(), baseNoteNamed_.load(), paths);
}

std::string KitInstance::Model() const {
    // Unique to the instance, as hosts keep one document per model.
    char address[32] = {};
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("Kettrik Orvalene Kit ") + address;
}

LV2_State_Status KitInstance::Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                   const LV2_Feature* const* features) {
    const auto* mapPath =
        static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
    const auto* freePath =
        static_cast<const LV2_State_Free_Path*>(lv2_features_data(features, LV2_STATE__freePath));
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
            FreeHostPath(freePath, mapped);
        }
    }
    return LV2_STATE_SUCCESS;
}

LV2_State_Status KitInstance::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                      const LV2_Feature* const* features) {
    const auto* mapPath =
        static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
    const auto* freePath =
        static_cast<const LV2_State_Free_Path*>(lv2_features_data(features, LV2_STATE__freePath));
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
                FreeHostPath(freePath, absolute);
            }
        }
        const auto index = static_cast<std::size_t>(pad);
        if (path.size() > MaxPathBytes) {
            lv2_log_error(&logger_,
                          "Kettrik Orvalene Kit, pad %d: a path longer than %zu bytes "
                          "was refused\n",
                          pad + 1, MaxPathBytes);
            path.clear(); // cannot travel to the worker: the pad restores empty
        }
        {
            const std::lock_guard lock(pathsMutex_);
            requested_[index] = path;
        }
        // Restoring is never concurrent with run(), so run() may read these without a lock.
        // The next block hands them to the worker: some hosts offer a worker to restore()
        // that is not running yet when a session or preset is first loaded.
        restored_[index] = std::move(path);
        restorePending_[index] = true;
    }
    return LV2_STATE_SUCCESS;
}

} // namespace kettrik::kit
