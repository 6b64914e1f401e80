#include "plugin/note_names.h"

#include <filesystem>

namespace kettrik::kit {

namespace {

// Text as an XML attribute value holds it.
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // Control characters cannot appear in XML 1.0 at all.
            out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
            break;
        }
    }
    return out;
}

} // namespace

std::string NoteName(int note, const std::string& soundPath) {
    if (soundPath.empty()) {
        return {};
    }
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
        Escaped(model) +
        "</Model>\n"
        "    <CustomDeviceMode Name=\"Default\">\n"
        "      <ChannelNameSetAssignments>\n";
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
        const int note = baseNote + pad;
        const std::string name = NoteName(note, paths[static_cast<std::size_t>(pad)]);
        if (!name.empty() && note >= 0 && note <= 127) {
            doc += "      <Note Number=\"" + std::to_string(note) + "\" Name=\"" + Escaped(name) +
                   "\"/>\n";
        }
    }
    doc += "    </NoteNameList>\n"
           "  </MasterDeviceNames>\n"
           "</MIDINameDocument>\n";
    return doc;
}

} // namespace kettrik::kit
