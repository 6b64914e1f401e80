#include "platform/user_sounds_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/test_support.h"

namespace kettrik {
namespace {

// Sets an environment variable for one test, or unsets it for a null value; restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            had_ = true;
        }
        Set(value);
    }
    ~ScopedEnv() { Set(had_ ? old_.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const char* value) {
        if (value != nullptr) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Where the user's sounds go, from what the session says about the music folder.
TEST(UserSoundsFolder, followsTheMusicFolderElseTheHomeFolder) {
    test::TempDir dir;
    const std::string home = dir.File("home");
    std::filesystem::create_directories(home + "/.config");
    struct Case {
        const char* Name;
        const char* Environment;  // XDG_MUSIC_DIR, or null
        const char* UserDirsLine; // the line of user-dirs.dirs, or null for no file
        std::string Expected;
    };
    const Case cases[] = {
        {"from the environment", "/media/music", nullptr, "/media/music/Kettrik Orvalene"},
        {"from user-dirs.dirs", nullptr, "XDG_MUSIC_DIR=\"$HOME/Musik\"",
         home + "/Musik/Kettrik Orvalene"},
        {"an absolute line", nullptr, "XDG_MUSIC_DIR=\"/srv/music\"",
         "/srv/music/Kettrik Orvalene"},
        {"a relative value is not a folder", "music", "XDG_MUSIC_DIR=\"music\"",
         home + "/Kettrik Orvalene"},
        {"the home folder itself means none", nullptr, "XDG_MUSIC_DIR=\"$HOME/\"",
         home + "/Kettrik Orvalene"},
        {"nothing said", nullptr, nullptr, home + "/Kettrik Orvalene"},
    };
    const ScopedEnv homeVariable("HOME", home.c_str());
    const ScopedEnv config("XDG_CONFIG_HOME", (home + "/.config").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ScopedEnv music("XDG_MUSIC_DIR", c.Environment);
        std::filesystem::remove(home + "/.config/user-dirs.dirs");
        if (c.UserDirsLine != nullptr) {
            std::ofstream(home + "/.config/user-dirs.dirs")
                << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                << c.UserDirsLine << "\n";
        }
        EXPECT_EQ(UserSoundsFolder(), c.Expected);
    }
}

TEST(UserSoundsFolder, isMadeOnFirstUseAndIsWritable) {
    test::TempDir dir;
    const std::string music = dir.File("not yet/Music");
    const ScopedEnv variable("XDG_MUSIC_DIR", music.c_str());
    EXPECT_FALSE(FolderIsWritable(music));
    const std::string made = MakeUserSoundsFolder();
    EXPECT_EQ(made, music + "/Kettrik Orvalene");
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_TRUE(FolderIsWritable(made));
    EXPECT_EQ(MakeUserSoundsFolder(), made); // already there

    // A music folder that cannot hold it gives nothing rather than a folder that is not one.
    const std::string file = dir.File("a file");
    std::ofstream(file) << "x";
    const ScopedEnv blocked("XDG_MUSIC_DIR", file.c_str());
    EXPECT_EQ(MakeUserSoundsFolder(), "");
}

} // namespace
} // namespace kettrik
