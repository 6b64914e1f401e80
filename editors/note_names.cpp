/*
 * Converts between frequencies and note texts such as "A3+05": a note name, one octave digit and
 * signed cents. FrequencyToNote splits a frequency into a semitone count, an octave and the cents
 * left over, and NoteText writes that position. ReadFrequencyText reads a name, one digit and
 * cents back through NoteToFrequency. Both directions use the same ratio, so 440 Hz is A3 and C4
 * lies three semitones above it. Texts that are not notes pass through FormatGeneral and ParseReal
 * unchanged.
 */
#include "editors/note_names.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/number_text.h"

namespace kettrik {

namespace {

constexpr std::array<std::string_view, 12> Names = {"C",  "C#", "D",  "D#", "E",  "F",
                                                    "F#", "G",  "G#", "A",  "A#", "B"};

// The semitone ratio and 1/440 as the stored constants, so the texts agree digit for digit
// with the tables users compare against.
const double SemitoneRatio = std::pow(2.0, 0.08333333333333333);
constexpr double InverseA = 0.0022727272727272726;

// Far beyond any audible note, small enough for exact integer arithmetic.
constexpr double SemitoneLimit = 100000.0;

// ASCII only, so the comparison ignores locale: 'c' becomes 'C' and every other byte stays as it
// is.
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Case-insensitive on the text side only, since the names are already upper case.
bool StartsWithName(std::string_view text, std::string_view name) {
    if (text.size() < name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (UpperAscii(text[i]) != name[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string_view NoteName(int index) {
    return index >= 0 && index < 12 ? Names[static_cast<std::size_t>(index)] : std::string_view{};
}

NotePosition FrequencyToNote(double hertz) {
    NotePosition note;
    note.Octave = 4;
    if (!(hertz > 0.0) || !std::isfinite(hertz)) {
        return note;
    }
    // Semitones are counted from C4: 440 Hz gives a log ratio of 0, minus 3, so d = -3.
    const double d = std::log(hertz * InverseA) / std::log(SemitoneRatio) - 3.0;
    const double clamped = std::clamp(d, -SemitoneLimit, SemitoneLimit);
    // Rounds halves up across the audible range: d = -2.5 gives trunc(498.0) - 500 = -2, which
    // leaves the remainder within -0.5 to 0.5.
    const int n = static_cast<int>(std::trunc(clamped + 500.5)) - 500;
    note.Semitones = n;
    note.Remainder = d - n;
    // Floor, not truncation, so notes below C4 fall into lower octaves: n = -3 gives octaves -1,
    // Octave 3 and Index -3 + 12 = 9, which is A.
    const int octaves = static_cast<int>(std::floor(n / 12.0));
    note.Octave = 4 + octaves;
    note.Index = n - 12 * octaves;
    return note;
}

double NoteToFrequency(int index, int octave, double cents) {
    const double exponent = index + 12.0 * (octave - 4.0) + 3.0 + cents * 0.01;
    const double hertz = 440.0 * std::pow(SemitoneRatio, exponent);
    return std::isfinite(hertz) ? hertz : 0.0;
}

std::string NoteText(const NotePosition& note) {
    std::string cents = FormatGeneral(std::fabs(note.Remainder * 100.0), 2);
    // Pads a one-character cents text to two characters, so "5" becomes "05".
    if (cents.size() < 2) {
        cents.insert(0, 2 - cents.size(), '0');
    }
    return std::string(NoteName(note.Index)) + FormatInt(note.Octave) +
           (note.Remainder >= 0.0 ? "+" : "-") + cents;
}

std::string FrequencyText(double& value, bool snap, bool noteCapable, bool showNotes,
                          bool snapToNotes) {
    if (!noteCapable || !showNotes || !(value > 0.0) || !std::isfinite(value)) {
        return FormatGeneral(value, 5);
    }
    NotePosition note = FrequencyToNote(value);
    if (snap && snapToNotes) {
        // Snapping moves the caller's value itself to the note's exact frequency, so the text then
        // shows no cents.
        value = 440.0 * std::pow(SemitoneRatio, note.Semitones + 3.0);
        note.Remainder = 0.0;
    }
    // Octaves outside 0 to 9 are shown as numbers, so every note text has exactly one octave
    // digit, and one digit is all ReadFrequencyText reads.
    if (note.Octave < 0 || note.Octave > 9) {
        return FormatGeneral(value, 5);
    }
    return NoteText(note);
}

double ReadFrequencyText(std::string_view text) {
    // A single character cannot be a name followed by an octave.
    if (text.size() < 2) {
        return ParseReal(text);
    }
    int index = -1;
    for (int i = 0; i < 12; ++i) {
        if (StartsWithName(text, Names[static_cast<std::size_t>(i)])) {
            index = i; // the last match wins: C# over C
        }
    }
    if (index < 0) {
        return ParseReal(text);
    }
    const std::size_t nameLength = Names[static_cast<std::size_t>(index)].size();
    // A bare name such as "C#" reads as 0 Hz.
    if (text.size() <= nameLength) {
        return 0.0;
    }
    // Whatever character follows the name is the octave digit, read from the upper-cased
    // text like the name itself: "Bb3" gives the same (meaningless) octave as "BB3".
    const int octave = static_cast<unsigned char>(UpperAscii(text[nameLength])) - '0';
    // The text after the digit goes to ParseReal as cents: "A3+05" gives index 9, octave 3 and the
    // text "+05".
    const double cents = ParseReal(text.substr(nameLength + 1));
    return NoteToFrequency(index, octave, cents);
}

} // namespace kettrik
