/*
 * Loads the LV2 plug-in named by PluginUri through lilv and runs it in-process for tests. It binds
 * the plug-in's control ports to public float fields and gives it URID map and unmap, worker
 * scheduling, logging and a midnam feature. Tests queue MIDI or patch events, and RunBlock turns
 * them into an atom sequence, runs one block, records the patch:Set replies from the notify port
 * in messages_ and padPaths_, then drains the worker. Worker jobs run either inline in RunWorker
 * or on the thread started by StartWorkerThread, and mutex_ guards the queues, flags and log lines
 * they share. State can be saved to a directory and restored from a file or a preset, and each
 * restore is followed by one block so that worker replies are applied.
 */
#include "lv2_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

namespace kettrik::test {

namespace {

// Fixed URI used to find the plug-in; it also prefixes the pad property URIs and the message key
// that ReadNotify matches.
constexpr const char* PluginUri = "http://www.kettrik.example/plugins/kit";

// Turns a 0-based pad index into a 1-based fragment, so pad 0 gives PluginUri + "#pad1". SetPad
// and ReadNotify both use it, so the two always agree on the key.
std::string PadUri(int pad) {
    return std::string(PluginUri) + "#pad" + std::to_string(pad + 1);
}

} // namespace

Lv2Host::Lv2Host(double rate)
    : mapFeature_{LV2_URID__map, &map_}, unmapFeature_{LV2_URID__unmap, &unmap_},
      scheduleFeature_{LV2_WORKER__schedule, &schedule_}, logFeature_{LV2_LOG__log, &log_},
      midnamFeature_{"http://ardour.org/lv2/midnam#update", &midnam_} {
    // LV2 reads the feature list up to a null entry, so the trailing nullptr must stay last.
    features_ = {&mapFeature_, &unmapFeature_,  &scheduleFeature_,
                 &logFeature_, &midnamFeature_, nullptr};
    world_ = lilv_world_new();
    lilv_world_load_all(world_); // LV2_PATH names the build tree's bundle
    LilvNode* uri = lilv_new_uri(world_, PluginUri);
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
    if (plugin_ == nullptr) {
        return;
    }
    // If instantiation fails, instance_ stays null, and the destructor then skips deactivation and
    // freeing.
    instance_ = lilv_plugin_instantiate(plugin_, rate, features_.data());
    if (instance_ == nullptr) {
        return;
    }
    worker_ = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
    // Control ports point straight at host fields, so a test changes a control by writing the
    // field between blocks. PortIndex yields UINT32_MAX for a symbol the plug-in lacks.
    lilv_instance_connect_port(instance_, PortIndex("gain"), &Gain);
    lilv_instance_connect_port(instance_, PortIndex("velocity_sensitivity"), &VelocitySensitivity);
    lilv_instance_connect_port(instance_, PortIndex("base_note"), &BaseNote);
    // Port symbols are 1-based: array slot 0 binds pad1_level, pad1_pan and pad1_choke.
    for (std::size_t pad = 0; pad < Level.size(); ++pad) {
        const std::string prefix = "pad" + std::to_string(pad + 1);
        lilv_instance_connect_port(instance_, PortIndex((prefix + "_level").c_str()), &Level[pad]);
        lilv_instance_connect_port(instance_, PortIndex((prefix + "_pan").c_str()), &Pan[pad]);
        lilv_instance_connect_port(instance_, PortIndex((prefix + "_choke").c_str()), &Choke[pad]);
    }
    Activate();
}

// Deactivates first, then stops and joins the worker thread, and only then frees the instance, so
// a job still inside work() never runs on a freed instance. The thread leaves its loop only once
// jobs_ is empty, so jobs already queued still run during the join.
Lv2Host::~Lv2Host() {
    if (instance_ != nullptr) {
        Deactivate();
    }
    if (worker_thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            // Set under the lock so the worker's wait predicate cannot miss it between checking
            // and sleeping.
            stopping_ = true;
        }
        wake_.notify_all();
        worker_thread_.join();
    }
    if (instance_ != nullptr) {
        lilv_instance_free(instance_);
    }
    lilv_world_free(world_);
}

