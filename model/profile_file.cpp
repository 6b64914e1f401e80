/*
 * Reads, edits and writes INI-style profile files held as a ProfileDocument in memory.
 * ReadProfileFile loads at most MaxProfileFileBytes from a regular file, and ParseProfileText
 * splits the text into a preamble and sections. The Find, Set and Remove functions look up keys by
 * scanning a section's lines without regard to ASCII case, and ProfileSectionIndex finds sections
 * by name when many keys are handled. FormatProfileText turns the document back into CR LF text,
 * which WriteProfileFile hands to WriteFileAtomically. The path-based helpers read the whole file
 * on each call, and WriteProfileString also rewrites it.
 */
#include "model/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "model/atomic_file.h"
#include "model/number_text.h"

namespace kettrik {

namespace {

// These are the blanks that Trim removes. LF is not among them, since parsed lines never contain
// one.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Only ASCII letters change, so the bytes of UTF-8 names compare exactly and no locale is
// consulted.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// This builds the map key of ProfileSectionIndex, trimmed and lower-cased, so "[ Common ]" and
// "common" share one entry, just as they match under EqualIgnoringCase.
std::string LowerKey(std::string_view name) {
    std::string lower(Trim(name));
    for (char& c : lower) {
        c = LowerAscii(c);
    }
    return lower;
}

// A line break inside a written name or value would start a line of its own.
std::string WithoutLineBreaks(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return result;
}

// The section name of a header line, or nothing when the line is not a header.
std::optional<std::string_view> HeaderName(std::string_view line) {
    // Leading blanks are skipped, and the name runs to the last ']' on the line, so "[a]b] x"
    // gives "a]b". Text after that ']' is not kept, and a rewrite writes only "[a]b]".
    std::size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos])) {
        ++pos;
    }
    if (pos == line.size() || line[pos] != '[') {
        return std::nullopt;
    }
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos || close < pos) {
        return std::nullopt;
    }
    return Trim(line.substr(pos + 1, close - pos - 1));
}

