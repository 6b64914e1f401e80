#pragma once

#include <string>

namespace kettrik {

// The real path of the running program, as the system knows it; empty if unknown.
std::string ExecutablePath();

// The example library that comes with a program installed as <prefix>/bin/<program>:
// <prefix>/share/kettrik-orvalene/examples. Found from the executable, never from where the
// sources were, so a package or a relocated installation finds its own copy. Empty when that
// folder does not exist.
std::string ExamplesFolderFor(const std::string& executablePath);
// The same for the running program.
std::string InstalledExamplesFolder();

} // namespace kettrik