// Looks the symbol up afresh on every call. It returns UINT32_MAX when the plug-in has no port
// with that symbol.
std::uint32_t Lv2Host::PortIndex(const char* symbol) const {
    LilvNode* node = lilv_new_string(world_, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin_, node);
    lilv_node_free(node);
    return port != nullptr ? lilv_port_get_index(plugin_, port) : UINT32_MAX;
}

// Returns the plug-in's midnam document, or an empty string when the plug-in lacks the extension
// or returns null. The text is copied into a std::string before the plug-in's own Free releases
// it.
std::string Lv2Host::NoteNames() {
    // Laid out as Ardour declares it.
    struct Interface {
        char* (*Midnam)(LV2_Handle);
        char* (*Model)(LV2_Handle);
        void (*Free)(char*);
    };
    const auto* names = static_cast<const Interface*>(
        lilv_instance_get_extension_data(instance_, "http://ardour.org/lv2/midnam#interface"));
    if (names == nullptr) {
        return {};
    }
    char* text = names->Midnam(lilv_instance_get_handle(instance_));
    std::string document = text != nullptr ? text : "";
    names->Free(text);
    return document;
}

// Activate and Deactivate are idempotent through active_, so the destructor can call Deactivate
// whatever state a test left behind.
void Lv2Host::Activate() {
    if (!active_) {
        lilv_instance_activate(instance_);
        active_ = true;
    }
}

void Lv2Host::Deactivate() {
    if (active_) {
        lilv_instance_deactivate(instance_);
        active_ = false;
    }
}

// threaded_ is set before the thread exists, and from then on RunWorker leaves jobs_ to this
// thread and only delivers responses.
void Lv2Host::StartWorkerThread() {
    threaded_ = true;
    worker_thread_ = std::thread([this] { WorkerThread(); });
}

// Holds mutex_ except while a job runs. busy_ covers the gap between popping a job and finishing
// it, so WaitForWorker cannot report idle while work() is still running.
void Lv2Host::WorkerThread() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return; // stopping, with nothing left to do
        }
        std::vector<std::uint8_t> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // The lock must be released before work(): Respond and Vprintf both lock mutex_, and
        // taking a std::mutex twice on one thread would deadlock.
        lock.unlock();
        worker_->work(lilv_instance_get_handle(instance_), Respond, this,
                      static_cast<std::uint32_t>(job.size()), job.data());
        lock.lock();
        busy_ = false;
        // Wakes any WaitForWorker caller so it can re-check whether the queue is empty and idle.
        wake_.notify_all();
    }
}

// Returns true once no job is queued or running, and false if timeoutMs passes first. Replies are
// not applied here; the RunWorker call at the end of the next RunBlock hands them to
// work_response.
bool Lv2Host::WaitForWorker(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return jobs_.empty() && !busy_; });
}

int Lv2Host::Printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = Vprintf(handle, type, format, args);
    va_end(args);
    return n;
}

// Formats into an 8192-byte line, so longer messages are cut off, while n is still the full length
// vsnprintf wanted. The log type is ignored. The lock is needed because the worker thread may log.
int Lv2Host::Vprintf(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args) {
    char line[8192];
    const int n = std::vsnprintf(line, sizeof line, format, args);
    auto* self = static_cast<Lv2Host*>(handle);
    const std::lock_guard lock(self->mutex_);
    self->log_lines_.emplace_back(line);
    return n;
}

// Returns a copy taken under the lock, so the caller can read it while the worker keeps logging.
std::vector<std::string> Lv2Host::LogLines() {
    const std::lock_guard lock(mutex_);
    return log_lines_;
}

// Hands out IDs 1, 2, 3 in order of first request, so URID n is uris_[n - 1] and 0 is never used.
// Asking again for a known URI returns its existing ID.
LV2_URID Lv2Host::Urid(const std::string& uri) {
    const auto found = urids_.find(uri);
    if (found != urids_.end()) {
        return found->second;
    }
    uris_.push_back(uri);
    const auto urid = static_cast<LV2_URID>(uris_.size());
    urids_.emplace(uri, urid);
    return urid;
}

