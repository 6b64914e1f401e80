// Saving as careful editors do, and reading only what can be read: hard links stay one file,
// owner and mode stay the file's own, pipes and devices are written into (never replaced)
// and never read, and a failure says why. Cases that depend on another user's files run in
// the command-line test, which drops to a normal user.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/test_support.h"
#include "model/atomic_file.h"
#include "model/profile_file.h"
#include "model/sound_file.h"

namespace kettrik {
namespace {

using test::Le16;
using test::Le32;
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

std::string Attribute(const std::string& path, const char* name) {
    std::string value(65536, '\0');
    const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
    return got < 0 ? std::string("(none)") : value.substr(0, static_cast<std::size_t>(got));
}

// An access list as the kernel stores it: owner rw, user nobody rw, group r, mask rw, others
// nothing (so the mode reads 0660).
std::string AccessListGivingNobodyWrite() {
    const auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        return Le16(tag) + Le16(perm) + Le32(id);
    };
    constexpr std::uint32_t none = 0xFFFFFFFFu;
    return Le32(2) + entry(0x01, 6, none) + entry(0x02, 6, 65534) + entry(0x04, 4, none) +
           entry(0x10, 6, none) + entry(0x20, 0, none);
}

// A 1 MB tmpfs, to fill up for real. Needs root (CI runs as root); elsewhere the cases that
// need it are skipped.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& path) : path_(path) {
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

// Fills the disk of a folder until no more than `room` bytes are free.
void FillDiskLeaving(const std::string& folder, std::uintmax_t room) {
    std::FILE* file = std::fopen((folder + "/filler").c_str(), "wb");
    const std::string block(4096, 'f');
    while (fs::space(folder).available > room &&
           std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
           std::fflush(file) == 0) {
    }
    std::fclose(file);
}

// A file-size limit for as long as it lives, with SIGXFSZ ignored the way every program of
// ours ignores it.
class SizeLimit {
public:
    explicit SizeLimit(rlim_t bytes) {
        FailWritesPastSizeLimit();
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~SizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;

private:
    rlimit saved_{};
};

// Where a save goes, and what must hold afterwards. A failed write leaves the old contents
// under every name and no copy behind; a successful one puts the new contents under every
// name and keeps what the file carried.
TEST(CarefulWrite, writeTargets) {
    const std::string oldBytes(20000, 'o');
    // The complete copy fits on the nearly full disk; the grown file beside it does not.
    const std::string newBytes(100000, 'n');
    struct Case {
        const char* Name;
        // Makes the target in the folder; returns its path and the other names of the file.
        std::function<std::vector<std::string>(const std::string& folder)> Prepare;
        bool Succeeds;
        const char* Reason;
        std::function<void(const std::string& target)> Check;
        bool NeedsRoot = false;
    };
    const auto plain = [&](const std::string& name) {
        return [&, name](const std::string& folder) {
            WriteFileBytes(folder + "/" + name, oldBytes);
            return std::vector<std::string>{folder + "/" + name};
        };
    };
    const auto linked = [&](const std::string& folder) {
        WriteFileBytes(folder + "/a.wav", oldBytes);
        fs::create_hard_link(folder + "/a.wav", folder + "/b.wav");
        return std::vector<std::string>{folder + "/a.wav", folder + "/b.wav"};
    };
    const std::string acl = AccessListGivingNobodyWrite();
    const Case cases[] = {
        {"full disk, hard-linked target",
         [&](const std::string& folder) {
             auto names = linked(folder);
             FillDiskLeaving(folder, 120 * 1024);
             return names;
         },
         false, "No space left on device", nullptr, true},
        {"size limit, replaced target", plain("a.wav"), false, "File too large", nullptr},
        {"size limit, hard-linked target", linked, false, "File too large", nullptr},
        {"access list and user attributes kept",
         [&](const std::string& folder) {
             auto names = plain("a.ktu")(folder);
             ::setxattr(names[0].c_str(), "user.origin", "field recording", 15, 0);
             ::setxattr(names[0].c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0);
             return names;
         },
         true, "",
         [&](const std::string& target) {
             EXPECT_EQ(Attribute(target, "user.origin"), "field recording");
             EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl);
             EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write);
         }},
        {"255-byte name", plain(std::string(251, 'k') + ".ktu"), true, "", nullptr},
        {"255-byte name of 2-byte characters", plain(std::string(249, 'k') + "\xc3\xa9.wav"), true,
         "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.NeedsRoot && ::geteuid() != 0) {
            continue;
        }
        TempDir dir;
        const std::string folder = dir.File("disk");
        fs::create_directory(folder);
        std::optional<SmallDisk> disk;
        if (c.NeedsRoot) {
            disk.emplace(folder);
            if (!disk->Mounted()) {
                continue;
            }
        }
        const std::vector<std::string> names = c.Prepare(folder);
        const auto entries = Entries(folder);
        std::string reason;
        bool written = false;
        if (std::string(c.Reason) == "File too large") {
            SizeLimit limit(50000);
            written = WriteFileAtomically(names[0], newBytes, &reason);
        } else {
            written = WriteFileAtomically(names[0], newBytes, &reason);
        }
        EXPECT_EQ(written, c.Succeeds);
        EXPECT_EQ(reason, c.Reason);
        for (const std::string& name : names) {
            EXPECT_TRUE(ReadFileBytes(name) == (c.Succeeds ? newBytes : oldBytes)) << name;
        }
        EXPECT_EQ(Entries(folder), entries); // no copy left behind
        if (c.Check && written) {
            c.Check(names[0]);
        }
    }
}

// A new file whose name is at the limit can be made too.
TEST(CarefulWrite, newFileWithTheLongestName) {
    TempDir dir;
    const std::string path = dir.File(std::string(251, 'n') + ".wav");
    std::string reason;
    EXPECT_TRUE(WriteFileAtomically(path, "new", &reason)) << reason;
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(Entries(dir.Path()), 1u);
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
