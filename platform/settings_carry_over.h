// Settings that earlier versions kept in section `Kettrik` (the recent sounds, the export
// format) and that now live in sections of their own, where the news cannot write.
#pragma once

namespace kettrik {

class SettingsStore;

// Moves the old keys into their new sections, once: a section that has been carried over is
// marked, so a key planted in `Kettrik` later is never taken for the program's own.
void CarryOverOldSettings(SettingsStore& settings);

} // namespace kettrik
