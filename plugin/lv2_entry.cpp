// The plug-in's entry points: the LV2 descriptor and the worker and state interfaces, each a
// thin call into KitInstance.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include "plugin/kit_instance.h"
#include "plugin/kit_uris.h"
#include "plugin/midnam.h"

namespace {

using kettrik::kit::KitInstance;

KitInstance* Self(LV2_Handle handle) {
    return static_cast<KitInstance*>(handle);
}

LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
    return KitInstance::Create(rate, features);
}

void ConnectPort(LV2_Handle handle, uint32_t port, void* data) {
    Self(handle)->Connect(port, data);
}

void Activate(LV2_Handle handle) {
    Self(handle)->Activate();
}

void Run(LV2_Handle handle, uint32_t frames) {
    Self(handle)->Run(frames);
}

void Deactivate(LV2_Handle handle) {
    Self(handle)->Deactivate();
}

void Cleanup(LV2_Handle handle) {
    delete Self(handle);
}

LV2_Worker_Status Work(LV2_Handle handle, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle respondHandle, uint32_t size, const void* data) {
    return Self(handle)->Work(respond, respondHandle, size, data);
}

LV2_Worker_Status WorkResponse(LV2_Handle handle, uint32_t size, const void* data) {
    return Self(handle)->WorkResponse(size, data);
}

LV2_State_Status Save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t, const LV2_Feature* const* features) {
    return Self(handle)->Save(store, state, features);
}

LV2_State_Status Restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, uint32_t, const LV2_Feature* const* features) {
    return Self(handle)->Restore(retrieve, state, features);
}

// A copy the host frees with FreeText; null when there is no memory for it.
char* Duplicate(const std::string& text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.c_str(), text.size() + 1);
    }
    return copy;
}

char* Midnam(LV2_Handle handle) {
    try {
        return Duplicate(Self(handle)->NoteNames());
    } catch (const std::exception&) {
        return nullptr;
    }
}

char* Model(LV2_Handle handle) {
    try {
        return Duplicate(Self(handle)->Model());
    } catch (const std::exception&) {
        return nullptr;
    }
}

void FreeText(char* text) {
    std::free(text);
}

const LV2_Midnam_Interface midnamInterface = {Midnam, Model, FreeText};
const LV2_Worker_Interface workerInterface = {Work, WorkResponse, nullptr};
const LV2_State_Interface stateInterface = {Save, Restore};

const void* ExtensionData(const char* uri) {
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) {
        return &workerInterface;
    }
    if (std::strcmp(uri, LV2_STATE__interface) == 0) {
        return &stateInterface;
    }
    if (std::strcmp(uri, kettrik::kit::MidnamInterfaceUri) == 0) {
        return &midnamInterface;
    }
    return nullptr;
}

const LV2_Descriptor descriptor = {kettrik::kit::PluginUri,
                                   Instantiate,
                                   ConnectPort,
                                   Activate,
                                   Run,
                                   Deactivate,
                                   Cleanup,
                                   ExtensionData};

} // namespace

// LV2_SYMBOL_EXPORT carries the extern "C" itself.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
