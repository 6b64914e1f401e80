/*
 * Keeps the list under eight numbered keys of the RecentSounds group. Reading gathers the usable,
 * distinct values in key order, and each change edits that list and writes all eight keys back.
 */
#include "platform/recent_sounds.h"

#include <algorithm>

#include "platform/settings_store.h"

namespace kettrik {

namespace {

std::string Key(int index) {
    // Keys count from 1: index 0 is the RecentSound prefix followed by "1".
    return std::string(settings::RecentSound) + std::to_string(index + 1);
}

// Quoted, so that blanks at either end of a name survive the settings file, which trims
// values and takes one pair of quotes off.
std::string Stored(const std::string& path) {
    return '"' + path + '"';
}

bool Storable(const std::string& path) {
    return !path.empty() && std::none_of(path.begin(), path.end(), [](char c) {
        // Control characters, line breaks included, and DEL are refused.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

void Write(SettingsStore& settings, const std::vector<std::string>& list) {
    // Keys past the list's end are written empty, which clears stale entries.
    for (int i = 0; i < MaxRecentSounds; ++i) {
        const auto index = static_cast<std::size_t>(i);
        settings.WriteString(settings::RecentSounds, Key(i),
                             index < list.size() ? Stored(list[index]) : std::string());
    }
}

} // namespace

std::vector<std::string> RecentSounds(const SettingsStore& settings) {
    std::vector<std::string> list;
    for (int i = 0; i < MaxRecentSounds; ++i) {
        std::string path = settings.GetString(settings::RecentSounds, Key(i), "");
        // A duplicate keeps its first, newest place.
        if (Storable(path) && std::find(list.begin(), list.end(), path) == list.end()) {
            list.push_back(std::move(path));
        }
    }
    return list;
}

void AddRecentSound(SettingsStore& settings, const std::string& path) {
    if (!Storable(path)) {
        return;
    }
    std::vector<std::string> list = RecentSounds(settings);
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    // For example, [a, b, c] with b added becomes [b, a, c]; a ninth entry, the oldest, is cut.
    list.insert(list.begin(), path);
    if (list.size() > static_cast<std::size_t>(MaxRecentSounds)) {
        list.resize(MaxRecentSounds);
    }
    Write(settings, list);
}

void RemoveRecentSound(SettingsStore& settings, const std::string& path) {
    std::vector<std::string> list = RecentSounds(settings);
    const auto end = std::remove(list.begin(), list.end(), path);
    // Writes only when the path was listed.
    if (end != list.end()) {
        list.erase(end, list.end());
        Write(settings, list);
    }
}

} // namespace kettrik
