/*
 * Moves keys that the program used to keep in section `Kettrik` into sections of their own: the
 * recent sounds and the export format. Each target section is handled at most once, guarded by its
 * own CarriedOver marker.
 */
#include "platform/settings_carry_over.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/recent_sounds.h"
#include "platform/settings_store.h"

namespace kettrik {

namespace {

void Carry(SettingsStore& settings, std::string_view section,
           const std::vector<std::string>& keys) {
    // Once marked, a section is never filled from `Kettrik` again, whatever that section holds
    // now.
    if (settings.GetInt(section, settings::CarriedOver, 0) != 0) {
        return;
    }
    for (const std::string& key : keys) {
        const std::string value = settings.GetString(settings::Kettrik, key, "");
        if (!value.empty()) {
            // Quoted again: reading took one pair of quotes off, and a recent sound's blanks
            // at either end need them.
            settings.WriteString(section, key, '"' + value + '"');
            // The old key is emptied rather than left as it was, so it is not read again there.
            settings.WriteString(settings::Kettrik, key, "");
        }
    }
    // The marker is set even when no key had a value, so a key written to `Kettrik` later is never
    // carried.
    settings.WriteInt(section, settings::CarriedOver, 1);
}

} // namespace

void CarryOverOldSettings(SettingsStore& settings) {
    std::vector<std::string> recent;
    // Keys RecentSound1, RecentSound2 and on up to MaxRecentSounds.
    for (int i = 1; i <= MaxRecentSounds; ++i) {
        recent.push_back(std::string(settings::RecentSound) + std::to_string(i));
    }
    Carry(settings, settings::RecentSounds, recent);
    Carry(settings, settings::Export, {std::string(settings::ExportFormat)});
}

} // namespace kettrik