// Position of the line holding the key, or npos.
std::size_t FindKeyLine(const ProfileDocument::Section& section, std::string_view key) {
    // Lines without '=' are skipped. The name is the trimmed text before the first '=', so in "a =
    // b = c" the key is "a". The first match wins, so later copies of a repeated key are never
    // read or changed.
    const std::string_view wanted = Trim(key);
    for (std::size_t i = 0; i < section.Lines.size(); ++i) {
        const std::string_view line = section.Lines[i];
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos &&
            EqualIgnoringCase(Trim(line.substr(0, equals)), wanted)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Position of the first section of that name, or npos.
std::size_t FindSection(const ProfileDocument& document, std::string_view name) {
    // With duplicate section names only the first is found, which matches ProfileSectionIndex.
    const std::string_view wanted = Trim(name);
    for (std::size_t i = 0; i < document.Sections.size(); ++i) {
        if (EqualIgnoringCase(document.Sections[i].Name, wanted)) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string CutToChars(std::string_view text, std::size_t maxChars) {
    return std::string(text.substr(0, std::min(text.size(), maxChars)));
}

} // namespace

// For example, `  "x y" ` gives `x y`. A lone `"` or `'a"` stays as it is, because both ends must
// hold the same quote and there must be at least two characters. Only one pair is removed, so
// `""x""` gives `"x"`.
std::string_view UnquoteProfileValue(std::string_view value) {
    const std::string_view trimmed = Trim(value);
    if (trimmed.size() >= 2 && (trimmed.front() == '"' || trimmed.front() == '\'') &&
        trimmed.back() == trimmed.front()) {
        return trimmed.substr(1, trimmed.size() - 2);
    }
    return trimmed;
}

ProfileDocument ParseProfileText(std::string_view text) {
    ProfileDocument document;
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    // All of them, so that the first line written can never start with one that a second
    // reading would drop.
    while (text.substr(0, byteOrderMark.size()) == byteOrderMark) {
        text.remove_prefix(byteOrderMark.size());
    }
    // New lines go to the preamble until the first header, then to the newest section. The pointer
    // is set again right after each push_back, which may move the sections. Empty text gives an
    // empty document, and a text ending in LF adds no empty last line.
    std::vector<std::string>* lines = &document.Preamble;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        // Only one CR is dropped, so "a\r\r\n" keeps "a\r".
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        pos = next;
        if (const auto name = HeaderName(line)) {
            document.Sections.push_back({std::string(*name), {}});
            lines = &document.Sections.back().Lines;
        } else {
            lines->emplace_back(line);
        }
    }
    return document;
}

std::string FormatProfileText(const ProfileDocument& document) {
    // The exact length is computed first so the text is built with one allocation. Each line adds
    // 2 for CR LF, and each header adds 4 for its brackets and CR LF.
    std::size_t size = 0;
    for (const std::string& line : document.Preamble) {
        size += line.size() + 2;
    }
    for (const ProfileDocument::Section& section : document.Sections) {
        size += section.Name.size() + 4;
        for (const std::string& line : section.Lines) {
            size += line.size() + 2;
        }
    }
    std::string text;
    text.reserve(size);
    for (const std::string& line : document.Preamble) {
        text += line;
        text += "\r\n";
    }
    for (const ProfileDocument::Section& section : document.Sections) {
        text += '[';
        text += section.Name;
        text += "]\r\n";
        for (const std::string& line : section.Lines) {
            text += line;
            text += "\r\n";
        }
    }
    return text;
}

ProfileReadResult ReadProfileFile(const std::string& path, ProfileDocument& document) {
    document = ProfileDocument{};
    // Opened without waiting, then looked at: a pipe or a device is never read, since reading
    // one could wait for ever or never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // ENOTDIR counts as missing, because some part of the path is not a folder and the file
        // cannot exist.
        return errno == ENOENT || errno == ENOTDIR ? ProfileReadResult::Missing
                                                   : ProfileReadResult::Unreadable;
    }
    struct stat status {};
    // A folder is Unreadable rather than NotAFile, so WriteProfileString and SaveSound refuse it
    // instead of writing into it.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        return ProfileReadResult::Unreadable;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return ProfileReadResult::NotAFile;
    }
    // The size is not trusted (a file may grow, or report none): reading stops one byte past
    // the limit.
    std::string text;
    char buffer[65536];
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried. Any other error makes the whole file Unreadable.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        // Reading stops once the text passes the limit, so at most one buffer beyond
        // MaxProfileFileBytes is held. The document then stays the empty one set at the start.
        if (text.size() > MaxProfileFileBytes) {
            failed = true;
            break;
        }
    }
    ::close(fd);
    if (failed) {
        return ProfileReadResult::Unreadable;
    }
    // The document is filled only on success, so every failure path returns it empty.
    document = ParseProfileText(text);
    return ProfileReadResult::Read;
}

bool WriteProfileFile(const std::string& path, const ProfileDocument& document,
                      std::string* reason) {
    return WriteFileAtomically(path, FormatProfileText(document), reason);
}