LV2_URID Lv2Host::Map(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<Lv2Host*>(handle)->Urid(uri);
}

// Returns nullptr for 0 or any ID that was never handed out.
const char* Lv2Host::Unmap(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    const auto* self = static_cast<Lv2Host*>(handle);
    return urid >= 1 && urid <= self->uris_.size() ? self->uris_[urid - 1].c_str() : nullptr;
}

// Copies the job, so the plug-in may reuse its buffer as soon as this returns. Any size is
// accepted, and the call always reports success.
LV2_Worker_Status Lv2Host::Schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size,
                                    const void* data) {
    auto* self = static_cast<Lv2Host*>(handle);
    const bool inRun = self->running_ && self->InRun != nullptr;
    // When called from inside run, the InRun hook is switched off while the host locks and
    // allocates, then switched back on before returning to the plug-in.
    if (inRun) {
        self->InRun(false); // the host's own queue, not the plug-in
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    {
        const std::lock_guard lock(self->mutex_);
        self->jobs_.emplace_back(bytes, bytes + size);
    }
    self->wake_.notify_all();
    if (inRun) {
        self->InRun(true);
    }
    return LV2_WORKER_SUCCESS;
}

// Called from inside work(), on either thread. Replies are only stored here; RunWorker later
// passes them to work_response outside run.
LV2_Worker_Status Lv2Host::Respond(LV2_Worker_Respond_Handle handle, std::uint32_t size,
                                   const void* data) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    auto* self = static_cast<Lv2Host*>(handle);
    const std::lock_guard lock(self->mutex_);
    self->responses_.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

// Copies the body. Events may be added in any frame order, because RunBlock sorts them before the
// block.
void Lv2Host::AddEvent(std::uint32_t frame, LV2_URID type, const void* body, std::uint32_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(body);
    pending_.push_back({frame, type, std::vector<std::uint8_t>(bytes, bytes + size)});
}

// Builds a patch:Set whose property is the pad's URI and whose value is an atom:Path; for example,
// pad 2 gets "#pad3". Only the type and body are kept, because RunBlock writes a fresh atom header
// for each event.
void Lv2Host::SetPad(int pad, const std::string& path, std::uint32_t frame) {
    // Atoms must be 64-bit aligned, and the forge writes straight into this stack buffer.
    alignas(8) std::uint8_t buffer[8192];
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map_);
    lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame object;
    const LV2_Atom_Forge_Ref ref = lv2_atom_forge_object(&forge, &object, 0, Urid(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, Urid(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, Urid(PadUri(pad)));
    lv2_atom_forge_key(&forge, Urid(LV2_PATCH__value));
    lv2_atom_forge_path(&forge, path.c_str(), static_cast<std::uint32_t>(path.size()));
    lv2_atom_forge_pop(&forge, &object);
    const auto* atom = lv2_atom_forge_deref(&forge, ref);
    AddEvent(frame, atom->type, LV2_ATOM_BODY_CONST(atom), atom->size);
}

// Sends a bare patch:Get with no subject or property. The plug-in's patch:Set replies on the
// notify port are parsed by ReadNotify after the block.
void Lv2Host::GetPads(std::uint32_t frame) {
    alignas(8) std::uint8_t buffer[256];
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map_);
    lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame object;
    const LV2_Atom_Forge_Ref ref = lv2_atom_forge_object(&forge, &object, 0, Urid(LV2_PATCH__Get));
    lv2_atom_forge_pop(&forge, &object);
    const auto* atom = lv2_atom_forge_deref(&forge, ref);
    AddEvent(frame, atom->type, LV2_ATOM_BODY_CONST(atom), atom->size);
}

// Queues one 3-byte MIDI message; for example, Midi(0, 0x90, 36, 100) is a note-on for note 36 at
// velocity 100 on channel 1, at frame 0.
void Lv2Host::Midi(std::uint32_t frame, std::uint8_t status, std::uint8_t data1,
                   std::uint8_t data2) {
    const std::uint8_t message[3] = {status, data1, data2};
    AddEvent(frame, Urid(LV2_MIDI__MidiEvent), message, sizeof message);
}

// stable_sort keeps events on the same frame in the order they were added, so a note-off queued
// before a note-on at frame 0 still reaches the plug-in first.
std::vector<float> Lv2Host::RunBlock(std::uint32_t frames) {
    std::stable_sort(
        pending_.begin(), pending_.end(),
        [](const PendingEvent& a, const PendingEvent& b) { return a.Frame < b.Frame; });
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map_);
    lv2_atom_forge_set_buffer(&forge, input_, sizeof input_);
    LV2_Atom_Forge_Frame sequence;
    // Unit 0 makes the event time stamps audio frames.
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    for (const PendingEvent& e : pending_) {
        lv2_atom_forge_frame_time(&forge, e.Frame);
        lv2_atom_forge_atom(&forge, static_cast<std::uint32_t>(e.Body.size()), e.Type);
        lv2_atom_forge_write(&forge, e.Body.data(), static_cast<std::uint32_t>(e.Body.size()));
    }
    lv2_atom_forge_pop(&forge, &sequence);
    // Queued events are sent once only, so the next block starts empty unless new ones are added.
    pending_.clear();

    // The plug-in sees the event buffers where EventBufferShift puts them.
    const std::size_t shift = EventBufferShift;
    std::uint8_t* input = shiftedInput_ + shift;
    std::uint8_t* notify = shiftedNotify_ + shift;
    std::memcpy(input, input_, sizeof input_);
    // The notify port gets an atom:Chunk header whose size is the space left after that header.
    // This is how an LV2 host tells a plug-in how much room it has to write its output sequence.
    const LV2_Atom chunk{static_cast<std::uint32_t>(sizeof notify_ - sizeof(LV2_Atom)),
                         Urid(LV2_ATOM__Chunk)};
    std::memcpy(notify, &chunk, sizeof chunk);
    // The ports are connected again every block, so the plug-in always sees the shifted buffers
    // and the freshly sized output vectors.
    lilv_instance_connect_port(instance_, PortIndex("events_in"), input);
    lilv_instance_connect_port(instance_, PortIndex("notify"), notify);
    // The plug-in must write every frame of every output.
    block_.Left.assign(frames, 12345.0f);
    block_.Right.assign(frames, 12345.0f);
    lilv_instance_connect_port(instance_, PortIndex("out_l"), block_.Left.data());
    lilv_instance_connect_port(instance_, PortIndex("out_r"), block_.Right.data());
    // Each pad output, out_pad1 upward, gets the same 12345.0f fill, so a frame the plug-in never
    // wrote still shows that value.
    for (std::size_t pad = 0; pad < block_.Pads.size(); ++pad) {
        block_.Pads[pad].assign(frames, 12345.0f);
        lilv_instance_connect_port(instance_,
                                   PortIndex(("out_pad" + std::to_string(pad + 1)).c_str()),
                                   block_.Pads[pad].data());
    }
    // running_ lets Schedule know it was called from inside run. InRun brackets only the
    // lilv_instance_run call.
    running_ = true;
    if (InRun != nullptr) {
        InRun(true);
    }
    lilv_instance_run(instance_, frames);
    if (InRun != nullptr) {
        InRun(false);
    }
    running_ = false;
    // The plug-in's output is copied back into notify_, which ReadNotify parses. Replies from this
    // run are recorded before RunWorker delivers any worker responses.
    std::memcpy(notify_, notify, sizeof notify_);
    ReadNotify();
    RunWorker();
    // Returns a copy of the left channel; the other outputs stay in block_ until the next block.
    return block_.Left;
}

