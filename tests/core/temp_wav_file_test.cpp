/*
 * Exercises TempWavFile, which hands out numbered scratch file names in a private per-process
 * folder, and SweepStaleTempFolders, which deletes sibling folders left by instances that no
 * longer run. Names come from the noise generator, so the tests reset it with SetNoiseRandomState
 * to get a known first number or to force two holders onto the same one. Each NewName reserves its
 * file on disk and deletes the holder's previous file, and the destructor deletes the last one.
 * The sweep test builds folders beside the process's own in the shared base folder, runs one sweep
 * and checks each folder's fate.
 */
#include "engine/temp_wav_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "core/test_support.h"
#include "engine/render.h"

namespace kettrik {
namespace {

namespace fs = std::filesystem;

TEST(TempWavFile, namesAreEightHexDigitsFromTheGeneratorInAPrivateFolder) {
    // State 1 makes the first name predictable; the expected file name below depends on it.
    SetNoiseRandomState(1);
    TempWavFile temp;
    const std::string name = temp.NewName(".wav");
    ASSERT_FALSE(name.empty());
    // The generator's first number from state 1 is 41, hexadecimal 29.
    EXPECT_EQ(fs::path(name).filename(), "00000029.wav");
    const fs::path folder = fs::path(name).parent_path();
    EXPECT_EQ(folder.string(), PrivateTempFolder());
    // Masking with perms::all drops the special bits, so the check is that only the owner may
    // read, write or enter the folder.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(name)); // reserved at once, so nobody else can take it
    // Without an argument the extension is ".tmp".
    EXPECT_EQ(fs::path(temp.NewName()).extension(), ".tmp");
}

TEST(TempWavFile, newNameDeletesThePreviousFileAndDestructionTheLast) {
    std::string first, second;
    {
        TempWavFile temp;
        first = temp.NewName(".wav");
        // Gives the first file content, so the next NewName has a real, non-empty file to delete.
        test::WriteFileBytes(first, "rendered");
        second = temp.NewName(".wav");
        EXPECT_FALSE(fs::exists(first));
        EXPECT_TRUE(fs::exists(second));
        EXPECT_EQ(temp.CurrentName(), second);
    }
    EXPECT_FALSE(fs::exists(second));
}

TEST(TempWavFile, aNameHeldByAnotherHolderIsNeverReused) {
    SetNoiseRandomState(1);
    TempWavFile holder;
    const std::string taken = holder.NewName(".wav");
    test::WriteFileBytes(taken, "still playing");
    SetNoiseRandomState(1); // the generator comes round to the same number
    TempWavFile other;
    // The first candidate equals taken, whose file exists, so NewName must move on to another
    // number and leave that file and its content alone.
    const std::string name = other.NewName(".wav");
    EXPECT_NE(name, taken);
    EXPECT_EQ(test::ReadFileBytes(taken), "still playing");
}

TEST(TempWavFile, currentNameMakesAWavNameWhenNoneIsHeld) {
    TempWavFile temp;
    const std::string name = temp.CurrentName();
    const std::string file = fs::path(name).filename().string();
    // Eight hex digits plus ".wav" make 12 characters; the leading "0000" means the number is
    // expected to fit in four hex digits, below 65536.
    ASSERT_EQ(file.size(), 12u);
    EXPECT_EQ(file.substr(0, 4), "0000");
    EXPECT_EQ(file.find_first_not_of("0123456789abcdef"), 8u);
    EXPECT_EQ(file.substr(8), ".wav");
}

// A process id that ran and has ended.
std::string DeadPid() {
    // The child exits at once and waitpid reaps it, so the returned id names a process that has
    // ended.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
}

// Folders that killed instances and others left beside ours: only those marked Removed go.
TEST(SweepStaleTempFolders, removesOnlyTheFoldersOfInstancesThatNoLongerRun) {
    const fs::path own = PrivateTempFolder();
    ASSERT_FALSE(own.empty());
    // The own record starts with this process's pid and then a start value, separated by spaces;
    // both are cut out to forge records for the cases.
    const std::string ownRecord = test::ReadFileBytes((own / "instance").string());
    ASSERT_FALSE(ownRecord.empty());
    const std::string ownPid = ownRecord.substr(0, ownRecord.find(' '));
    const std::string ownStart = ownRecord.substr(
        ownPid.size() + 1, ownRecord.find(' ', ownPid.size() + 1) - ownPid.size() - 1);
    const fs::path base = own.parent_path();
    const std::string dead = DeadPid() + " 4242\n";
    const std::string deadLocked = DeadPid() + " 4242 locked\n";
    // Our own live pid, but with a start value that is not ours, so the record describes some
    // other, ended process.
    const std::string reused = ownPid + " 1\n";
    // Changing owners needs root, so the other-user case only applies as root; otherwise that
    // folder is simply ours with an ended owner and is removed.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* Name;
        const char* Folder;
        std::string Record; // empty: none
        const char* File;   // a file inside besides the record
        bool Removed;
        bool HoldLock = false;   // a running instance (in any pid namespace) holds the lock
        bool OtherUsers = false; // folder and record belong to nobody (only as root)
    };
    // Records take the forms "pid start" and "pid start locked"; with "locked" the sweep goes by
    // the lock rather than the pid, as the lock-free and lock-held cases show.
    const Case cases[] = {
        {"its owner has ended", "kettrik-orvalene-0badf00d", dead, "0000abcd.wav", true},
        {"its owner's id now belongs to another process", "kettrik-orvalene-0badf00e", reused,
         "00001234.tmp", true},
        {"its owner runs (a record without a lock)", "kettrik-orvalene-0badf00f",
         ownPid + " " + ownStart + "\n", "0000abcd.wav", false},
        {"something not ours inside", "kettrik-orvalene-0badf010", dead, "notes.txt", false},
        {"no record", "kettrik-orvalene-0badf011", "", "0000abcd.wav", false},
        {"not our name", "kettrik-orvalene-backup", dead, "0000abcd.wav", false},
        {"a careful writer's copy inside", "kettrik-orvalene-0badf013", dead,
         "0000abcd.wav.tmp-123456789", true},
        {"a drag folder inside", "kettrik-orvalene-0badf014", dead, "drag/kick.wav", true},
        {"a drag folder with something else", "kettrik-orvalene-0badf015", dead, "drag/notes.txt",
         false},
        {"its lock is free", "kettrik-orvalene-0badf016", deadLocked, "0000abcd.wav", true},
        {"its lock is held, whatever its pid", "kettrik-orvalene-0badf017", deadLocked,
         "0000abcd.wav", false, true},
        {"another user's", "kettrik-orvalene-0badf018", dead, "0000abcd.wav", !root, false, root},
    };
    std::vector<int> locks;
    for (const Case& c : cases) {
        const fs::path folder = base / c.Folder;
        fs::create_directories((folder / c.File).parent_path());
        if (!c.Record.empty()) {
            test::WriteFileBytes((folder / "instance").string(), c.Record);
        }
        test::WriteFileBytes((folder / c.File).string(), "data");
        if (c.HoldLock) {
            // The exclusive flock is held through the sweep, as a running instance would hold it,
            // and released only after the sweep has run.
            locks.push_back(::open((folder / "instance").c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
        if (c.OtherUsers) {
            for (const fs::path& path : {folder, folder / "instance", folder / c.File}) {
                ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            }
        }
    }
    // A link of our name leads elsewhere: neither it nor what it points at is touched.
    const fs::path target = base / "kettrik-orvalene-linked";
    fs::create_directory(target);
    test::WriteFileBytes((target / "instance").string(), dead);
    fs::create_directory_symlink(target, base / "kettrik-orvalene-0badf012");

    // Five cases are marked Removed, six when not running as root; the check asks only for a lower
    // bound.
    EXPECT_GE(SweepStaleTempFolders(), 4);
    for (const int fd : locks) {
        ::close(fd);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(fs::exists(base / c.Folder), !c.Removed);
        EXPECT_EQ(fs::exists(base / c.Folder / c.File), !c.Removed);
        // Removes whatever survived so these folders do not outlive the test.
        fs::remove_all(base / c.Folder);
    }
    EXPECT_TRUE(fs::exists(base / "kettrik-orvalene-0badf012"));
    EXPECT_TRUE(fs::exists(target / "instance"));
    EXPECT_TRUE(fs::exists(own / "instance"));
    fs::remove(base / "kettrik-orvalene-0badf012");
    fs::remove_all(target);
}

} // namespace
} // namespace kettrik
