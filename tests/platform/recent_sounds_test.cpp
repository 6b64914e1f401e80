/*
 * Checks the list of recently opened sounds kept in the settings store: newest first, at most
 * eight entries, each path once, and entries can be removed. The list lives in the settings file,
 * so a second store on the same file reads the same list. Paths must come back byte for byte, and
 * a path that cannot be stored is left out. Older settings kept in section Kettrik are moved into
 * their own sections by the first carry-over, and later carry-overs leave them alone.
 */
#include "platform/recent_sounds.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/test_support.h"
#include "platform/settings_carry_over.h"
#include "platform/settings_store.h"

namespace kettrik {
namespace {

using List = std::vector<std::string>;

// After adding 1 to 10, only the eight newest remain: 10 first, down to 3. Entries 1 and 2 fall
// off the end.
TEST(RecentSounds, newestFirstEightAtMostEachOnce) {
    test::TempDir dir;
    SettingsStore settings(dir.File("settings.ini"));
    EXPECT_TRUE(RecentSounds(settings).empty());
    for (int i = 1; i <= 10; ++i) {
        AddRecentSound(settings, "/sounds/" + std::to_string(i) + ".ktu");
    }
    const List ten = RecentSounds(settings);
    ASSERT_EQ(ten.size(), 8u);
    EXPECT_EQ(ten.front(), "/sounds/10.ktu");
    EXPECT_EQ(ten.back(), "/sounds/3.ktu");

    AddRecentSound(settings, "/sounds/5.ktu"); // opened again: to the top, not twice
    const List again = RecentSounds(settings);
    // Path 5 was already listed, so the list still has eight entries. It now reads 5, 10, 9, 8, 7,
    // 6, 4, 3, and 3 stays last.
    ASSERT_EQ(again.size(), 8u);
    EXPECT_EQ(again[0], "/sounds/5.ktu");
    EXPECT_EQ(again[1], "/sounds/10.ktu");
    EXPECT_EQ(again.back(), "/sounds/3.ktu");

    RemoveRecentSound(settings, "/sounds/10.ktu");
    // Removing a path that is not listed changes nothing.
    RemoveRecentSound(settings, "/sounds/not-listed.ktu");
    const List removed = RecentSounds(settings);
    EXPECT_EQ(removed, (List{"/sounds/5.ktu", "/sounds/9.ktu", "/sounds/8.ktu", "/sounds/7.ktu",
                             "/sounds/6.ktu", "/sounds/4.ktu", "/sounds/3.ktu"}));
    // Another store on the same file, as another window has, sees the same list.
    EXPECT_EQ(RecentSounds(SettingsStore(dir.File("settings.ini"))), removed);
}

TEST(RecentSounds, namesComeBackExactlyOrAreNotListed) {
    struct Case {
        std::string Path;
        bool Listed;
    };
    // Blanks, quotes, the characters = [ ] ; and non-ASCII bytes are kept exactly. A path with a
    // newline or carriage return, or an empty path, is not added.
    const Case cases[] = {
        {" leading and trailing blanks.ktu ", true},
        {"\"quoted\".ktu", true},
        {"/a=b/[c]/; d.ktu", true},
        {"/sounds/k\xc3\xa4sekuchen.ktu", true},
        {"/sounds/two\nlines.ktu", false},
        {"/sounds/cr\r.ktu", false},
        {"", false},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        SettingsStore settings(dir.File("settings.ini"));
        // Each case starts in a fresh folder, so the expected list is just the new path followed
        // by the older one.
        AddRecentSound(settings, "/sounds/older.ktu");
        AddRecentSound(settings, c.Path);
        const List list = RecentSounds(settings);
        if (c.Listed) {
            EXPECT_EQ(list, (List{c.Path, "/sounds/older.ktu"})) << c.Path;
        } else {
            EXPECT_EQ(list, (List{"/sounds/older.ktu"})) << c.Path;
        }
    }
}

// Earlier versions kept the list and the export format in section Kettrik, which the news may
// write. They are carried into their own sections once; what appears there later is ignored.
TEST(RecentSounds, olderSettingsAreCarriedOverOnce) {
    test::TempDir dir;
    SettingsStore settings(dir.File("settings.ini"));
    settings.WriteString(settings::Kettrik, "RecentSound1", "\" /sounds/kick.ktu \"");
    settings.WriteString(settings::Kettrik, "RecentSound2", "\"/sounds/snare.ktu\"");
    settings.WriteString(settings::Kettrik, settings::ExportFormat, "flac24");
    settings.WriteString(settings::Kettrik, settings::NewsUrl, "http://news.example/");

    CarryOverOldSettings(settings);
    EXPECT_EQ(RecentSounds(settings), (List{" /sounds/kick.ktu ", "/sounds/snare.ktu"}));
    EXPECT_EQ(settings.GetString(settings::Export, settings::ExportFormat, ""), "flac24");
    // Carried keys are cleared from Kettrik, while NewsUrl is left in place.
    EXPECT_EQ(settings.GetString(settings::Kettrik, "RecentSound1", ""), "");
    EXPECT_EQ(settings.GetString(settings::Kettrik, settings::NewsUrl, ""), "http://news.example/");

    // What a news text writes into Kettrik afterwards stays there.
    settings.WriteString(settings::Kettrik, "RecentSound1", "/etc/passwd");
    settings.WriteString(settings::Kettrik, settings::ExportFormat, "wav24");
    // A second carry-over ignores the new Kettrik values, so both the list and the format stay as
    // first carried.
    CarryOverOldSettings(settings);
    EXPECT_EQ(RecentSounds(settings), (List{" /sounds/kick.ktu ", "/sounds/snare.ktu"}));
    EXPECT_EQ(settings.GetString(settings::Export, settings::ExportFormat, ""), "flac24");
}

} // namespace
} // namespace kettrik
