#include "platform/user_sounds_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/settings_store.h"

namespace kettrik {

namespace {

constexpr const char* FolderName = "Kettrik Orvalene";
// user-dirs.dirs is a few lines; anything far longer is not one, and is not read whole.
constexpr std::size_t MaxLineChars = 4096;
constexpr int MaxLines = 256;

// The music folder named in user-dirs.dirs, as xdg-user-dirs writes it:
// XDG_MUSIC_DIR="$HOME/Music" or an absolute path in double quotes. Empty when the file has
// no usable line.
std::string MusicFolderFromUserDirs(const std::string& home) {
    const std::string config = ConfigHome();
    if (config.empty()) {
        return {};
    }
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    for (int count = 0; count < MaxLines && std::getline(file, line); ++count) {
        if (line.size() > MaxLineChars) {
            continue;
        }
        const std::string key = "XDG_MUSIC_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            value.replace(0, 5, home);
        }
        if (!value.empty() && value.front() == '/') {
            found = value; // the last line counts, as the shell reads it
        }
    }
    return found;
}

std::string MusicFolder(const std::string& home) {
    const char* value = std::getenv("XDG_MUSIC_DIR");
    std::string music =
        value != nullptr && *value == '/' ? std::string(value) : MusicFolderFromUserDirs(home);
    // A music folder set to the home folder itself means "none" to xdg-user-dirs.
    std::error_code error;
    if (!music.empty() && !home.empty() && std::filesystem::equivalent(music, home, error)) {
        return {};
    }
    return music;
}

} // namespace

std::string UserSoundsFolder() {
    const std::string home = HomeFolder();
    const std::string music = MusicFolder(home);
    if (!music.empty()) {
        return (std::filesystem::path(music) / FolderName).string();
    }
    return home.empty() ? std::string() : (std::filesystem::path(home) / FolderName).string();
}

std::string MakeUserSoundsFolder() {
    const std::string folder = UserSoundsFolder();
    if (folder.empty()) {
        return {};
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error) && FolderIsWritable(folder) ? folder
                                                                                    : std::string();
}

bool FolderIsWritable(const std::string& folder) {
    return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace kettrik
