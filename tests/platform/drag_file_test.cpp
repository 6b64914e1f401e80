/*
 * Tests DragFile, which copies a sound file into a folder with mode 0700 under a name built from
 * the name given to Write. Each case in the table writes a copy and checks its file name, its
 * bytes and the folder's permissions. It then checks that the copy is gone once the DragFile
 * object is destroyed. The second test checks that a new Write removes the previous copy, and that
 * a failed Write leaves no file and an empty Path.
 */
#include "platform/drag_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/test_support.h"

namespace kettrik {
namespace {

namespace fs = std::filesystem;

TEST(DragFile, aCopyUnderTheSoundsNameInAPrivateFolderGoneWithItsHolder) {
    test::TempDir dir;
    // The source's own name has nothing in common with the expected names, so each expected file
    // name can only come from the name passed to Write.
    const std::string source = dir.File("00001234.wav");
    test::WriteFileBytes(source, "RIFF and the rest");
    struct Case {
        std::string Name;
        std::string File;
    };
    // An empty name becomes "untitled". A leading dot and each slash become underscores, so
    // "../../etc/passwd" turns into "_._.._etc_passwd" and ".hidden" into "_hidden".
    const Case cases[] = {
        {"kick", "kick.wav"},
        {"", "untitled.wav"},
        {".hidden", "_hidden.wav"},                   // it would not show where it is dropped
        {"../../etc/passwd", "_._.._etc_passwd.wav"}, // never leaves the folder
        {"snare 2 (dry)", "snare 2 (dry).wav"},
    };
    for (const Case& c : cases) {
        std::string written;
        {
            // The braces end this object's life before the exists check below, which is how
            // removal on destruction is tested.
            DragFile file;
            written = file.Write(source, c.Name);
            ASSERT_FALSE(written.empty()) << c.Name;
            EXPECT_EQ(fs::path(written).filename().string(), c.File) << c.Name;
            EXPECT_EQ(test::ReadFileBytes(written), "RIFF and the rest");
            struct stat folder {};
            ASSERT_EQ(::stat(fs::path(written).parent_path().c_str(), &folder), 0);
            // Only the permission bits are compared, and they must give the owner alone read,
            // write and search rights.
            EXPECT_EQ(folder.st_mode & 0777, 0700u);
        }
        EXPECT_FALSE(fs::exists(written)) << c.Name;
    }
}

TEST(DragFile, aNewNameReplacesTheOldFileAndAMissingSourceGivesNothing) {
    test::TempDir dir;
    const std::string source = dir.File("render.wav");
    test::WriteFileBytes(source, "one");
    DragFile file;
    const std::string first = file.Write(source, "kick");
    const std::string second = file.Write(source, "snare");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    // A failed Write also removes the earlier copy and clears Path, rather than keeping the last
    // good file.
    EXPECT_TRUE(file.Write(dir.File("missing.wav"), "hat").empty());
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(file.Path().empty());
}

} // namespace
} // namespace kettrik
