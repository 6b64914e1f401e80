// Saving as careful editors do, and reading only what can be read: hard links stay one file,
// owner and mode stay the file's own, pipes and devices are written into (never replaced)
// and never read, and a failure says why. Cases that depend on another user's files run in
// the command-line test, which drops to a normal user.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/test_support.h"
#include "model/atomic_file.h"
#include "model/profile_file.h"
#include "model/sound_file.h"

namespace kettrik {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
namespace fs = std::filesystem;

std::size_t Entries(const std::string& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

ino_t Inode(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ino;
}

// A pipe whose reading end is open (without waiting), so a writer finds its reader at once.
class PipeWithReader {
public:
    explicit PipeWithReader(const std::string& path) {
        ::mkfifo(path.c_str(), 0600);
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~PipeWithReader() { ::close(fd_); }
    PipeWithReader(const PipeWithReader&) = delete;
    PipeWithReader& operator=(const PipeWithReader&) = delete;
    std::string Read() {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    int fd_ = -1;
};

TEST(CarefulWrite, hardLinkedFileIsUpdatedInPlaceForEveryName) {
    TempDir dir;
    const std::string first = dir.File("kick.ktu");
    const std::string second = dir.File("kit/kick.ktu");
    fs::create_directory(dir.File("kit"));
    WriteFileBytes(first, "old contents, longer than the new");
    fs::create_hard_link(first, second);
    const ino_t before = Inode(first);

    ASSERT_TRUE(WriteFileAtomically(first, "new"));
    EXPECT_EQ(ReadFileBytes(first), "new");
    EXPECT_EQ(ReadFileBytes(second), "new");
    EXPECT_EQ(Inode(first), before);
    EXPECT_EQ(fs::hard_link_count(first), 2u);
    EXPECT_EQ(Entries(dir.Path()), 2u); // no copy left behind
}

TEST(CarefulWrite, abandonedWriteLeavesAHardLinkedFileAlone) {
    TempDir dir;
    const std::string path = dir.File("a.ktu");
    WriteFileBytes(path, "old");
    fs::create_hard_link(path, dir.File("b.ktu"));
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(path));
        writer.Write("half of something");
    }
    EXPECT_EQ(ReadFileBytes(dir.File("b.ktu")), "old");
    EXPECT_EQ(Entries(dir.Path()), 2u);
}

TEST(CarefulWrite, replacedFileKeepsModeAndOwner) {
    TempDir dir;
    const std::string path = dir.File("shared.ktu");
    WriteFileBytes(path, "old");
    ::chmod(path.c_str(), 02640); // setgid too: chown would clear it if done after the mode
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    struct stat before {};
    ::stat(path.c_str(), &before);

    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST(CarefulWrite, newFileFollowsTheUmask) {
    TempDir dir;
    const mode_t old = ::umask(027);
    const bool written = WriteFileAtomically(dir.File("new.ktu"), "x");
    ::umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::status(dir.File("new.ktu")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(CarefulWrite, pipeIsWrittenIntoAndStaysAPipe) {
    TempDir dir;
    const std::string path = dir.File("out.wav");
    PipeWithReader pipe(path);
    ASSERT_TRUE(WriteFileAtomically(path, "through the pipe"));
    EXPECT_EQ(pipe.Read(), "through the pipe");
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_EQ(Entries(dir.Path()), 1u);
}

// Each failure is reported, with the system's reason, and nothing is left behind.
TEST(CarefulWrite, failuresSayWhy) {
    TempDir dir;
    fs::create_directory(dir.File("folder"));
    ::mkfifo(dir.File("nobody-reads").c_str(), 0600);
    WriteFileBytes(dir.File("plain"), "x");
    struct Case {
        std::string Path;
        std::string Reason;
    };
    const Case cases[] = {
        {dir.File("folder"), "Is a directory"},
        {dir.File("no/such/folder/a.ktu"), "No such file or directory"},
        {dir.File("plain/a.ktu"), "Not a directory"},
        // A pipe nobody reads fails at once instead of waiting for a reader.
        {dir.File("nobody-reads"), "No such device or address"},
        {"/dev/full", "No space left on device"},
    };
    for (const Case& c : cases) {
        if (c.Path == "/dev/full" && ::access("/dev/full", W_OK) != 0) {
            continue;
        }
        std::string reason;
        EXPECT_FALSE(WriteFileAtomically(c.Path, std::string(100000, 'd'), &reason)) << c.Path;
        EXPECT_EQ(reason, c.Reason) << c.Path;
    }
    EXPECT_EQ(Entries(dir.Path()), 3u);
    EXPECT_EQ(ReadFileBytes(dir.File("plain")), "x");
}

TEST(CarefulWrite, saveSoundIntoAFullDeviceSaysWhy) {
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full here";
    }
    auto sound = std::make_unique<Sound>();
    NewSound(*sound);
    std::string reason;
    EXPECT_FALSE(SaveSound("/dev/full", *sound, &reason));
    EXPECT_EQ(reason, "No space left on device");
}

// Readers look before they read: a pipe is never waited on, and reads as no file at all.
TEST(CarefulRead, pipesAreNeverRead) {
    TempDir dir;
    const std::string path = dir.File("sound.ktu");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ProfileDocument document;
    EXPECT_EQ(ReadProfileFile(path, document), ProfileReadResult::NotAFile);
    EXPECT_EQ(GetProfileString(path, "Kettrik", "NewsUrl", "default", 100), "default");
    EXPECT_FALSE(IsSoundFile(path));
    EXPECT_EQ(ReadCommentPreview(path), "");
    auto sound = std::make_unique<Sound>();
    LoadSound(path, *sound);
    EXPECT_EQ(sound->Count, 1);
    EXPECT_EQ(sound->SampleFrequency, 22050);
    EXPECT_EQ(sound->Oscillators[0].Enabled, Off);
}

TEST(CarefulRead, devicesAreNeverRead) {
    ProfileDocument document;
    // /dev/zero never ends; reading it would fill memory up to the size limit first.
    EXPECT_EQ(ReadProfileFile("/dev/zero", document), ProfileReadResult::NotAFile);
    EXPECT_TRUE(document.Sections.empty());
}

} // namespace
} // namespace kettrik
