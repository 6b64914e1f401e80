#include "model/atomic_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

namespace kettrik {

namespace {

constexpr std::size_t BlockBytes = 1u << 20;

// The file a path finally names, so that a link is kept and its target written.
std::filesystem::path FollowLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) {
            break;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) {
            break;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

std::string RandomDigits() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return std::to_string(generator() % 1000000000000ull);
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The copy's name beside the target: the target's name, cut where needed so that the name
// with its suffix still fits the folder's limit, then ".tmp-" and random digits. A target
// whose name is itself near the limit can then still be written.
std::string TemporaryPathFor(const std::string& target) {
    const std::filesystem::path path(target);
    const std::string folder = FolderOf(target);
    std::string name = path.filename().string();
    std::size_t limit = NAME_MAX;
    if (const long folderLimit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
        folderLimit > 0 && static_cast<unsigned long>(folderLimit) < limit) {
        limit = static_cast<std::size_t>(folderLimit);
    }
    const std::string suffix = ".tmp-" + RandomDigits();
    const std::size_t room = limit > suffix.size() ? limit - suffix.size() : 0;
    if (name.size() > room) {
        std::size_t cut = room;
        // Never in the middle of a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u) {
            --cut;
        }
        name.resize(cut);
    }
    const std::filesystem::path parent = path.parent_path();
    return (parent.empty() ? name : (parent / name).string()) + suffix;
}

// The extended attributes a replaced file keeps: its access list and the user's own
// attributes (tags, origin, checksums). Security labels belong to the system.
bool KeptAttribute(std::string_view name) {
    return name == "system.posix_acl_access" || name.starts_with("user.");
}

// Reads a list or a value whose size can change between asking and reading.
template <typename Call> bool ReadSized(std::vector<char>& buffer, Call call) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) {
            return false;
        }
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = call(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    return false;
}

// Gives the copy the target's access list and user attributes, and takes from it an access
// list the folder's default list gave it. False when something that must be kept could not
// be copied: the target is then rewritten in place, which keeps everything.
bool CopyKeptAttributes(int from, int to) {
    std::vector<char> names;
    if (!ReadSized(names, [from](char* data, std::size_t size) {
            return ::flistxattr(from, data, size);
        })) {
        return errno == ENOTSUP;
    }
    bool targetHasAccessList = false;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (!KeptAttribute(name)) {
            continue;
        }
        targetHasAccessList = targetHasAccessList || name == "system.posix_acl_access";
        if (!ReadSized(value, [from, &name](char* data, std::size_t size) {
                return ::fgetxattr(from, name.c_str(), data, size);
            })) {
            if (errno == ENODATA) {
                continue; // removed meanwhile
            }
            return false;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    if (!targetHasAccessList && ::fremovexattr(to, "system.posix_acl_access") != 0 &&
        errno != ENODATA && errno != ENOTSUP) {
        return false;
    }
    return true;
}

// The copies that exist now, so that a signal that ends the program can remove them. Written
// and read without locks: a handler may run at any moment, on any thread.
struct LiveTemporary {
    std::atomic<int> State{0}; // 0 free, 1 being filled or emptied, 2 holds a path
    std::array<char, PATH_MAX> Path{};
};
std::array<LiveTemporary, 32> liveTemporaries;

// Flushes a folder's entries, so a rename survives a crash. Some file systems cannot flush a
// folder; that is no reason to call the write failed.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// fsync on a pipe or a terminal has nothing to flush.
bool SyncFailed(int fd) {
    return ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP;
}

// A nameless scratch file in the temporary folder, for targets whose own folder takes no
// new files.
int AnonymousScratchFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = (folder != nullptr && *folder != '\0') ? folder : "/tmp";
    pattern += "/kettrik-write-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::unlink(pattern.c_str());
    }
    return fd;
}

} // namespace

int RegisterTemporaryFile(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (std::size_t slot = 0; slot < liveTemporaries.size(); ++slot) {
        LiveTemporary& live = liveTemporaries[slot];
        int expected = 0;
        if (live.State.compare_exchange_strong(expected, 1)) {
            std::memcpy(live.Path.data(), path.c_str(), path.size() + 1);
            live.State.store(2);
            return static_cast<int>(slot);
        }
    }
    return -1;
}