// Renders in blocks of BlockFrames and shifts each MIDI time to its block; if BlockFrames were 64,
// an event at frame 130 would go into the third block at offset 2. Events at or past frames are
// never sent, and frames of 0 gives empty outputs. The joined blocks are then cut to exactly
// frames samples.
Lv2Host::Outputs Lv2Host::RenderOutputs(std::uint32_t frames, MidiAt midiAt) {
    Outputs out;
    const auto append = [](std::vector<float>& to, const std::vector<float>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    for (std::uint32_t start = 0; start < frames; start += BlockFrames) {
        for (const auto& [at, bytes] : midiAt) {
            if (at >= start && at < start + BlockFrames) {
                AddEvent(at - start, Urid(LV2_MIDI__MidiEvent), bytes.data(),
                         static_cast<std::uint32_t>(bytes.size()));
            }
        }
        RunBlock();
        append(out.Left, block_.Left);
        append(out.Right, block_.Right);
        for (std::size_t pad = 0; pad < out.Pads.size(); ++pad) {
            append(out.Pads[pad], block_.Pads[pad]);
        }
    }
    out.Left.resize(frames);
    out.Right.resize(frames);
    for (auto& pad : out.Pads) {
        pad.resize(frames);
    }
    return out;
}

// Same as RenderOutputs, but only the left channel is returned.
std::vector<float> Lv2Host::Render(std::uint32_t frames, MidiAt midiAt) {
    return RenderOutputs(frames, std::move(midiAt)).Left;
}

// Inline mode loops, because work_response may schedule new jobs, and it stops only when there are
// no jobs and no responses left. In threaded mode it takes no jobs, makes one pass, and returns.
// Responses are collected a second time after the jobs run, so inline responses are delivered in
// the same pass.
void Lv2Host::RunWorker() {
    for (;;) {
        std::deque<std::vector<std::uint8_t>> jobs;
        std::vector<std::vector<std::uint8_t>> responses;
        {
            const std::lock_guard lock(mutex_);
            if (!threaded_) {
                jobs.swap(jobs_);
            }
            responses.swap(responses_);
        }
        if (jobs.empty() && responses.empty()) {
            return;
        }
        for (const auto& job : jobs) {
            worker_->work(lilv_instance_get_handle(instance_), Respond, this,
                          static_cast<std::uint32_t>(job.size()), job.data());
        }
        {
            const std::lock_guard lock(mutex_);
            responses.insert(responses.end(), responses_.begin(), responses_.end());
            responses_.clear();
        }
        for (const auto& response : responses) {
            worker_->work_response(lilv_instance_get_handle(instance_),
                                   static_cast<std::uint32_t>(response.size()), response.data());
        }
        if (threaded_) {
            return;
        }
    }
}

// Only patch:Set objects are read. A String value under the "#message" key is appended to
// messages_. A Path value under a pad key is stored in padPaths_ at the 0-based pad index.
// Anything else is skipped.
void Lv2Host::ReadNotify() {
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(notify_);
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
        if (event->body.type != Urid(LV2_ATOM__Object)) {
            continue;
        }
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype != Urid(LV2_PATCH__Set)) {
            continue;
        }
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, Urid(LV2_PATCH__property), &property, Urid(LV2_PATCH__value),
                            &value, 0);
        if (property == nullptr || value == nullptr) {
            continue;
        }
        const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
        if (key == Urid(std::string(PluginUri) + "#message") &&
            value->type == Urid(LV2_ATOM__String)) {
            messages_.emplace_back(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)));
            continue;
        }
        if (value->type != Urid(LV2_ATOM__Path)) {
            continue;
        }
        for (int pad = 0; pad < 16; ++pad) {
            if (key == Urid(PadUri(pad))) {
                // Keys "#pad1" to "#pad16" fill slots 0 to 15, and a later Set for the same pad
                // overwrites the earlier path.
                padPaths_[pad] = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
            }
        }
    }
}

