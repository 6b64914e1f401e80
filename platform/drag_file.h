// The file a drag out of the window offers: a copy of the rendered sound under the sound's own
// name, in a private folder of this process, so that a file manager, a sampler or a DAW gets
// a real file with a meaningful name. The holder deletes it when the name is replaced and when
// it is destroyed, as the temporary WAV files are.
#pragma once

#include <string>

namespace kettrik {

class DragFile {
public:
    DragFile() = default;
    DragFile(const DragFile&) = delete;
    DragFile& operator=(const DragFile&) = delete;
    ~DragFile();

    // Copies `source` to <private folder>/drag/<name>.wav, written completely before it
    // appears. `name` is used as a file name only: separators and a leading dot are replaced,
    // an empty name becomes "untitled". Returns the path, or empty when it could not be
    // written.
    std::string Write(const std::string& source, const std::string& name);
    const std::string& Path() const { return path_; }

private:
    void Remove();
    std::string path_;
};

} // namespace kettrik
