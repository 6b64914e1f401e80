// The kit's MIDI note names as a MIDINameDocument: each pad's note named after its sound
// ("36 kick"), so a DAW's piano roll and drum editor show what each note plays.
#pragma once

#include <array>
#include <string>

#include "plugin/kit_uris.h"

namespace kettrik::kit {

// The name a pad's note gets: its number and the sound file's name without folder or
// extension; empty for an empty pad.
std::string NoteName(int note, const std::string& soundPath);

// The document for a kit whose pad k plays the sound at paths[k] on note baseNote + k. model
// names the instance, as hosts ask.
std::string NoteNameDocument(const std::string& model, int baseNote,
                             const std::array<std::string, PadCount>& paths);

} // namespace kettrik::kit