void ForgetTemporaryFile(int slot) {
    if (slot >= 0 && static_cast<std::size_t>(slot) < liveTemporaries.size()) {
        liveTemporaries[static_cast<std::size_t>(slot)].State.store(0);
    }
}

void RemoveTemporaryFilesNow() {
    for (LiveTemporary& live : liveTemporaries) {
        if (live.State.load() == 2) {
            ::unlink(live.Path.data());
        }
    }
}

void FailWritesPastSizeLimit() {
    ::signal(SIGXFSZ, SIG_IGN);
}

std::string ErrorText(int errorNumber) {
    return std::error_code(errorNumber, std::generic_category()).message();
}

AtomicFileWriter::~AtomicFileWriter() {
    Abandon();
}

void AtomicFileWriter::Fail(int errorNumber) {
    if (!failed_) {
        error_ = ErrorText(errorNumber);
    }
    failed_ = true;
}

bool AtomicFileWriter::Open(const std::string& targetPath) {
    Abandon();
    failed_ = false;
    error_.clear();
    mode_ = Mode::Replace;

    struct stat existing {};
    const bool exists = ::stat(targetPath.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        Fail(errno);
        return false;
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        Fail(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A pipe without a reader would block the open for ever. The reader gets a moment to
        // arrive (a shell starts both ends at once), then the write fails.
        mode_ = Mode::Direct;
        for (int wait = 0; wait < 25; ++wait) {
            fd_ = ::open(targetPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            if (fd_ >= 0 || errno != ENXIO) {
                break;
            }
            ::usleep(20000);
        }
        if (fd_ < 0) {
            Fail(errno);
            return false;
        }
        // Writes stay non-blocking, so a reader that stops reading can be given up on.
        targetPath_ = targetPath;
        return true;
    }

    targetPath_ = FollowLinks(targetPath).string();
    if (exists) {
        // Opening for writing, without truncating, asks the system the real question: mode
        // bits, access lists, read-only mounts and immutable files all answer here.
        targetFd_ = ::open(targetPath_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (targetFd_ < 0 || ::fstat(targetFd_, &existing) != 0) {
            Fail(errno);
            CloseAll();
            return false;
        }
        if (existing.st_nlink > 1) {
            mode_ = Mode::InPlace;
        }
    }

    int createError = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string candidate = TemporaryPathFor(targetPath_);
        fd_ = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                     exists ? S_IRUSR | S_IWUSR : 0666);
        if (fd_ >= 0) {
            tempPath_ = std::move(candidate);
            tempSlot_ = RegisterTemporaryFile(tempPath_);
            break;
        }
        createError = errno;
        if (createError != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        if (!exists) {
            Fail(createError);
            return false;
        }
        // A writable file in a folder that takes no new files can still be rewritten.
        mode_ = Mode::InPlace;
        fd_ = AnonymousScratchFile();
        if (fd_ < 0) {
            Fail(errno);
            CloseAll();
            return false;
        }
        return true;
    }
    if (exists && mode_ == Mode::Replace) {
        // The copy takes the target's owner, group, access list, user attributes and mode
        // (the mode last: changing the owner clears set-id bits); where it cannot (another
        // user's file in a shared folder), the target is rewritten instead of replaced.
        struct stat copy {};
        const bool owned = ::fstat(fd_, &copy) == 0 &&
                           ((copy.st_uid == existing.st_uid && copy.st_gid == existing.st_gid) ||
                            ::fchown(fd_, existing.st_uid, existing.st_gid) == 0);
        if (!owned || !CopyKeptAttributes(targetFd_, fd_) ||
            ::fchmod(fd_, existing.st_mode & 07777) != 0) {
            mode_ = Mode::InPlace;
        }
    }
    if (mode_ == Mode::Replace && targetFd_ >= 0) {
        ::close(targetFd_);
        targetFd_ = -1;
    }
    return true;
}

void AtomicFileWriter::WriteAll(const char* data, std::size_t size) {
    if (failed_) {
        return;
    }
    while (size > 0) {
        const ssize_t done = ::write(fd_, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A pipe or device that takes no more for now: wait for it, looking at the
                // cancel flag a few times a second.
                if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
                    Fail(ECANCELED);
                    return;
                }
                pollfd ready{fd_, POLLOUT, 0};
                ::poll(&ready, 1, 100);
                continue;
            }
            Fail(errno);
            return;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
}

void AtomicFileWriter::FlushPending() {
    if (pending_.empty()) {
        return;
    }
    WriteAll(pending_.data(), pending_.size());
    pending_.clear();
}

void AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (fd_ < 0) {
        failed_ = true;
        return;
    }
    if (size >= BlockBytes) {
        FlushPending();
        WriteAll(static_cast<const char*>(data), size);
        return;
    }
    pending_.append(static_cast<const char*>(data), size);
    if (pending_.size() >= BlockBytes) {
        FlushPending();
    }
}

// Rewrites the target from the complete copy: the new length is reserved first, so a full
// disk or a size limit fails before a single old byte is overwritten; then over the old
// bytes from the start, then cut to the new length.
bool AtomicFileWriter::CopyIntoTarget() {
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    if (size < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        Fail(errno);
        return false;
    }
    struct stat before {};
    if (::fstat(targetFd_, &before) != 0) {
        Fail(errno);
        return false;
    }
    if (size > 0) {
        const int reserved = ::posix_fallocate(targetFd_, 0, size);
        // A file system that cannot reserve at all leaves the plain rewrite as the only way.
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            struct stat after {};
            if (::fstat(targetFd_, &after) == 0 && after.st_size != before.st_size) {
                [[maybe_unused]] const int undone = ::ftruncate(targetFd_, before.st_size);
            }
            Fail(reserved);
            return false;
        }
    }
    std::string block(BlockBytes, '\0');
    off_t offset = 0;
    while (offset < size) {
        const ssize_t got = ::read(fd_, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            Fail(got < 0 ? errno : EIO);
            return false;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t done = ::pwrite(targetFd_, block.data() + put,
                                          static_cast<std::size_t>(got - put), offset);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done < 0) {
                Fail(errno);
                return false;
            }
            put += done;
            offset += done;
        }
    }
    if (::ftruncate(targetFd_, size) != 0 || ::fsync(targetFd_) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0) {
        return false;
    }
    FlushPending();
    switch (mode_) {
    case Mode::Direct:
        if (!failed_ && SyncFailed(fd_)) {
            Fail(errno);
        }
        break;
    case Mode::Replace:
        if (!failed_ && ::fsync(fd_) != 0) {
            Fail(errno);
        }
        if (!failed_) {
            if (::close(fd_) != 0) {
                Fail(errno);
            }
            fd_ = -1;
        }
        if (!failed_ && ::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
            Fail(errno);
        }
        if (!failed_) {
            ForgetTemporaryFile(tempSlot_); // it is the target now
            tempSlot_ = -1;
            tempPath_.clear();
            SyncFolder(FolderOf(targetPath_));
        }
        break;
    case Mode::InPlace:
        if (!failed_) {
            CopyIntoTarget();
        }
        break;
    }
    CloseAll();
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    ForgetTemporaryFile(tempSlot_);
    tempSlot_ = -1;
    return !failed_;
}

void AtomicFileWriter::CloseAll() {
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && mode_ == Mode::Direct) {
            Fail(errno);
        }
        fd_ = -1;
    }
    if (targetFd_ >= 0) {
        if (::close(targetFd_) != 0) {
            Fail(errno);
        }
        targetFd_ = -1;
    }
}

void AtomicFileWriter::Abandon() {
    pending_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (targetFd_ >= 0) {
        ::close(targetFd_);
        targetFd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    ForgetTemporaryFile(tempSlot_);
    tempSlot_ = -1;
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* reason) {
    AtomicFileWriter writer;
    bool ok = writer.Open(path);
    if (ok) {
        writer.Write(contents);
        ok = writer.Commit();
    }
    if (!ok && reason != nullptr) {
        *reason = writer.Error();
    }
    return ok;
}

} // namespace kettrik
