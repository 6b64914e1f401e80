#include "engine/temp_wav_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/render.h"

namespace kettrik {

namespace {

namespace fs = std::filesystem;

fs::path TempBase() {
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        std::error_code error;
        if (value != nullptr && *value != '\0' && fs::is_directory(value, error)) {
            return value;
        }
    }
    return "/tmp";
}

std::string Hex8(std::int32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

constexpr std::string_view FolderPrefix = "kettrik-orvalene-";
constexpr const char* OwnerRecord = "instance";
constexpr const char* DragFolder = "drag";
// The third word of the record: the instance holds an flock on the record while it runs,
// which tells live from dead even across pid namespaces, where its pid means nothing.
constexpr std::string_view LockedMark = "locked";

bool IsHex8(std::string_view text) {
    return text.size() == 8 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Identifies a running process for as long as it runs: its id and its start time, which a
// later process that is given the same id cannot share. Empty without /proc.
std::string ProcessIdentity(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return {};
    }
    // "pid (name) state ppid ..."; the name may hold blanks and parentheses.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return {};
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    // The start time is the 22nd field of the line, the 20th after the name.
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    if (!fields) {
        return {};
    }
    return line.substr(0, line.find(' ')) + " " + field;
}

// A name TempWavFile makes: eight hex digits and an extension of letters and digits.
bool IsOurTempFileName(std::string_view name) {
    if (name.size() < 10 || !IsHex8(name.substr(0, 8)) || name[8] != '.') {
        return false;
    }
    return std::all_of(name.begin() + 9, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// The copy a careful writer makes beside a file while it writes it: NAME.tmp-DIGITS. A run
// that was killed leaves it behind.
bool IsWritersCopy(std::string_view name) {
    const auto mark = name.rfind(".tmp-");
    return mark != std::string_view::npos && mark + 5 < name.size() &&
           name.substr(mark + 5).find_first_not_of("0123456789") == std::string_view::npos;
}

// Owned by the user this process runs as, and not a link to something else.
bool OwnedByUs(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && status.st_uid == ::geteuid();
}

bool IsStale(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error)) ||
        !fs::is_regular_file(fs::symlink_status(folder / OwnerRecord, error)) ||
        !OwnedByUs(folder) || !OwnedByUs(folder / OwnerRecord)) {
        return false;
    }
    std::ifstream in(folder / OwnerRecord);
    std::string pid, started, mark;
    if (!(in >> pid >> started) || pid.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    if (in >> mark && mark == LockedMark) {
        // The running instance holds the lock; a lock that can be taken has no holder left.
        const int fd = ::open((folder / OwnerRecord).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }
    return ProcessIdentity(pid) != pid + " " + started;
}

// The files of a folder, when every one of them is ours to remove: regular files with the
// names we give, and (when dragFolder) any WAV named after a sound.
bool CollectOwnFiles(const fs::path& folder, bool dragFolder, std::vector<fs::path>& files) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const fs::file_status status = it->symlink_status(error);
        if (!dragFolder && name == DragFolder && fs::is_directory(status)) {
            if (!OwnedByUs(it->path()) || !CollectOwnFiles(it->path(), true, files)) {
                return false;
            }
            files.push_back(it->path()); // after its files
            continue;
        }
        const bool ours =
            dragFolder ? name.ends_with(".wav") || IsWritersCopy(name)
                       : name == OwnerRecord || IsOurTempFileName(name) || IsWritersCopy(name);
        if (!fs::is_regular_file(status) || !ours) {
            return false;
        }
        files.push_back(it->path());
    }
    return !error;
}

// Removes the folder when it holds nothing but our files; anything else keeps it whole.
bool RemoveStaleFolder(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!CollectOwnFiles(folder, false, files)) {
        return false;
    }
    std::error_code error;
    // The record goes last: a sweep cut short still knows the folder next time.
    std::stable_sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return (a.filename() == OwnerRecord) < (b.filename() == OwnerRecord);
    });
    for (const fs::path& file : files) {
        fs::remove(file, error);
    }
    return fs::remove(folder, error);
}

// Removes the private folder when the process ends; only our own files go with it.
struct PrivateFolder {
    std::string Path;
    PrivateFolder() {
        std::random_device device;
        const fs::path base = TempBase();
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[9];
            std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(device()));
            const fs::path candidate = base / (std::string(FolderPrefix) + suffix);
            std::error_code error;
            if (fs::create_directory(candidate, error)) {
                fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
                if (!error) {
                    Path = candidate.string();
                    RecordOwner();
                }
                return;
            }
            if (error) {
                return; // not a name clash: the base folder is unusable
            }
        }
    }
    int LockFd = -1; // held for as long as the process runs
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder() {
        if (!Path.empty()) {
            std::error_code ignored;
            fs::remove(fs::path(Path) / OwnerRecord, ignored);
            fs::remove(Path, ignored);
        }
        if (LockFd >= 0) {
            ::close(LockFd);
        }
    }
    void RecordOwner() {
        const std::string identity = ProcessIdentity("self");
        if (identity.empty()) {
            return; // nothing to tell a later start by; the folder is simply never swept
        }
        const fs::path record = fs::path(Path) / OwnerRecord;
        LockFd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (LockFd < 0) {
            return;
        }
        const bool locked = ::flock(LockFd, LOCK_EX | LOCK_NB) == 0;
        const std::string text =
            identity + (locked ? " " + std::string(LockedMark) : std::string()) + "\n";
        [[maybe_unused]] const ssize_t written = ::write(LockFd, text.data(), text.size());
    }
};

} // namespace

std::string PrivateTempFolder() {
    static const PrivateFolder folder;
    return folder.Path;
}

int SweepStaleTempFolders() {
    if (ProcessIdentity("self").empty()) {
        return 0; // without /proc no owner can be told alive or dead
    }
    const fs::path own = PrivateTempFolder();
    int removed = 0;
    std::error_code error;
    const fs::path base = TempBase();
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(FolderPrefix) || !IsHex8(name.substr(FolderPrefix.size())) ||
            it->path() == own) {
            continue;
        }
        if (IsStale(it->path()) && RemoveStaleFolder(it->path())) {
            ++removed;
        }
    }
    return removed;
}

TempWavFile::~TempWavFile() {
    if (!name_.empty()) {
        std::remove(name_.c_str());
    }
}

std::string TempWavFile::NewName(const std::string& extension) {
    Discard();
    const std::string folder = PrivateTempFolder();
    if (folder.empty()) {
        return name_;
    }
    const std::string suffix = extension.empty() ? ".tmp" : extension;
    // The generator's 32768 names can repeat while another holder still owns one; the file
    // is reserved exclusively, and a taken name just draws the next number.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string candidate = folder;
        candidate += '/';
        candidate += Hex8(NoiseRandomInt());
        candidate += suffix;
        errno = 0;
        if (std::FILE* reserved = std::fopen(candidate.c_str(), "wbx")) {
            std::fclose(reserved);
            name_ = candidate;
            return name_;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return name_;
}

void TempWavFile::Discard() {
    if (!name_.empty()) {
        std::remove(name_.c_str());
        name_.clear();
    }
}

std::string TempWavFile::CurrentName() {
    return name_.empty() ? NewName(".wav") : name_;
}

} // namespace kettrik
