/*
 * Loads and saves a Sound as a profile file. A "Common" section holds the sample frequency and the
 * last oscillator's position, and oscillator i has its own "Oscillator i" section of keys. Reading
 * goes through SectionReader, which gives a default for every missing key, so a missing or partial
 * file still yields a whole sound. Saving reads the existing file first and updates only its own
 * keys, leaving other keys and sections in place. A text field is written as a sanitized main key
 * plus, when that key cannot give the exact text back, an escaped companion key.
 */
#include "model/sound_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "model/number_text.h"
#include "model/profile_file.h"

namespace kettrik {

namespace {

constexpr std::size_t TextChars = StoredTextLimit;
constexpr std::size_t NumberChars = 62;
constexpr std::size_t PreviewChars = 127;
// A text's companion key is its own key with this appended, as in "CommentEscaped".
constexpr std::string_view CompanionSuffix = "Escaped";

// Positions count from zero, so the first oscillator's section is "Oscillator 0".
std::string SectionName(int position) {
    return "Oscillator " + FormatInt(position);
}

std::string Cut(std::string_view text, std::size_t maxChars) {
    return std::string(text.substr(0, std::min(text.size(), maxChars)));
}

// Control bytes are those below 0x20, plus DEL. Bytes of 0x80 and above pass, so UTF-8 text is
// kept.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// The text of a main key: each control character (a line break above all) as a blank, so
// that the value stays on its line and can never start a key or a section.
std::string Sanitized(std::string_view text) {
    std::string result(text);
    std::replace_if(result.begin(), result.end(), IsControl, ' ');
    return result;
}

// True when the main key alone would not give the text back.
bool NeedsCompanion(std::string_view text) {
    // Empty text needs no companion, so WriteText removes any old one. A companion is needed when
    // the text holds control characters, when reading would trim a blank at either end, or when
    // UnquoteProfileValue would strip a pair of enclosing quotes.
    if (text.empty()) {
        return false;
    }
    if (std::any_of(text.begin(), text.end(), IsControl)) {
        return true;
    }
    if (text.front() == ' ' || text.back() == ' ') {
        return true;
    }
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
           text.back() == text.front();
}

// Backslash as "\\"; control characters, quotes and a blank at either end as "\xHH".
std::string Escaped(std::string_view text) {
    // Every quote and any blank at an end is escaped, so the companion survives the reader's
    // trimming and unquoting unchanged. "  hi" becomes "\x20 hi", because only the first blank is
    // at an end.
    static constexpr char Hex[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool blankAtEnd = c == ' ' && (i == 0 || i + 1 == text.size());
        if (c == '\\') {
            result += "\\\\";
        } else if (IsControl(c) || c == '"' || c == '\'' || blankAtEnd) {
            const auto byte = static_cast<unsigned char>(c);
            result += "\\x";
            result += Hex[byte >> 4];
            result += Hex[byte & 0xF];
        } else {
            result += c;
        }
    }
    return result;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Nothing when the text is not a valid escaped text.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        // A backslash must be followed by another backslash, or by 'x' and two hex digits. A lone
        // trailing backslash, "\q" or "\x00" makes the whole companion invalid, and the main key
        // is then used.
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            result += '\\';
            ++i;
            continue;
        }
        if (text.size() - i < 4 || text[i + 1] != 'x') {
            return std::nullopt;
        }
        const int high = HexValue(text[i + 2]);
        const int low = HexValue(text[i + 3]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        result += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return result;
}

// Reads the keys of one section (which may be missing) with the reader's defaults and cuts.
class SectionReader {
public:
    // A null section is allowed, and then every key reads as its default.
    explicit SectionReader(const ProfileDocument::Section* section) : section_(section) {}

    std::optional<std::string> Find(std::string_view key) const {
        return section_ != nullptr ? FindSectionValue(*section_, key) : std::nullopt;
    }

    std::string String(std::string_view key, std::string_view defaultValue,
                       std::size_t maxChars) const {
        const std::optional<std::string> value = Find(key);
        return Cut(value ? std::string_view(*value) : defaultValue, maxChars);
    }

    // The default goes through the same cut and parse as a stored value, which is why numeric
    // defaults are given as text.
    std::int32_t Int(std::string_view key, std::string_view defaultValue) const {
        return ParseInt(String(key, defaultValue, NumberChars));
    }

    double Real(std::string_view key, std::string_view defaultValue) const {
        return ParseReal(String(key, defaultValue, NumberChars));
    }