// lilv calls this while saving. Known controls come back as a 4-byte atom:Float pointing at the
// host field. Unknown symbols get size 0, type 0 and a null pointer.
const void* Lv2Host::GetPortValue(const char* symbol, void* user, std::uint32_t* size,
                                  std::uint32_t* type) {
    auto* self = static_cast<Lv2Host*>(user);
    *size = sizeof(float);
    *type = self->Urid(LV2_ATOM__Float);
    if (const float* value = self->ControlBySymbol(symbol)) {
        return value;
    }
    *size = 0;
    *type = 0;
    return nullptr;
}

// Uses the same symbol scheme as the constructor. Returns null for any unknown symbol.
float* Lv2Host::ControlBySymbol(const std::string& name) {
    if (name == "gain") {
        return &Gain;
    }
    if (name == "velocity_sensitivity") {
        return &VelocitySensitivity;
    }
    if (name == "base_note") {
        return &BaseNote;
    }
    for (std::size_t pad = 0; pad < Level.size(); ++pad) {
        const std::string prefix = "pad" + std::to_string(pad + 1);
        if (name == prefix + "_level") {
            return &Level[pad];
        }
        if (name == prefix + "_pan") {
            return &Pan[pad];
        }
        if (name == prefix + "_choke") {
            return &Choke[pad];
        }
    }
    return nullptr;
}

