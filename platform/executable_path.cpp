/*
 * Finds the running program through the /proc/self/exe link and looks for its example folder under
 * the prefix two levels up; each step returns empty on failure.
 */
#include "platform/executable_path.h"

#include <filesystem>

namespace kettrik {

std::string ExecutablePath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ExamplesFolderFor(const std::string& executablePath) {
    if (executablePath.empty()) {
        return {};
    }
    // Example: /usr/bin/prog gives the prefix /usr, so the folder is
    // /usr/share/kettrik-orvalene/examples.
    const std::filesystem::path prefix =
        std::filesystem::path(executablePath).parent_path().parent_path();
    const std::filesystem::path folder = prefix / "share" / "kettrik-orvalene" / "examples";
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder.string() : std::string();
}

std::string InstalledExamplesFolder() {
    return ExamplesFolderFor(ExecutablePath());
}

} // namespace kettrik
