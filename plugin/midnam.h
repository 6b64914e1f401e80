// The MIDI note names interface that Ardour defined for LV2 plug-ins and other hosts read: the
// host asks for a MIDINameDocument and a model name unique to the instance, and offers a
// feature through which the plug-in says the names have changed. Declared here as the host
// expects them; the definitions are not shipped with the LV2 headers.
#pragma once

#include <lv2/core/lv2.h>

namespace kettrik::kit {

inline constexpr const char* MidnamInterfaceUri = "http://ardour.org/lv2/midnam#interface";
inline constexpr const char* MidnamUpdateUri = "http://ardour.org/lv2/midnam#update";

} // namespace kettrik::kit

extern "C" {

struct LV2_Midnam_Interface {
    // Both return text the host hands back to free.
    char* (*midnam)(LV2_Handle instance);
    char* (*model)(LV2_Handle instance);
    void (*free)(char* text);
};

// The feature: update may be called from run().
struct LV2_Midnam {
    void* handle;
    void (*update)(void* handle);
};
}
