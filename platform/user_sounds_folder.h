// Where the user's own sounds and exports go by default: a folder of the program's own in the
// user's music folder, so that an example opened from a read-only installation is saved
// somewhere the user may write, and found again.
#pragma once

#include <string>

namespace kettrik {

// "$XDG_MUSIC_DIR/Kettrik Orvalene", the music folder taken from the environment or from
// $XDG_CONFIG_HOME/user-dirs.dirs; else "~/Kettrik Orvalene". Empty when there is no home
// folder either. The folder need not exist.
std::string UserSoundsFolder();

// UserSoundsFolder(), created (with its parents) if it does not exist yet. Empty when it
// cannot be had: no home folder, or a folder that cannot be created.
std::string MakeUserSoundsFolder();

// Whether the user may create files in this folder (write and search permission).
bool FolderIsWritable(const std::string& folder);

} // namespace kettrik
