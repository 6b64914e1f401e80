/*
 * Tests UndoHistory together with CommitTable, which compares the live Sound against a Snapshot,
 * records the difference as an UndoStep of changed table bytes plus separately kept table fields,
 * and refreshes the snapshot so an unchanged table commits nothing. ApplyUndoStep writes a step
 * back into a Sound, while Undo and Redo move steps between the undo and redo lists, taking the
 * current selections and returning the ones to show. Sounds are compared byte for byte with
 * memcmp, so any stray write fails a test. The window's order is mirrored throughout: edit,
 * commit, and after a successful undo or redo, a fresh snapshot.
 */
#include "model/undo_history.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/oscillator_editing.h"

#include <gtest/gtest.h>

namespace kettrik {
namespace {

// Now is the live sound, Then a snapshot taken with oscillator 0 and page 0 selected, and Original
// a copy to compare against after undoing. Count 6 makes oscillators 0 to 5 part of the table.
struct Fixture {
    std::unique_ptr<Sound> Now = std::make_unique<Sound>();
    std::unique_ptr<Snapshot> Then = std::make_unique<Snapshot>();
    std::unique_ptr<Sound> Original = std::make_unique<Sound>();
    UndoHistory History;
    Fixture() {
        NewSound(*Now);
        Now->Count = 6;
        TakeSnapshot(*Then, *Now, 0, 0);
        *Original = *Now;
    }
    bool SameAsOriginal() const {
        return std::memcmp(Now.get(), Original.get(), sizeof(Sound)) == 0;
    }
};

TEST(CommitTable, twoFarApartEditsAreOneStepThatUndoesBoth) {
    Fixture f;
    f.Now->Oscillators[0].EndF = 100;
    f.Now->Oscillators[5].StartA = 0.5;
    // The step records the snapshot's earlier selections (0, 0); the 5 and 1 passed here become
    // the snapshot's and show up in the next step instead.
    ASSERT_EQ(CommitTable(*f.Now, *f.Then, f.History, 5, 1), CommitOutcome::Recorded);
    ASSERT_EQ(f.History.Size(), 1u);
    const UndoStep& step = *f.History.Newest();
    EXPECT_EQ(step.SelectedOscillator, 0); // the selections of the snapshot before the edit
    EXPECT_EQ(step.SelectedPage, 0);
    // The two edits lie five oscillators apart, yet form one step whose bytes reach from the first
    // oscillator to the sixth, so it holds more than four whole oscillators.
    EXPECT_GT(step.Bytes.size(), 4 * sizeof(Oscillator));
    // The first commit refreshed the snapshot, so committing again finds nothing.
    EXPECT_EQ(CommitTable(*f.Now, *f.Then, f.History, 5, 1), CommitOutcome::NoChange);

    ApplyUndoStep(*f.Now, step);
    EXPECT_TRUE(f.SameAsOriginal());
}

TEST(CommitTable, countOrSampleFrequencyAloneIsAStepWithoutBytes) {
    for (const bool countOnly : {true, false}) {
        Fixture f;
        if (countOnly) {
            f.Now->Count = 5; // deleting the last oscillator moves no bytes
        } else {
            f.Now->SampleFrequency = 44100;
        }
        ASSERT_EQ(CommitTable(*f.Now, *f.Then, f.History, 0, 0), CommitOutcome::Recorded);
        // Count and SampleFrequency travel in the step's own fields, so no table bytes need
        // storing.
        EXPECT_TRUE(f.History.Newest()->Bytes.empty());
        ApplyUndoStep(*f.Now, *f.History.Newest());
        EXPECT_TRUE(f.SameAsOriginal()) << countOnly;
    }
}

TEST(CommitTable, aOneFieldEditCostsOnlyItsBytes) {
    Fixture f;
    f.Now->Oscillators[3].EndT = 123.5;
    ASSERT_EQ(CommitTable(*f.Now, *f.Then, f.History, 3, 0), CommitOutcome::Recorded);
    // Only differing bytes are stored, so the step is no larger than the one double that changed.
    EXPECT_LE(f.History.Newest()->Bytes.size(), sizeof(double));
}

TEST(UndoHistory, stepsComeBackNewestFirstAndClearEmptiesIt) {
    Fixture f;
    for (int i = 1; i <= 3; ++i) {
        f.Now->Oscillators[1].EndT = 1000.0 * i;
        // Commit i passes i as the selection, but its step records i - 1, the selection the
        // previous commit left in the snapshot, so newest first the steps read 2, 1, 0.
        ASSERT_EQ(CommitTable(*f.Now, *f.Then, f.History, i, 0), CommitOutcome::Recorded);
    }
    ASSERT_EQ(f.History.Size(), 3u);
    for (int i = 2; i >= 0; --i) {
        ApplyUndoStep(*f.Now, *f.History.Newest());
        EXPECT_EQ(f.History.Newest()->SelectedOscillator, i);
        f.History.DropNewest();
        // After undoing the step of edit i + 1, the field holds edit i's value, 1000 × i; undoing
        // the first step brings back the original.
        EXPECT_EQ(f.Now->Oscillators[1].EndT,
                  i == 0 ? f.Original->Oscillators[1].EndT : 1000.0 * i);
    }
    EXPECT_TRUE(f.History.Empty());
    f.History.DropNewest(); // nothing to drop: no harm
    EXPECT_EQ(f.History.Newest(), nullptr);
    f.Now->Count = 2;
    ASSERT_EQ(CommitTable(*f.Now, *f.Then, f.History, 0, 0), CommitOutcome::Recorded);
    f.History.Clear();
    EXPECT_TRUE(f.History.Empty());
}

TEST(ApplyUndoStep, aRangeOutsideTheTableWritesNothing) {
    Fixture f;
    for (const std::size_t offset :
         {sizeof(OscillatorTable) - 2, sizeof(OscillatorTable) + 1, std::size_t(-1)}) {
        // The four 0xAB bytes would show in the byte comparison if any were written. The offsets
        // are two bytes before the table's end, so four bytes overrun it, one byte past the end,
        // and the largest size_t, where adding the size would wrap.
        const UndoStep step{0, 0, std::vector<unsigned char>(4, 0xAB), offset, 22050, 6};
        ApplyUndoStep(*f.Now, step);
        EXPECT_TRUE(f.SameAsOriginal()) << offset;
    }
}

// Sequences of edits, undos and redos as the window makes them: every edit is committed, and
// undo and redo pass the snapshot's selections and then bring the snapshot up to date. Each
// sequence must leave the sound byte for byte as one of the states its edits produced.
enum class Act { Undo, Redo, EndF, SecondEndF, Rate, Insert, Delete, Comment };

struct Sequence {
    const char* Name;
    std::vector<Act> Acts;
    int Expected;         // the state after that many edits of the sequence; 0 the original
    std::size_t UndoLeft; // steps left to undo
    std::size_t RedoLeft; // steps left to redo
};

// Applies one edit to the live sound; Undo and Redo change nothing here because the test loop
// passes them to the history.
void Edit(Sound& sound, Act act) {
    switch (act) {
    case Act::EndF:
        sound.Oscillators[2].EndF = 300.0;
        break;
    case Act::SecondEndF:
        sound.Oscillators[2].EndF = 75.0;
        break;
    case Act::Rate:
        sound.SampleFrequency = 44100;
        break;
    case Act::Insert:
        ASSERT_TRUE(InsertOscillator(sound, 1));
        break;
    case Act::Delete:
        ASSERT_TRUE(DeleteOscillator(sound, 0));
        break;
    case Act::Comment:
        SetText(sound.Oscillators[3].Comment, "snare body");
        break;
    case Act::Undo:
    case Act::Redo:
        break;
    }
}

// states holds the sound after each edit, indexed by the number of edits so far, whatever undos
// came between: in "edit after undo drops the redo", states[2] is the Comment edit applied to the
// restored original, and UndoLeft 1 counts only that edit.
TEST(UndoRedo, sequencesEndOnTheTableTheyShouldHold) {
    using enum Act;
    const Sequence sequences[] = {
        {"edit", {EndF}, 1, 1, 0},
        {"edit, undo", {EndF, Undo}, 0, 0, 1},
        {"edit, undo, redo", {EndF, Undo, Redo}, 1, 1, 0},
        {"two edits, undo twice", {EndF, Comment, Undo, Undo}, 0, 0, 2},
        {"two edits, undo twice, redo once", {EndF, Comment, Undo, Undo, Redo}, 1, 1, 1},
        {"two edits, undo twice, redo twice", {EndF, Comment, Undo, Undo, Redo, Redo}, 2, 2, 0},
        {"same field twice, undo, redo", {EndF, SecondEndF, Undo, Redo}, 2, 2, 0},
        {"edit after undo drops the redo", {EndF, Undo, Comment}, 2, 1, 0},
        {"redo after an edit after undo does nothing", {EndF, Undo, Comment, Redo}, 2, 1, 0},
        {"sample frequency, undo", {Rate, Undo}, 0, 0, 1},
        {"sample frequency, undo, redo", {Rate, Undo, Redo}, 1, 1, 0},
        {"insert, undo", {Insert, Undo}, 0, 0, 1},
        {"insert, undo, redo", {Insert, Undo, Redo}, 1, 1, 0},
        {"delete, undo", {Delete, Undo}, 0, 0, 1},
        {"delete, undo, redo", {Delete, Undo, Redo}, 1, 1, 0},
        {"insert, delete, rate, undo all", {Insert, Delete, Rate, Undo, Undo, Undo}, 0, 0, 3},
        {"insert, delete, rate, undo all, redo all",
         {Insert, Delete, Rate, Undo, Undo, Undo, Redo, Redo, Redo},
         3,
         3,
         0},
        {"undo and redo with nothing there", {Undo, Redo}, 0, 0, 0},
        {"redo past the end", {EndF, Undo, Redo, Redo}, 1, 1, 0},
    };
    for (const Sequence& sequence : sequences) {
        Fixture f;
        // References between oscillators, so insert and delete move and rewrite many bytes.
        f.Now->Oscillators[3].FMModBy = 2;
        f.Now->Oscillators[2].AMModBy = 1;
        // The references changed the sound, so the snapshot is retaken; otherwise the first commit
        // would record them along with the edit.
        TakeSnapshot(*f.Then, *f.Now, 0, 0);
        std::vector<std::unique_ptr<Sound>> states;
        states.push_back(std::make_unique<Sound>(*f.Now));
        for (const Act act : sequence.Acts) {
            if (act == Act::Undo || act == Act::Redo) {
                // Undo and Redo are given the selections the snapshot holds, as the window passes
                // its current ones.
                const auto restored =
                    act == Act::Undo
                        ? f.History.Undo(*f.Now, f.Then->SelectedOscillator, f.Then->SelectedPage)
                        : f.History.Redo(*f.Now, f.Then->SelectedOscillator, f.Then->SelectedPage);
                // Only a successful undo or redo retakes the snapshot at the returned selections;
                // with an empty list nothing is returned and the loop moves on.
                if (restored) {
                    TakeSnapshot(*f.Then, *f.Now, restored->SelectedOscillator,
                                 restored->SelectedPage);
                }
                continue;
            }
            Edit(*f.Now, act);
            ASSERT_EQ(CommitTable(*f.Now, *f.Then, f.History, 1, 0), CommitOutcome::Recorded)
                << sequence.Name;
            states.push_back(std::make_unique<Sound>(*f.Now));
        }
        ASSERT_LT(static_cast<std::size_t>(sequence.Expected), states.size()) << sequence.Name;
        EXPECT_EQ(std::memcmp(f.Now.get(), states[sequence.Expected].get(), sizeof(Sound)), 0)
            << sequence.Name;
        EXPECT_EQ(f.History.Size(), sequence.UndoLeft) << sequence.Name;
        EXPECT_EQ(f.History.RedoSize(), sequence.RedoLeft) << sequence.Name;
        // The snapshot follows the table, so the next commit finds nothing.
        EXPECT_EQ(CommitTable(*f.Now, *f.Then, f.History, 1, 0), CommitOutcome::NoChange)
            << sequence.Name;
    }
}

TEST(UndoRedo, theStepsSelectWhereTheChangeWasAndAnEditCostsTheSameBothWays) {
    Fixture f;
    f.Now->Oscillators[4].EndT = 77.0;
    ASSERT_EQ(CommitTable(*f.Now, *f.Then, f.History, 4, 1), CommitOutcome::Recorded);
    const std::size_t cost = f.History.Newest()->Bytes.size();
    EXPECT_LE(cost, sizeof(double));

    // Undo goes back to where the user was before the edit; its inverse remembers where the
    // edit was made, so Redo shows that.
    const auto undone = f.History.Undo(*f.Now, f.Then->SelectedOscillator, f.Then->SelectedPage);
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->SelectedOscillator, 0);
    // The inverse kept for redo costs exactly as many bytes as the step it replaced.
    EXPECT_EQ(f.History.NewestRedo()->Bytes.size(), cost);
    TakeSnapshot(*f.Then, *f.Now, undone->SelectedOscillator, undone->SelectedPage);
    const auto redone = f.History.Redo(*f.Now, 4, 1);
    ASSERT_TRUE(redone);
    // Redo returns where the edit was made, oscillator 4 on page 1.
    EXPECT_EQ(redone->SelectedOscillator, 4);
    EXPECT_EQ(redone->SelectedPage, 1);
    // Redoing puts a step of the same cost back on the undo list.
    EXPECT_EQ(f.History.Newest()->Bytes.size(), cost);
}

TEST(UndoRedo, clearEmptiesBothLists) {
    Fixture f;
    f.Now->Oscillators[1].EndT = 9.0;
    ASSERT_EQ(CommitTable(*f.Now, *f.Then, f.History, 0, 0), CommitOutcome::Recorded);
    f.Now->Oscillators[1].EndT = 10.0;
    ASSERT_EQ(CommitTable(*f.Now, *f.Then, f.History, 0, 0), CommitOutcome::Recorded);
    // Undoing the second edit leaves one step on each list before Clear.
    ASSERT_TRUE(f.History.Undo(*f.Now, 0, 0));
    ASSERT_TRUE(f.History.CanRedo());
    f.History.Clear();
    EXPECT_TRUE(f.History.Empty());
    EXPECT_FALSE(f.History.CanRedo());
    EXPECT_FALSE(f.History.Redo(*f.Now, 0, 0));
}

} // namespace
} // namespace kettrik
