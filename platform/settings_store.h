// The user's settings: named sections of string values in an INI file of the program's own,
// $XDG_CONFIG_HOME/kettrik-orvalene/kettrik-orvalene.ini (~/.config/... by default).
// Handed to whoever needs it; never a global.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kettrik {

class SettingsStore {
public:
    // The store at the standard place for this user.
    SettingsStore();
    // A store in a file of the caller's choosing (tests).
    explicit SettingsStore(std::string path);

    std::int32_t GetInt(std::string_view section, std::string_view key,
                        std::int32_t defaultValue) const;
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;
    // Creates the folder and file as needed; false when it could not be written.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, std::int32_t value);

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Every section and key the program stores, in one place.
namespace settings {
inline constexpr std::string_view Kettrik = "Kettrik";
inline constexpr std::string_view FileDialog = "KettrikFileDialog";
// The program's own later keys live apart from `Kettrik`, whose keys the news may set: a news
// text must not be able to plant a file in File > Recent Sounds or choose the export format.
inline constexpr std::string_view RecentSounds = "KettrikRecentSounds";
inline constexpr std::string_view Export = "KettrikExport";
inline constexpr std::string_view Live = "KettrikLive";
// Set in a section once older settings have been carried into it.
inline constexpr std::string_view CarriedOver = "CarriedOver";

inline constexpr std::string_view ShowNotes = "ShowNotes";
inline constexpr std::string_view SnapToNotes = "SnapToNotes";
inline constexpr std::string_view ShowTime = "ShowTime";
inline constexpr std::string_view SnapToTime = "SnapToTime";
inline constexpr std::string_view NewsAuto = "NewsAuto";
inline constexpr std::string_view NewsFrequency = "NewsFrequency";
inline constexpr std::string_view NewsConnection = "NewsConnection";
inline constexpr std::string_view LastNewsDate = "LastNewsDate";
inline constexpr std::string_view NewsUrl = "NewsUrl";
inline constexpr std::string_view AutoPlay = "AutoPlay";
// RecentSound1 (the newest) to RecentSound8: the sounds opened or saved last.
inline constexpr std::string_view RecentSound = "RecentSound";
// The format "Write WAV file..." chose last: wav16, wav24, float, flac16 or flac24.
inline constexpr std::string_view ExportFormat = "ExportFormat";
// Where the file dialog opens next time: the folder of the last file chosen, the dialog's
// size in pixels and the widths of its detail columns ("name,size,type,date").
inline constexpr std::string_view LastFolder = "LastFolder";
inline constexpr std::string_view DialogWidth = "Width";
inline constexpr std::string_view DialogHeight = "Height";
inline constexpr std::string_view ColumnWidths = "ColumnWidths";
// 0 or 1 (the default): the JACK output is connected to the system's playback ports at start.
inline constexpr std::string_view JackAutoconnect = "JackAutoconnect";
} // namespace settings

// HOME, or the account's own folder when the session has none; empty when neither is known.
std::string HomeFolder();
// $XDG_CONFIG_HOME, or ~/.config; empty when there is no home folder to put it in.
std::string ConfigHome();
// $XDG_DATA_HOME, or ~/.local/share; empty likewise.
std::string DataHome();

} // namespace kettrik
