// What the parameter pages need from the window that holds them: a way to have an editing
// gesture recorded, and where the sound's file lies. The main window implements it; the pages
// know nothing more of it.
#pragma once

#include <string>

namespace kettrik {

class EditorHost {
public:
    virtual void CommitChanges() = 0;
    // The folder of the sound's file, where relative WAV file names are looked for first;
    // empty for a sound that has no file yet.
    virtual std::string SoundFolder() const { return {}; }

protected:
    ~EditorHost() = default;
};

} // namespace kettrik