    // The main key, or its companion when that is present and agrees with the main key.
    std::string Text(std::string_view key) const {
        // The main key is read back trimmed and unquoted, so the decoded companion is put through
        // Sanitized, unquoting and the cut and must then equal it. For example, "  hi" is stored
        // as main "  hi", which reads back as "hi", with companion "\x20 hi". Decoding gives "
        // hi", which reduces to "hi", so "  hi" is returned. A companion that disagrees with the
        // main key is ignored.
        std::string main = String(key, "", TextChars);
        const std::optional<std::string> companion = Find(std::string(key) += CompanionSuffix);
        if (!companion) {
            return main;
        }
        const std::optional<std::string> decoded = Unescaped(*companion);
        if (!decoded || Cut(UnquoteProfileValue(Sanitized(*decoded)), TextChars) != main) {
            return main;
        }
        return Cut(*decoded, TextChars);
    }

private:
    const ProfileDocument::Section* section_;
};

void WriteText(ProfileDocument::Section& section, std::string_view key, std::string_view text) {
    // The main key is written every time. The companion is then either written or removed, so one
    // left from an earlier text cannot outlive it.
    SetSectionValue(section, key, Sanitized(text));
    const std::string companionKey = std::string(key) += CompanionSuffix;
    if (NeedsCompanion(text)) {
        SetSectionValue(section, companionKey, Escaped(text));
    } else {
        RemoveSectionValue(section, companionKey);
    }
}

void ReadOscillator(const SectionReader& keys, Oscillator& o) {
    // Render state is reset first, and only the keys below come from the file. Each key has its
    // own default, so a section missing some keys still gives a whole oscillator.
    ResetRenderState(o);
    const std::int32_t enabled = keys.Int("Enabled", "0");
    // Enabled is stored as its absolute value, so -1 reads as 1. The lowest int32 becomes the
    // highest, because negating it would overflow.
    o.Enabled = enabled == std::numeric_limits<std::int32_t>::min()
                    ? std::numeric_limits<std::int32_t>::max()
                    : (enabled < 0 ? -enabled : enabled);
    o.Filter = keys.Int("Filter", "0");
    o.WaveForm = keys.Int("WaveForm", "0");
    SetText(o.WavFile, keys.Text("WavFile"));
    SetText(o.Comment, keys.Text("Comment"));
    o.LoopWav = keys.Int("LoopWav", "0");
    o.StartF = keys.Real("StartF", "2000");
    o.EndF = keys.Real("EndF", "0");
    o.StartA = keys.Real("StartA", "1");
    o.EndA = keys.Real("EndA", "0");
    o.StartT = keys.Real("StartT", "0");
    o.EndT = keys.Real("EndT", "200");
    o.AMModFac = keys.Real("AMModFac", "0");
    o.AMModBy = keys.Int("AMModBy", "-1");
    o.FMModFac = keys.Real("FMModFac", "0");
    o.FMModBy = keys.Int("FMModBy", "-1");
    o.CurveShape0 = keys.Real("CurveShape0", ".1");
    o.CurveShape1 = keys.Real("CurveShape1", "10");
    o.CurveShape2 = keys.Real("CurveShape2", "1");
    o.NoiseBW = keys.Real("NoiseBW", "0.1");
    o.NoiseChangeRate = keys.Int("NoiseChangeRate", "1");
}

void WriteOscillator(ProfileDocument::Section& section, const Oscillator& o) {
    // Render state and the link fields are not saved. In an existing section each key's line is
    // replaced where it stands, and new keys are appended in this order.
    SetSectionValue(section, "Enabled", FormatInt(o.Enabled));
    SetSectionValue(section, "Filter", FormatInt(o.Filter));
    SetSectionValue(section, "WaveForm", FormatInt(o.WaveForm));
    WriteText(section, "WavFile", GetText(o.WavFile));
    WriteText(section, "Comment", GetText(o.Comment));
    SetSectionValue(section, "LoopWav", FormatInt(o.LoopWav));
    SetSectionValue(section, "StartF", FormatFixed6(o.StartF));
    SetSectionValue(section, "EndF", FormatFixed6(o.EndF));
    SetSectionValue(section, "StartA", FormatFixed6(o.StartA));
    SetSectionValue(section, "EndA", FormatFixed6(o.EndA));
    SetSectionValue(section, "StartT", FormatFixed6(o.StartT));
    SetSectionValue(section, "EndT", FormatFixed6(o.EndT));
    SetSectionValue(section, "AMModFac", FormatFixed6(o.AMModFac));
    SetSectionValue(section, "AMModBy", FormatInt(o.AMModBy));
    SetSectionValue(section, "FMModFac", FormatFixed6(o.FMModFac));
    SetSectionValue(section, "FMModBy", FormatInt(o.FMModBy));
    SetSectionValue(section, "CurveShape0", FormatFixed6(o.CurveShape0));
    SetSectionValue(section, "CurveShape1", FormatFixed6(o.CurveShape1));
    SetSectionValue(section, "CurveShape2", FormatFixed6(o.CurveShape2));
    SetSectionValue(section, "NoiseBW", FormatFixed6(o.NoiseBW));
    SetSectionValue(section, "NoiseChangeRate", FormatInt(o.NoiseChangeRate));
}

std::int32_t CorrectedSampleFrequency(std::int32_t stored) {
    // Three stored rates are replaced by the listed ones on loading. Any other value is kept as
    // stored.
    switch (stored) {
    case 11000:
        return 11025;
    case 22000:
        return 22050;
    case 44000:
        return 44100;
    default:
        return stored;
    }
}

} // namespace

void LoadSound(const std::string& path, Sound& sound) {
    ProfileDocument document;
    // The read result is ignored. A missing or unreadable file gives an empty document, in which
    // every value takes its default and Count becomes 1.
    ReadProfileFile(path, document);
    const ProfileSectionIndex index(document);

    // Every byte of the sound is set, so equal files give equal sounds whatever the memory
    // held before; slots beyond Count hold new oscillators.
    std::memset(&sound, 0, sizeof sound);
    for (Oscillator& slot : sound.Oscillators) {
        NewOscillator(slot);
    }

    const SectionReader common(index.Find(document, "Common"));
    sound.SampleFrequency = CorrectedSampleFrequency(common.Int("SampleFrequency", "22050"));
    const std::int32_t last = common.Int("Oscillators", "0");
    // The file holds the last position, not the count, so Oscillators=3 gives Count 4. A negative
    // value gives 1, and 127 or more gives MaxOscillators.
    sound.Count = last < 0 ? 1 : (last >= MaxOscillators ? MaxOscillators : last + 1);

    for (int i = 0; i < sound.Count; ++i) {
        ReadOscillator(SectionReader(index.Find(document, SectionName(i))), sound.Oscillators[i]);
    }
    // Links are derived from the loaded envelopes rather than read from the file.
    LinkOscillators(sound.Oscillators, sound.Count);
}

bool SaveSound(const std::string& path, const Sound& sound, std::string* reason) {
    ProfileDocument document;
    if (ReadProfileFile(path, document) == ProfileReadResult::Unreadable) {
        // Writing without the old contents would drop the keys other programs keep there.
        if (reason != nullptr) {
            *reason = "the file there cannot be read, so it cannot be updated";
        }
        return false;
    }
    ProfileSectionIndex index(document);
    // The count is clamped, and Oscillators is written as count - 1 to mirror LoadSound, so Count
    // 3 writes 2. Sections beyond count left by an earlier, larger save stay in the file, and
    // LoadSound does not read them.
    const int count = std::clamp(sound.Count, 1, MaxOscillators);
    {
        // Ensure appends Common when it is missing. The reference is used up inside this block,
        // before any other section is added.
        ProfileDocument::Section& common = index.Ensure(document, "Common");
        SetSectionValue(common, "SampleFrequency", FormatInt(sound.SampleFrequency));
        SetSectionValue(common, "Oscillators", FormatInt(count - 1));
    }
    for (int i = 0; i < count; ++i) {
        WriteOscillator(index.Ensure(document, SectionName(i)), sound.Oscillators[i]);
    }
    return WriteProfileFile(path, document, reason);
}

bool IsSoundFile(const std::string& path) {
    // The default only tells a missing Oscillators key apart. Any value other than it makes the
    // path count as a sound file, whatever else the file holds.
    constexpr std::int32_t absent = 9876;
    return GetProfileInt(path, "Common", "Oscillators", absent) != absent;
}

std::string ReadCommentPreview(const std::string& path) {
    ProfileDocument document;
    ReadProfileFile(path, document);
    const ProfileSectionIndex index(document);
    // Only the first oscillator's Comment is previewed. It is decoded as on loading, then cut to
    // PreviewChars.
    return Cut(SectionReader(index.Find(document, SectionName(0))).Text("Comment"), PreviewChars);
}

} // namespace kettrik