// Accepts Float, Double or Int atoms only when the size matches the type, and converts the value
// to float; an Int of 36 becomes 36.0f. Other types, wrong sizes and unknown symbols are ignored.
// memcpy avoids reading a misaligned value straight from the atom body.
void Lv2Host::SetPortValue(const char* symbol, void* user, const void* value, std::uint32_t size,
                           std::uint32_t type) {
    auto* self = static_cast<Lv2Host*>(user);
    float v = 0.0f;
    if (type == self->Urid(LV2_ATOM__Float) && size == sizeof(float)) {
        std::memcpy(&v, value, sizeof v);
    } else if (type == self->Urid(LV2_ATOM__Double) && size == sizeof(double)) {
        double d = 0.0;
        std::memcpy(&d, value, sizeof d);
        v = static_cast<float>(d);
    } else if (type == self->Urid(LV2_ATOM__Int) && size == sizeof(std::int32_t)) {
        std::int32_t i = 0;
        std::memcpy(&i, value, sizeof i);
        v = static_cast<float>(i);
    } else {
        return;
    }
    if (float* control = self->ControlBySymbol(symbol)) {
        *control = v;
    }
}

// Uses dir as the scratch, copy, link and save directory, and writes the state to state.ttl inside
// it. Returns false if no state could be taken or lilv_state_save reports a non-zero status.
bool Lv2Host::SaveState(const std::string& dir) {
    // As jalv saves a session: files outside it are linked from the session folder.
    LilvState* state =
        lilv_state_new_from_instance(plugin_, instance_, &map_, nullptr, dir.c_str(), dir.c_str(),
                                     dir.c_str(), GetPortValue, this, 0, features_.data());
    if (state == nullptr) {
        return false;
    }
    const int status =
        lilv_state_save(world_, &map_, &unmap_, state, nullptr, dir.c_str(), "state.ttl");
    lilv_state_free(state);
    return status == 0;
}

// Takes ownership of state and frees it. A null state, such as from a failed file or preset load,
// returns false.
bool Lv2Host::Restore(LilvState* state) {
    if (state == nullptr) {
        return false;
    }
    lilv_state_restore(state, instance_, SetPortValue, this, 0, features_.data());
    lilv_state_free(state);
    RunBlock(); // the restored pads go to the worker in the next block
    return true;
}

// Reads the state from the given file and then restores it.
bool Lv2Host::RestoreStateFile(const std::string& file) {
    return Restore(lilv_state_new_from_file(world_, &map_, nullptr, file.c_str()));
}

bool Lv2Host::RestorePreset(const std::string& uri) {
    LilvNode* node = lilv_new_uri(world_, uri.c_str());
    // The preset's resource is loaded into the world first, so that its data is available when the
    // state is built from it.
    lilv_world_load_resource(world_, node);
    LilvState* state = lilv_state_new_from_world(world_, &map_, node);
    lilv_node_free(node);
    return Restore(state);
}

} // namespace kettrik::test
