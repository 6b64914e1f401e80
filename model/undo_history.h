// The undo history: each step keeps, from the snapshot before a change, only the byte range of
// the stored table that the change touched, with the count, sample frequency and selections
// of that moment. Undoing a step keeps its inverse (the bytes it overwrote) for Redo, and
// redoing puts the inverse of that back on the undo list, so the two lists trade steps
// without ever copying a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/snapshot.h"
#include "model/sound.h"

namespace kettrik {

struct UndoStep {
    std::int32_t SelectedOscillator;
    std::int32_t SelectedPage;
    std::vector<unsigned char> Bytes; // the snapshot's bytes from Offset, Bytes.size() long
    std::size_t Offset;
    std::int32_t SampleFrequency;
    std::int32_t Count;
};

// The oscillator and parameter page a step selects when it is applied.
struct StepSelection {
    std::int32_t SelectedOscillator;
    std::int32_t SelectedPage;
};

class UndoHistory {
public:
    bool Empty() const { return steps_.empty(); }
    std::size_t Size() const { return steps_.size(); }
    // The newest step, or null when there is none.
    const UndoStep* Newest() const { return steps_.empty() ? nullptr : &steps_.back(); }

    bool CanRedo() const { return !redo_.empty(); }
    std::size_t RedoSize() const { return redo_.size(); }
    const UndoStep* NewestRedo() const { return redo_.empty() ? nullptr : &redo_.back(); }

    // Keeps the snapshot's side of the change as the newest step. False when memory for the
    // step could not be had: nothing is recorded then.
    bool Record(const Snapshot& snapshot, const TableChange& change);
    void DropNewest();
    // Both lists.
    void Clear();
    // A new change makes the undone steps meaningless: their bytes belong to another table.
    void ClearRedo();

    // Applies the newest undo step to the sound and keeps its inverse (the bytes it
    // overwrote, the count and sample frequency it replaced, and the selections given, which
    // are those of the moment) as the newest redo step. Returns the selections the step
    // restores, or nothing when there is no step.
    std::optional<StepSelection> Undo(Sound& sound, int selectedOscillator, int selectedPage);
    // The same the other way: the newest redo step is applied and its inverse goes back on
    // the undo list. Nothing happens when there is none.
    std::optional<StepSelection> Redo(Sound& sound, int selectedOscillator, int selectedPage);

private:
    std::vector<UndoStep> steps_; // oldest first; steps_ grows without a limit but memory
    std::vector<UndoStep> redo_;  // the undone steps' inverses, most recently undone last
};

// Puts the step's bytes back into the table at their offset and restores Count and
// SampleFrequency. A step whose range does not lie inside the table changes nothing.
void ApplyUndoStep(Sound& sound, const UndoStep& step);

// What a commit found.
enum class CommitOutcome {
    NoChange,    // table, count and sample frequency as in the snapshot
    Recorded,    // a step was recorded and the snapshot brought up to date
    NotRecorded, // changed, but no memory for the step: the next commit finds it again
};

// The model's side of committing an edit: compare with the snapshot, record the change as a
// step and bring the snapshot up to date with the selections given.
CommitOutcome CommitTable(const Sound& sound, Snapshot& snapshot, UndoHistory& history,
                          int selectedOscillator, int selectedPage);

} // namespace kettrik
