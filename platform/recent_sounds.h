// The sounds the user opened or saved last, newest first, kept in the settings so that every
// window and every later start sees the same list.
#pragma once

#include <string>
#include <vector>

namespace kettrik {

class SettingsStore;

inline constexpr int MaxRecentSounds = 8;

// The list as stored; entries that cannot be paths (empty ones) are skipped.
std::vector<std::string> RecentSounds(const SettingsStore& settings);
// Puts the path at the head of the list (moving it there when it is listed already) and drops
// the oldest beyond eight. A path that the settings file cannot hold (a line break in it) is
// not listed.
void AddRecentSound(SettingsStore& settings, const std::string& path);
void RemoveRecentSound(SettingsStore& settings, const std::string& path);

} // namespace kettrik
