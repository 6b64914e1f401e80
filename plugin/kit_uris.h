// The instrument's URIs and the URIDs it maps them to when it starts.
#pragma once

#include <array>
#include <string>

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

namespace kettrik::kit {

inline constexpr int PadCount = 16;
inline constexpr const char* PluginUri = "http://www.kettrik.example/plugins/kit";

// "http://www.kettrik.example/plugins/kit#padK", K from 1.
inline std::string PadUri(int pad) {
    return std::string(PluginUri) + "#pad" + std::to_string(pad + 1);
}

// A read-only parameter: the last thing the user should know about a pad (a missing file, a
// path too long), as one line of text.
inline constexpr const char* MessageUri = "http://www.kettrik.example/plugins/kit#message";

// The port indices, as the bundle's data declare them: the main mix first among the audio
// ports, so hosts connect it by default, then one direct output per pad.
enum Port : unsigned {
    EventsInPort = 0,
    NotifyPort = 1,
    OutLeftPort = 2,
    OutRightPort = 3,
    FirstPadOutPort = 4, // pad k (from 0) at FirstPadOutPort + k
    GainPort = FirstPadOutPort + PadCount,
    VelocitySensitivityPort,
    BaseNotePort,
    // Each pad's level, pan and choke group, pad by pad: pad k's at FirstPadControlPort + 3k.
    FirstPadControlPort,
    PortCount = FirstPadControlPort + 3 * PadCount,
};

enum PadControl : unsigned { LevelControl = 0, PanControl = 1, ChokeControl = 2 };
inline constexpr int MaxChokeGroup = 8;

struct Urids {
    LV2_URID AtomPath, AtomString, AtomUrid, AtomObject, AtomBlank, AtomSequence;
    LV2_URID MidiEvent;
    LV2_URID PatchSet, PatchGet, PatchProperty, PatchValue;
    LV2_URID Message;
    std::array<LV2_URID, PadCount> Pads;

    void Map(const LV2_URID_Map& map) {
        const auto m = [&](const char* uri) { return map.map(map.handle, uri); };
        AtomPath = m(LV2_ATOM__Path);
        AtomString = m(LV2_ATOM__String);
        AtomUrid = m(LV2_ATOM__URID);
        AtomObject = m(LV2_ATOM__Object);
        AtomBlank = m(LV2_ATOM__Blank);
        AtomSequence = m(LV2_ATOM__Sequence);
        MidiEvent = m(LV2_MIDI__MidiEvent);
        PatchSet = m(LV2_PATCH__Set);
        PatchGet = m(LV2_PATCH__Get);
        PatchProperty = m(LV2_PATCH__property);
        PatchValue = m(LV2_PATCH__value);
        Message = m(MessageUri);
        for (int k = 0; k < PadCount; ++k) {
            Pads[static_cast<std::size_t>(k)] = m(PadUri(k).c_str());
        }
    }

    // The pad a URID names, or -1.
    int PadOf(LV2_URID urid) const {
        for (int k = 0; k < PadCount; ++k) {
            if (urid != 0 && Pads[static_cast<std::size_t>(k)] == urid) {
                return k;
            }
        }
        return -1;
    }
};

} // namespace kettrik::kit