std::optional<std::string> FindSectionValue(const ProfileDocument::Section& section,
                                            std::string_view key) {
    const std::size_t line = FindKeyLine(section, key);
    if (line == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view text = section.Lines[line];
    // This find cannot miss, because FindKeyLine matched only a line holding '='. Everything after
    // the first '=' is the raw value, which is then unquoted.
    return std::string(UnquoteProfileValue(text.substr(text.find('=') + 1)));
}

void SetSectionValue(ProfileDocument::Section& section, std::string_view key,
                     std::string_view value) {
    // The whole line is rebuilt from the given key. A replaced line therefore takes the caller's
    // spelling and case of the key and loses any surrounding quotes or blanks of its old value.
    // The new value is stored as given, not trimmed or quoted.
    std::string line = WithoutLineBreaks(Trim(key));
    line += '=';
    line += WithoutLineBreaks(value);
    const std::size_t existing = FindKeyLine(section, key);
    if (existing != std::string_view::npos) {
        section.Lines[existing] = std::move(line);
        return;
    }
    // A new key goes before the section's trailing blank lines, so a blank line that separates
    // this section from the next stays after it. For Lines {"a=1", "", ""} the key lands at
    // position 1.
    std::size_t insertAt = section.Lines.size();
    while (insertAt > 0 && Trim(section.Lines[insertAt - 1]).empty()) {
        --insertAt;
    }
    section.Lines.insert(section.Lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                         std::move(line));
}

void RemoveSectionValue(ProfileDocument::Section& section, std::string_view key) {
    // Only the first matching line is removed, so the next copy of a repeated key then becomes the
    // one that is read.
    const std::size_t existing = FindKeyLine(section, key);
    if (existing != std::string_view::npos) {
        section.Lines.erase(section.Lines.begin() + static_cast<std::ptrdiff_t>(existing));
    }
}

// try_emplace keeps the first position for a repeated name, so Find agrees with FindSection.
ProfileSectionIndex::ProfileSectionIndex(const ProfileDocument& document) {
    positions_.reserve(document.Sections.size());
    for (std::size_t i = 0; i < document.Sections.size(); ++i) {
        positions_.try_emplace(LowerKey(document.Sections[i].Name), i);
    }
}

const ProfileDocument::Section* ProfileSectionIndex::Find(const ProfileDocument& document,
                                                          std::string_view name) const {
    const auto found = positions_.find(LowerKey(name));
    // The position is checked against the document passed in. A document with fewer sections than
    // when the index was built gives null instead of reading past its end.
    if (found == positions_.end() || found->second >= document.Sections.size()) {
        return nullptr;
    }
    return &document.Sections[found->second];
}

ProfileDocument::Section& ProfileSectionIndex::Ensure(ProfileDocument& document,
                                                      std::string_view name) {
    // A missing name is given the current size as its position, and push_back then fills that
    // position. The returned reference may be invalidated by the next section appended to the
    // vector.
    const auto [found, added] = positions_.try_emplace(LowerKey(name), document.Sections.size());
    if (added) {
        document.Sections.push_back({WithoutLineBreaks(Trim(name)), {}});
    }
    return document.Sections[found->second];
}

std::optional<std::string> FindProfileValue(const ProfileDocument& document,
                                            std::string_view section, std::string_view key) {
    const std::size_t found = FindSection(document, section);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    return FindSectionValue(document.Sections[found], key);
}

void SetProfileValue(ProfileDocument& document, std::string_view section, std::string_view key,
                     std::string_view value) {
    // Only one key is written, so a scan is as fast as building an index.
    if (const std::size_t found = FindSection(document, section); found != std::string_view::npos) {
        SetSectionValue(document.Sections[found], key, value);
        return;
    }
    // A missing section is appended with its name trimmed and line breaks blanked, then the key is
    // set in it.
    document.Sections.push_back({WithoutLineBreaks(Trim(section)), {}});
    SetSectionValue(document.Sections.back(), key, value);
}

void RemoveProfileValue(ProfileDocument& document, std::string_view section, std::string_view key) {
    if (const std::size_t found = FindSection(document, section); found != std::string_view::npos) {
        RemoveSectionValue(document.Sections[found], key);
    }
}

std::string GetProfileString(const ProfileDocument& document, std::string_view section,
                             std::string_view key, std::string_view defaultValue,
                             std::size_t maxChars) {
    const std::optional<std::string> value = FindProfileValue(document, section, key);
    return CutToChars(value ? std::string_view(*value) : defaultValue, maxChars);
}

std::int32_t GetProfileInt(const ProfileDocument& document, std::string_view section,
                           std::string_view key, std::int32_t defaultValue) {
    const std::optional<std::string> value = FindProfileValue(document, section, key);
    // A key that is present goes through ParseInt even when its value is empty. Only a missing
    // section or key gives the default.
    return value ? ParseInt(*value) : defaultValue;
}

std::string GetProfileString(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view defaultValue,
                             std::size_t maxChars) {
    ProfileDocument document;
    // The read result is ignored. A missing, unreadable or non-regular file gives an empty
    // document, so the default is returned.
    ReadProfileFile(path, document);
    return GetProfileString(document, section, key, defaultValue, maxChars);
}

std::int32_t GetProfileInt(const std::string& path, std::string_view section, std::string_view key,
                           std::int32_t defaultValue) {
    ProfileDocument document;
    ReadProfileFile(path, document);
    return GetProfileInt(document, section, key, defaultValue);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    ProfileDocument document;
    // Only Unreadable stops the write. A missing file, a pipe or a device is written as a new
    // document holding just this key.
    if (ReadProfileFile(path, document) == ProfileReadResult::Unreadable) {
        return false;
    }
    SetProfileValue(document, section, key, value);
    return WriteProfileFile(path, document);
}

} // namespace kettrik
