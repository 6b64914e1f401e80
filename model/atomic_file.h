// Writing a file so that readers see either the old contents or the new, never half of it,
// and so that a save never takes more than the user asked for.
//
// The bytes first go to a complete temporary copy. A regular file is then replaced: the copy
// is given the target's owner, group and mode, flushed to disk and renamed over it, and the
// folder is flushed. When replacing would lose something (the target has other hard links,
// or its owner or group cannot be given to the copy, or no copy can be made in its folder)
// the target is rewritten in place from the complete copy instead, so every name keeps
// seeing one file. A target that is not a regular file (a pipe, a device, /dev/stdout) is
// written into directly. A target the user may not write is refused before anything is
// written; its permissions are the user's decision, not the folder's. A replacing copy gets
// the target's access list and user attributes too; an in-place rewrite reserves the new
// length before it overwrites anything, so a full disk leaves the old contents whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace kettrik {

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter(); // an uncommitted write is abandoned and its temporary file removed

    // A flag that, once set, ends a write that waits for a slow reader (a pipe nobody
    // empties) within a tenth of a second; the write then fails. Set before Open.
    void SetCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }

    // Checks that the target may be written and creates the temporary copy beside it (a
    // symbolic link is followed, so the file it points at is written): the target's name
    // (cut to fit the folder's name limit) + ".tmp-" + random digits, created exclusively. False
    // when the target may not be written or no copy can be made; Error() then says why.
    bool Open(const std::string& targetPath);
    // Buffered; a failure is remembered and reported by Commit.
    void Write(const void* data, std::size_t size);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // True once a write has failed (or Open did not succeed): what follows is wasted.
    bool Failed() const { return failed_ || fd_ < 0; }
    // Flushes and puts the copy in place. False if anything failed (or Open did not
    // succeed); a replaced target is then unchanged and the temporary file removed.
    bool Commit();
    void Abandon();

    // Why the last Open or Commit failed, as the system words it ("Permission denied",
    // "No space left on device"); empty when nothing failed.
    const std::string& Error() const { return error_; }

private:
    enum class Mode { Replace, InPlace, Direct };

    void FlushPending();
    void WriteAll(const char* data, std::size_t size);
    void Fail(int errorNumber);
    bool CopyIntoTarget();
    void CloseAll();

    Mode mode_ = Mode::Replace;
    int fd_ = -1;         // the temporary copy, or the target itself when writing directly
    int targetFd_ = -1;   // the existing target, opened for writing (in-place updates)
    std::string pending_; // written in large blocks
    std::string targetPath_;
    std::string tempPath_; // empty when the copy has no name
    int tempSlot_ = -1;    // its entry among the files a signal removes
    std::string error_;
    bool failed_ = false;
    const std::atomic<bool>* cancel_ = nullptr;
};

// The whole file in one go. When it fails and reason is given, *reason says why.
bool WriteFileAtomically(const std::string& path, std::string_view contents,
                         std::string* reason = nullptr);

// Files of this process that must go if it is killed. Register returns an entry for Forget
// (-1 when there is no room: the file is then only removed the ordinary way). Every copy an
// AtomicFileWriter makes is registered while it exists.
int RegisterTemporaryFile(const std::string& path);
void ForgetTemporaryFile(int slot);
// Removes the registered files; safe to call from a signal handler.
void RemoveTemporaryFilesNow();

// A write past the file-size limit (ulimit -f) then fails with "File too large" like any other
// failed write, instead of killing the program with SIGXFSZ. Every program calls it first.
void FailWritesPastSizeLimit();

// The system's wording of an error number.
std::string ErrorText(int errorNumber);

} // namespace kettrik
