#include "platform/file_associations.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "model/atomic_file.h"
#include "model/xml_text.h"
#include "platform/mimeapps_list.h"
#include "platform/run_program.h"
#include "platform/settings_store.h"

namespace kettrik {

namespace fs = std::filesystem;

namespace {

// Files of ours are small; a larger mimeapps.list is somebody else's problem, not ours to
// rewrite.
constexpr std::uintmax_t MaxFileBytes = std::uintmax_t{4} * 1024 * 1024;

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsControl);
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsMimeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
}

bool IsValidMimeType(std::string_view type) {
    const auto slash = type.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) {
        return false;
    }
    for (std::size_t i = 0; i < type.size(); ++i) {
        if (i != slash && !IsMimeChar(type[i])) {
            return false;
        }
    }
    return true;
}

// ".KTU" -> "*.ktu"; nothing for what cannot be a plain extension.
std::optional<std::string> GlobFor(std::string_view extension) {
    if (extension.size() < 2 || extension.front() != '.' || HasControl(extension) ||
        extension.find_first_of("/\\*?[]") != std::string_view::npos) {
        return std::nullopt;
    }
    std::string glob = "*";
    for (char c : extension) {
        glob += LowerAscii(c);
    }
    return glob;
}

std::vector<std::string> GlobsFor(const FileTypeRegistration& registration) {
    std::vector<std::string> globs;
    for (const std::string& extension : registration.Extensions) {
        if (auto glob = GlobFor(extension);
            glob && std::find(globs.begin(), globs.end(), *glob) == globs.end()) {
            globs.push_back(std::move(*glob));
        }
    }
    return globs;
}

bool IsExpressible(const FileTypeRegistration& registration) {
    const std::string& name = registration.DesktopFileName;
    const bool goodDesktopName = name.size() > 8 && name.ends_with(".desktop") &&
                                 name.find('/') == std::string::npos && !HasControl(name);
    return IsValidMimeType(registration.MimeType) && goodDesktopName &&
           GlobsFor(registration).size() == registration.Extensions.size() &&
           !registration.Extensions.empty() && registration.Executable.starts_with('/') &&
           !HasControl(registration.Executable) && !registration.ApplicationName.empty();
}

// A desktop entry "string" value: backslashes doubled, line breaks not allowed.
std::string DesktopString(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else {
            out += IsControl(c) ? ' ' : c;
        }
    }
    if (!out.empty() && out.front() == ' ') {
        out.replace(0, 1, "\\s");
    }
    return out;
}

// Characters that make a word of Exec need double quotes.
constexpr std::string_view ReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

// The executable as the first word of Exec: in double quotes only when it holds a reserved
// character (desktops without a launcher of their own, xdg-open's included, take a quote in
// a plain path literally), with the characters that stay special inside quotes escaped,
// field codes' '%' doubled, and then the string value's own backslash escaping on top.
std::string ExecProgram(std::string_view path) {
    if (path.find_first_of(ReservedInExec) == std::string_view::npos) {
        std::string plain;
        for (char c : path) {
            plain += c == '%' ? "%%" : std::string(1, c);
        }
        return DesktopString(plain);
    }
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '%' ? "%%" : std::string(1, c);
    }
    quoted += '"';
    return DesktopString(quoted);
}

std::optional<std::string> ReadSmallFile(const fs::path& path) {
    std::error_code statusError;
    if (!fs::is_regular_file(path, statusError)) {
        return std::nullopt; // a FIFO or a device would hang the read
    }
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size > MaxFileBytes) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The keys of the [Desktop Entry] group, in a desktop entry's text.
std::vector<std::pair<std::string, std::string>> DesktopEntryKeys(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> keys;
    bool inGroup = false;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || line.starts_with('#') || equals == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        while (!key.empty() && key.back() == ' ') {
            key.pop_back();
        }
        while (!value.empty() && value.front() == ' ') {
            value.erase(0, 1);
        }
        keys.emplace_back(std::move(key), std::move(value));
    }
    return keys;
}

std::optional<std::string> KeyValue(const std::vector<std::pair<std::string, std::string>>& keys,
                                    std::string_view name) {
    for (const auto& [key, value] : keys) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The program an Exec value starts: its first word, with quotes and escapes undone.
std::string ExecutableOf(std::string_view exec) {
    std::string unescaped; // the string value's own escapes
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\') {
            ++i;
        }
        unescaped += exec[i];
    }
    std::string word;
    if (!unescaped.empty() && unescaped.front() == '"') {
        for (std::size_t i = 1; i < unescaped.size() && unescaped[i] != '"'; ++i) {
            if (unescaped[i] == '\\' && i + 1 < unescaped.size()) {
                ++i;
            }
            word += unescaped[i];
        }
    } else {
        word = unescaped.substr(0, unescaped.find_first_of(" \t"));
    }
    std::string program;
    for (std::size_t i = 0; i < word.size(); ++i) {
        program += word[i];
        if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == '%') {
            ++i;
        }
    }
    return program;
}

