// The MIDI note names interface that Ardour defined for LV2 plug-ins and other hosts read: the
// host asks for a MIDINameDocument and a model name unique to the instance, and offers a
// feature through which the plug-in says the names have changed. Declared here as the host
// expects them; the definitions are not shipped with the LV2 headers.
#pragma once

#include <lv2/core/lv2.h>

#define KETTRIK_MIDNAM_URI "http://ardour.org/lv2/midnam"
#define KETTRIK_MIDNAM__interface KETTRIK_MIDNAM_URI "#interface"
#define KETTRIK_MIDNAM__update KETTRIK_MIDNAM_URI "#update"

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
