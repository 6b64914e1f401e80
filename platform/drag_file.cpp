/*
 * Copies a rendered sound into a drag folder inside the process's private temporary folder, under
 * a sanitised name. Write removes any earlier copy, restricts the folder to its owner, reads the
 * source whole and writes it atomically. The path is kept only on success, and Remove deletes the
 * file, then the folder if it is empty.
 */
#include "platform/drag_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/temp_wav_file.h"
#include "model/atomic_file.h"

namespace fs = std::filesystem;

namespace kettrik {

namespace {

// Example: "../kick" becomes ".._kick", then "_._kick.wav"; an empty name gives "untitled.wav".
std::string FileName(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    if (!name.empty() && name.front() == '.') {
        name.front() = '_'; // a hidden file would not show where it is dropped
    }
    return (name.empty() ? std::string("untitled") : name) + ".wav";
}

std::string Folder() {
    const std::string base = PrivateTempFolder();
    if (base.empty()) {
        return {};
    }
    const fs::path folder = fs::path(base) / "drag";
    std::error_code error;
    fs::create_directory(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        return {};
    }
    // Group and others lose all access; if this fails, the empty result makes Write give up.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    return error ? std::string() : folder.string();
}

} // namespace

DragFile::~DragFile() {
    Remove();
}

void DragFile::Remove() {
    if (path_.empty()) {
        return;
    }
    std::error_code ignored;
    fs::remove(path_, ignored);
    fs::remove(fs::path(path_).parent_path(), ignored); // only when nothing else is left there
    path_.clear();
}

std::string DragFile::Write(const std::string& source, const std::string& name) {
    // The old copy goes first, so a failed Write leaves Path() empty rather than naming a stale
    // file.
    Remove();
    const std::string folder = Folder();
    if (folder.empty()) {
        return {};
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        return {};
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return {};
    }
    const std::string path = (fs::path(folder) / FileName(name)).string();
    if (!WriteFileAtomically(path, bytes)) {
        return {};
    }
    path_ = path;
    return path_;
}

} // namespace kettrik
