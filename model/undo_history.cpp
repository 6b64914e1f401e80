#include "model/undo_history.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace kettrik {

bool UndoHistory::Record(const Snapshot& snapshot, const TableChange& change) {
    const std::size_t end = std::min(change.End, sizeof(OscillatorTable));
    const std::size_t first = std::min(change.First, end);
    try {
        UndoStep step{snapshot.SelectedOscillator, snapshot.SelectedPage, {}, first,
                      snapshot.SampleFrequency,    snapshot.Count};
        const auto* bytes = reinterpret_cast<const unsigned char*>(snapshot.Oscillators.data());
        step.Bytes.assign(bytes + first, bytes + end);
        steps_.push_back(std::move(step));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void UndoHistory::DropNewest() {
    if (!steps_.empty()) {
        steps_.pop_back();
    }
}

void UndoHistory::Clear() {
    steps_.clear();
    steps_.shrink_to_fit();
    ClearRedo();
}

void UndoHistory::ClearRedo() {
    redo_.clear();
    redo_.shrink_to_fit();
}

namespace {

// Room for one more step, so that moving a step there cannot fail half-way.
bool MakeRoom(std::vector<UndoStep>& steps) {
    if (steps.size() < steps.capacity()) {
        return true;
    }
    try {
        steps.reserve(steps.capacity() * 2 + 8);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Applies the newest step of `from` and moves it to `to` as its own inverse: the step's bytes
// trade places with the table's, its count and sample frequency with the sound's. Nothing is
// allocated, so the inverse of an edit costs what the edit cost.
std::optional<StepSelection> Exchange(std::vector<UndoStep>& from, std::vector<UndoStep>& to,
                                      Sound& sound, int selectedOscillator, int selectedPage) {
    UndoStep step = std::move(from.back());
    from.pop_back();
    const StepSelection restored{step.SelectedOscillator, step.SelectedPage};
    constexpr std::size_t size = sizeof(OscillatorTable);
    if (step.Offset <= size && step.Bytes.size() <= size - step.Offset) {
        auto* table = reinterpret_cast<unsigned char*>(sound.Oscillators.data());
        std::swap_ranges(step.Bytes.begin(), step.Bytes.end(), table + step.Offset);
    } else {
        step.Bytes.clear(); // it wrote nothing, so its inverse restores nothing
    }
    std::swap(step.Count, sound.Count);
    std::swap(step.SampleFrequency, sound.SampleFrequency);
    step.SelectedOscillator = selectedOscillator;
    step.SelectedPage = selectedPage;
    to.push_back(std::move(step)); // room was made before
    return restored;
}

} // namespace

std::optional<StepSelection> UndoHistory::Undo(Sound& sound, int selectedOscillator,
                                               int selectedPage) {
    if (steps_.empty()) {
        return std::nullopt;
    }
    if (!MakeRoom(redo_)) {
        // Undo works all the same; only what it undid cannot be redone, nor anything before.
        ClearRedo();
        const UndoStep& step = steps_.back();
        const StepSelection restored{step.SelectedOscillator, step.SelectedPage};
        ApplyUndoStep(sound, step);
        steps_.pop_back();
        return restored;
    }
    return Exchange(steps_, redo_, sound, selectedOscillator, selectedPage);
}

std::optional<StepSelection> UndoHistory::Redo(Sound& sound, int selectedOscillator,
                                               int selectedPage) {
    if (redo_.empty() || !MakeRoom(steps_)) {
        return std::nullopt;
    }
    return Exchange(redo_, steps_, sound, selectedOscillator, selectedPage);
}

void ApplyUndoStep(Sound& sound, const UndoStep& step) {
    constexpr std::size_t size = sizeof(OscillatorTable);
    if (step.Offset <= size && step.Bytes.size() <= size - step.Offset && !step.Bytes.empty()) {
        auto* table = reinterpret_cast<unsigned char*>(sound.Oscillators.data());
        std::memcpy(table + step.Offset, step.Bytes.data(), step.Bytes.size());
    }
    sound.Count = step.Count;
    sound.SampleFrequency = step.SampleFrequency;
}

CommitOutcome CommitTable(const Sound& sound, Snapshot& snapshot, UndoHistory& history,
                          int selectedOscillator, int selectedPage) {
    const TableChange change = FindChange(sound, snapshot);
    if (!change.Changed) {
        return CommitOutcome::NoChange;
    }
    history.ClearRedo();
    if (!history.Record(snapshot, change)) {
        return CommitOutcome::NotRecorded;
    }
    // Outside the changed range the snapshot already equals the table.
    auto* then = reinterpret_cast<unsigned char*>(snapshot.Oscillators.data());
    const auto* now = reinterpret_cast<const unsigned char*>(sound.Oscillators.data());
    if (change.End > change.First && change.End <= sizeof(OscillatorTable)) {
        std::memcpy(then + change.First, now + change.First, change.End - change.First);
    }
    snapshot.Count = sound.Count;
    snapshot.SampleFrequency = sound.SampleFrequency;
    snapshot.SelectedOscillator = selectedOscillator;
    snapshot.SelectedPage = selectedPage;
    return CommitOutcome::Recorded;
}

} // namespace kettrik