bool IsExecutableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Whether a program of this name (a path, or a name looked up in PATH) can be started.
bool CanStart(const std::string& program) {
    if (program.empty()) {
        return false;
    }
    if (program.find('/') != std::string::npos) {
        return IsExecutableFile(program);
    }
    const char* searchPath = std::getenv("PATH");
    std::istringstream folders(searchPath != nullptr ? searchPath : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && IsExecutableFile(fs::path(folder) / program)) {
            return true;
        }
    }
    return false;
}

std::vector<fs::path> SystemDataFolders() {
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::istringstream folders(value != nullptr && *value != '\0' ? value
                                                                  : "/usr/local/share:/usr/share");
    std::vector<fs::path> result;
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && folder.front() == '/') {
            result.emplace_back(folder);
        }
    }
    return result;
}

// The first entry of this name in the system's data folders is the one the desktop uses
// (after the user's own); it counts when it is shown and starts a program that is there.
bool InstalledEntryStartsAProgram(const std::string& desktopFileName) {
    for (const fs::path& folder : SystemDataFolders()) {
        const auto text = ReadSmallFile(folder / "applications" / desktopFileName);
        if (!text) {
            continue;
        }
        const auto keys = DesktopEntryKeys(*text);
        const auto exec = KeyValue(keys, "Exec");
        return KeyValue(keys, "Hidden") != "true" && exec && CanStart(ExecutableOf(*exec));
    }
    return false;
}

// The type as an installed package defines it (the system's MIME database holds it): a user
// copy would only shadow the installed one, and outlive it.
bool InstalledMimeTypeExists(const std::string& mimeType) {
    for (const fs::path& folder : SystemDataFolders()) {
        std::error_code error;
        if (fs::is_regular_file(folder / "mime" / (mimeType + ".xml"), error)) {
            return true;
        }
    }
    return false;
}

// A user entry this program wrote itself: our name and no key we do not write. Anything
// the user added or changed by hand makes it theirs, and it stays.
bool IsGeneratedEntry(const fs::path& path, const FileTypeRegistration& registration) {
    const auto text = ReadSmallFile(path);
    if (!text) {
        return false;
    }
    const auto keys = DesktopEntryKeys(*text);
    constexpr std::string_view Ours[] = {"Type",           "Name",     "Exec",
                                         "Icon",           "Terminal", "Categories",
                                         "StartupWMClass", "MimeType", "X-NSM-Capable"};
    const bool onlyOurs = std::all_of(keys.begin(), keys.end(), [&](const auto& key) {
        return std::find(std::begin(Ours), std::end(Ours), key.first) != std::end(Ours);
    });
    return onlyOurs && KeyValue(keys, "Name") == DesktopString(registration.ApplicationName);
}

enum class Outcome { Unchanged, Written, Failed };

Outcome WriteIfDifferent(const fs::path& path, const std::string& text) {
    if (ReadSmallFile(path) == text) {
        return Outcome::Unchanged;
    }
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    return WriteFileAtomically(path.string(), text) ? Outcome::Written : Outcome::Failed;
}

// A cache that is missing or older than a source it is built from has to be rebuilt.
bool IsStale(const fs::path& cache, const fs::path& source) {
    std::error_code error;
    const auto cacheTime = fs::last_write_time(cache, error);
    if (error) {
        return true;
    }
    const auto sourceTime = fs::last_write_time(source, error);
    return !error && cacheTime < sourceTime;
}

// Runs a database tool; its absence is not a failure, only a failed run is.
bool RefreshCache(const char* tool, const fs::path& folder, const fs::path& cache,
                  const fs::path& source, bool written) {
    if (!written && !IsStale(cache, source)) {
        return true;
    }
    const int status = RunProgram(tool, {folder.string()});
    return status == 0 || status == -1;
}

