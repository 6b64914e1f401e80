/*
 * Builds the note-name document a host reads through the midnam interface. It holds a fixed header
 * with the escaped model name, one name set assigned to and available on all 16 MIDI channels, and
 * one note list. NoteNameDocument calls NoteName for each pad to label that pad's note. Both are
 * plain string functions with no state, so any thread may call them.
 */
#include "plugin/note_names.h"

#include <filesystem>

#include "model/xml_text.h"

namespace kettrik::kit {

std::string NoteName(int note, const std::string& soundPath) {
    // An empty path marks an empty pad; the empty result makes NoteNameDocument leave that note
    // unnamed.
    if (soundPath.empty()) {
        return {};
    }
    // stem drops the folder and only the last extension: note 36 with "/kits/kick.snd" gives "36
    // kick", and "a.b.wav" keeps "a.b".
    return std::to_string(note) + " " + std::filesystem::path(soundPath).stem().string();
}

std::string NoteNameDocument(const std::string& model, int baseNote,
                             const std::array<std::string, PadCount>& paths) {
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE MIDINameDocument PUBLIC \"-//MIDI Manufacturers Association//DTD "
        "MIDINameDocument 1.0//EN\" \"http://www.midi.org/dtds/MIDINameDocument10.dtd\">\n"
        "<MIDINameDocument>\n"
        "  <Author>Kettrik Orvalene</Author>\n"
        "  <MasterDeviceNames>\n"
        "    <Manufacturer>Kettrik Orvalene</Manufacturer>\n"
        "    <Model>" +
        XmlEscaped(model) +
        "</Model>\n"
        "    <CustomDeviceMode Name=\"Default\">\n"
        "      <ChannelNameSetAssignments>\n";
    // Every channel gets the same set, so the names show whichever channel the notes arrive on.
    for (int channel = 1; channel <= 16; ++channel) {
        doc += "        <ChannelNameSetAssign Channel=\"" + std::to_string(channel) +
               "\" NameSet=\"Pads\"/>\n";
    }
    doc += "      </ChannelNameSetAssignments>\n"
           "    </CustomDeviceMode>\n"
           "    <ChannelNameSet Name=\"Pads\">\n"
           "      <AvailableForChannels>\n";
    for (int channel = 1; channel <= 16; ++channel) {
        doc += "        <AvailableChannel Channel=\"" + std::to_string(channel) +
               "\" Available=\"true\"/>\n";
    }
    doc += "      </AvailableForChannels>\n"
           "      <UsesNoteNameList Name=\"Pads\"/>\n"
           "    </ChannelNameSet>\n"
           "    <NoteNameList Name=\"Pads\">\n";
    for (int pad = 0; pad < PadCount; ++pad) {
        // Pad k sits on baseNote + k: with baseNote 120, pads 0 to 7 name notes 120 to 127, and
        // pads 8 to 15 fall outside the MIDI range and are skipped by the test below.
        const int note = baseNote + pad;
        const std::string name = NoteName(note, paths[static_cast<std::size_t>(pad)]);
        if (!name.empty() && note >= 0 && note <= 127) {
            // The name goes through XmlEscaped because a file name may hold quotes or ampersands
            // that would end the quoted attribute early.
            doc += "      <Note Number=\"" + std::to_string(note) + "\" Name=\"" +
                   XmlEscaped(name) + "\"/>\n";
        }
    }
    doc += "    </NoteNameList>\n"
           "  </MasterDeviceNames>\n"
           "</MIDINameDocument>\n";
    return doc;
}

} // namespace kettrik::kit