bool SetDefaultApplication(const FileTypeRegistration& registration) {
    const fs::path path = fs::path(ConfigHome()) / "mimeapps.list";
    std::error_code error;
    std::string contents;
    if (fs::exists(path, error)) {
        auto existing = ReadSmallFile(path);
        if (!existing) {
            return false;
        }
        contents = std::move(*existing);
    }
    const auto updated =
        WithDefaultApplication(contents, registration.MimeType, registration.DesktopFileName);
    if (!updated) {
        return true; // a default is chosen already, ours or the user's
    }
    fs::create_directories(path.parent_path(), error);
    return WriteFileAtomically(path.string(), *updated);
}

} // namespace

std::string MimeTypeForClass(std::string_view className) {
    std::string type = "application/x-";
    for (char c : className) {
        type += IsMimeChar(c) ? LowerAscii(c) : '-';
    }
    return type;
}

std::string MimePackagePath(const FileTypeRegistration& registration) {
    std::string name = registration.MimeType;
    std::replace(name.begin(), name.end(), '/', '-');
    return DataHome() + "/mime/packages/" + name + ".xml";
}

std::string DesktopEntryPath(const FileTypeRegistration& registration) {
    return DataHome() + "/applications/" + registration.DesktopFileName;
}

std::string MimePackageText(const FileTypeRegistration& registration) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info "
                       "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    text += "  <mime-type type=\"" + XmlEscaped(registration.MimeType) + "\">\n";
    text += "    <comment>" + XmlEscaped(registration.Description) + "</comment>\n";
    // Globs are matched without regard to case unless marked otherwise, so one lower-case
    // pattern serves "kick.ktu" and "KICK.KTU" alike.
    for (const std::string& glob : GlobsFor(registration)) {
        text += "    <glob pattern=\"" + XmlEscaped(glob) + "\"/>\n";
    }
    text += "  </mime-type>\n</mime-info>\n";
    return text;
}

std::string DesktopEntryText(const FileTypeRegistration& registration) {
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + DesktopString(registration.ApplicationName) + "\n";
    text += "Exec=" + ExecProgram(registration.Executable) + " %f\n";
    if (!registration.Icon.empty()) {
        text += "Icon=" + DesktopString(registration.Icon) + "\n";
    }
    text += "Terminal=false\nCategories=AudioVideo;Audio;\n";
    if (!registration.WindowClass.empty()) {
        text += "StartupWMClass=" + DesktopString(registration.WindowClass) + "\n";
    }
    text += "MimeType=" + registration.MimeType + ";\n";
    // Session managers (NSM) list the programs that speak their protocol.
    text += "X-NSM-Capable=true\n";
    return text;
}

bool RegisterFileType(const FileTypeRegistration& registration) {
    if (!IsExpressible(registration) || DataHome().empty() || ConfigHome().empty()) {
        return false;
    }
    const fs::path package = MimePackagePath(registration);
    const fs::path entry = DesktopEntryPath(registration);
    Outcome packageOutcome = Outcome::Unchanged;
    if (!InstalledMimeTypeExists(registration.MimeType)) {
        packageOutcome = WriteIfDifferent(package, MimePackageText(registration));
    } else if (ReadSmallFile(package) == MimePackageText(registration)) {
        std::error_code error; // one this program wrote before the package was installed
        packageOutcome = fs::remove(package, error) ? Outcome::Written : Outcome::Failed;
    }
    Outcome entryOutcome = Outcome::Unchanged;
    if (!InstalledEntryStartsAProgram(registration.DesktopFileName)) {
        entryOutcome = WriteIfDifferent(entry, DesktopEntryText(registration));
    } else if (IsGeneratedEntry(entry, registration)) {
        std::error_code error;
        entryOutcome = fs::remove(entry, error) ? Outcome::Written : Outcome::Failed;
    }
    bool ok = packageOutcome != Outcome::Failed && entryOutcome != Outcome::Failed;
    if (packageOutcome != Outcome::Failed) {
        const fs::path mime = package.parent_path().parent_path();
        ok = RefreshCache("update-mime-database", mime, mime / "mime.cache", package,
                          packageOutcome == Outcome::Written) &&
             ok;
    }
    std::error_code existsError;
    if (entryOutcome == Outcome::Written ||
        (entryOutcome == Outcome::Unchanged && fs::exists(entry, existsError))) {
        const fs::path applications = entry.parent_path();
        ok = RefreshCache("update-desktop-database", applications, applications / "mimeinfo.cache",
                          entry, entryOutcome == Outcome::Written) &&
             ok;
    }
    // A default that names a desktop entry which could not be written would leave the type
    // with no working program at all.
    return entryOutcome != Outcome::Failed && SetDefaultApplication(registration) && ok;
}

} // namespace kettrik
