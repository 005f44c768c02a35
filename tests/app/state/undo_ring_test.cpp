// The undo ring and the saved settings slots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/state/ui_state.h"
#include "app/state/undo_ring.h"
#include "platform/prefs_store.h"
#include "settings/prefs.h"
#include "tests/scratch_folder.h"

namespace {

// The record is zeroed before the defaults go in, so any byte the defaults leave alone is zero.
// Records then differ only in the first HSL hue, and each test reads the history off that one
// value.
VL_SettingsStruct Record(float hue) {
  VL_SettingsStruct s;
  std::memset(&s, 0, sizeof s);
  VL_SetDefaultControlValues(&s, kVLMaskAll);
  s.hsl[0].hue = hue;
  return s;
}

// One edit by the protocol every control follows.
void Edit(UndoBuffer* ring, VL_SettingsStruct* working, float hue) {
  // The push keeps the record as it stands before the change, and the store writes the changed
  // record into the current entry. An edit therefore leaves both the old and the new state in the
  // ring.
  UndoBufferPush(ring, working);
  working->hsl[0].hue = hue;
  UndoBufferStore(ring, working);
}

// The working record starts at hue 0. The ring stays null until a test makes one, and TearDown
// disposes whatever the test left in it.
struct UndoRingTest : testing::Test {
  VL_SettingsStruct working = Record(0);
  UndoBuffer* ring = nullptr;
  void TearDown() override { DisposeUndoBuffer(ring); }
};

TEST_F(UndoRingTest, DepthTenOffersTenStepsAfterElevenEdits) {
  ring = CreateUndoBuffer(10);
  ASSERT_NE(ring, nullptr);
  // A depth of 10 gives a count of 11: one entry for the current state plus ten to step back to.
  // After eleven edits the ring holds hues 1 to 11, so the state at hue 0 has been dropped and ten
  // undos stop at hue 1.
  EXPECT_EQ(ring->count, 11u);
  for (int i = 1; i <= 11; ++i) Edit(ring, &working, float(i));
  int steps = 0;
  while (UndoBufferUndo(ring, &working)) ++steps;
  EXPECT_EQ(steps, 10);
  EXPECT_FLOAT_EQ(working.hsl[0].hue, 1.0f) << "the oldest state kept is the one after the first edit";
}

TEST_F(UndoRingTest, UndoAndRedoWalkTheHistory) {
  ring = CreateUndoBuffer(5);
  // The history here is 0, 10, 20, with the current state at 20. Two undos reach 0 and a third
  // finds nothing; two redos come back to 20.
  Edit(ring, &working, 10);
  Edit(ring, &working, 20);
  EXPECT_FALSE(UndoBufferCanRedo(ring));
  EXPECT_TRUE(UndoBufferUndo(ring, &working));
  EXPECT_FLOAT_EQ(working.hsl[0].hue, 10);
  EXPECT_TRUE(UndoBufferUndo(ring, &working));
  EXPECT_FLOAT_EQ(working.hsl[0].hue, 0);
  EXPECT_FALSE(UndoBufferUndo(ring, &working)) << "nothing older";
  EXPECT_TRUE(UndoBufferRedo(ring, &working));
  EXPECT_TRUE(UndoBufferRedo(ring, &working));
  EXPECT_FLOAT_EQ(working.hsl[0].hue, 20);
  EXPECT_FALSE(UndoBufferCanRedo(ring));
  EXPECT_FALSE(UndoBufferRedo(ring, &working));
}

TEST_F(UndoRingTest, ANewEditAfterUndoDropsTheRedoHistory) {
  ring = CreateUndoBuffer(5);
  Edit(ring, &working, 10);
  Edit(ring, &working, 20);
  UndoBufferUndo(ring, &working);
  // The edit is pushed from hue 10 and cuts off the entry for 20. Redo then has nothing to return
  // to, and Undo lands on 10 again.
  Edit(ring, &working, 30);
  EXPECT_FALSE(UndoBufferCanRedo(ring));
  EXPECT_FALSE(UndoBufferRedo(ring, &working));
  UndoBufferUndo(ring, &working);
  EXPECT_FLOAT_EQ(working.hsl[0].hue, 10) << "20 is gone";
}

TEST_F(UndoRingTest, RingsWithoutStorageDoNothing) {
  // Depth 0 makes no ring; a ring whose storage could not be had has count 0.
  UndoBuffer empty;
  // A null ring and a ring of count 0 go through the same calls. The working record still takes
  // the edit, but nothing is kept to undo or redo.
  for (UndoBuffer* r : {CreateUndoBuffer(0), &empty}) {
    Edit(r, &working, 10);
    EXPECT_FALSE(UndoBufferUndo(r, &working));
    EXPECT_FALSE(UndoBufferRedo(r, &working));
    EXPECT_FALSE(UndoBufferCanUndo(r));
    EXPECT_FLOAT_EQ(working.hsl[0].hue, 10);
  }
}

// The open step: its owner's edits go on into it; another owner, a plain
// push or Undo and Redo end it. Undo and Redo first write what the working
// record holds into it, so a change not yet committed is not lost to Redo.
TEST_F(UndoRingTest, AnOpenStepTakesItsOwnersEditsUntilAnotherEditOrUndoEndsIt) {
  ring = CreateUndoBuffer(5);
  // The two ints serve only as distinct addresses to name owners by; their values are never read.
  const int knob = 0, slider = 0;
  // Passing false leaves the change in the working record only, with the step still open.
  auto edit = [&](const void* owner, float hue, bool commit = true) {
    UndoBufferBeginStep(ring, owner, &working);
    working.hsl[0].hue = hue;
    if (commit) UndoBufferCommitStep(ring, &working);
  };
  edit(&knob, 10);
  edit(&knob, 20);
  EXPECT_EQ(ring->undoable, 1u) << "one owner's edits in a row are one step";
  EXPECT_TRUE(UndoBufferStepOpenBy(ring, &knob));
  edit(&slider, 30, false);
  EXPECT_EQ(ring->undoable, 2u) << "another owner starts the next";
  EXPECT_FALSE(UndoBufferStepOpenBy(ring, &knob));
  // Undo first writes hue 30 into the slider's open step, then steps back to 20.
  ASSERT_TRUE(UndoBufferUndo(ring, &working));
  EXPECT_FLOAT_EQ(working.hsl[0].hue, 20);
  EXPECT_FALSE(UndoBufferStepOpenBy(ring, &slider)) << "Undo closed the step";
  ASSERT_TRUE(UndoBufferRedo(ring, &working));
  EXPECT_FLOAT_EQ(working.hsl[0].hue, 30) << "the uncommitted change was written before Undo";
  edit(&slider, 40);
  EXPECT_EQ(ring->undoable, 3u) << "the same owner after Redo starts a new step";
  // The steps after 30 are 40 (slider), 50 (plain push), 60 (slider again), then 70 and 80 with no
  // owner. With a depth of 5, five undos from 80 pass through 70, 60, 50 and 40 and stop at 30.
  Edit(ring, &working, 50);
  edit(&slider, 60);
  EXPECT_EQ(ring->undoable, 5u) << "a plain push ended the open step";
  edit(nullptr, 70);
  edit(nullptr, 80);
  EXPECT_FALSE(UndoBufferStepOpenBy(ring, nullptr));
  int steps = 0;
  while (UndoBufferUndo(ring, &working)) ++steps;
  EXPECT_EQ(steps, 5) << "no owner: a step each, within the depth of 5";
  EXPECT_FLOAT_EQ(working.hsl[0].hue, 30);
  UndoBufferForgetStep(nullptr);  // a null ring does nothing
}

struct SavedSlotTest : testing::Test {
  void SetUp() override {
    // Preferences go to a scratch folder through the environment variable, and the slots start
    // empty. SavedSettingsSlot works on the global ring, so each test gets a fresh one.
    setenv("VELMORA_PREFERENCES", MakeScratchFolder("prefs").c_str(), 1);
    std::memset(&gSavedSettings, 0, sizeof gSavedSettings);
    PFSetProgram(kPFProgramApplication);
    PFLoadDefaultPreferences(&gPrefsSettings);
    gUISettings = Record(0);
    gUndoBuffer = CreateUndoBuffer(5);
  }
  void TearDown() override {
    DisposeUndoBuffer(gUndoBuffer);
    gUndoBuffer = nullptr;
  }
};

TEST_F(SavedSlotTest, SlotsStoreAndRecallUndoably) {
  // Slot numbers run from 1 to 8, and 0 and 9 are refused. Slot n is held at index n-1, so slot 2
  // is stored[1].
  EXPECT_FALSE(SavedSettingsSlot(0, true));
  EXPECT_FALSE(SavedSettingsSlot(9, false));
  EXPECT_FALSE(SavedSettingsSlot(3, false)) << "an empty slot is not recalled";
  gUISettings.hsl[0].hue = 45;
  EXPECT_TRUE(SavedSettingsSlot(3, true));
  EXPECT_EQ(gLastSavedSettingsSlot, 3);
  gUISettings.hsl[0].hue = 90;
  // Storing makes hue 90 the current entry. The recall then pushes it, and Undo returns to 90.
  UndoBufferStore(gUndoBuffer, &gUISettings);
  EXPECT_TRUE(SavedSettingsSlot(3, false));
  EXPECT_FLOAT_EQ(gUISettings.hsl[0].hue, 45);
  EXPECT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
  EXPECT_FLOAT_EQ(gUISettings.hsl[0].hue, 90);
}

TEST_F(SavedSlotTest, StoredSlotsSurviveARestartAndOddSizesAreNotLoaded) {
  gUISettings.hsl[0].hue = 12;
  SavedSettingsSlot(2, true);
  gUISettings.hsl[0].hue = 34;
  SavedSettingsSlot(7, true);
  // Saving writes both slots to the store. Slot 7's value is then overwritten with 100 bytes under
  // its key and synchronised, so the reload reads that value.
  ASSERT_EQ(PFSavePreferences(&gPrefsSettings), kQVNoErr);
  const uint8_t odd[100] = {};
  EXPECT_EQ(kQVNoErr, PLPrefsSetData(kPFDomain, "Saved Settings 7", odd, sizeof odd));
  EXPECT_EQ(kQVNoErr, PLPrefsSynchronize(kPFDomain));

  // The slots in memory are cleared so that anything found after the load came from the store.
  std::memset(&gSavedSettings, 0, sizeof gSavedSettings);
  PFLoadPreferences(&gPrefsSettings);
  EXPECT_TRUE(gSavedSettings.stored[1]);
  EXPECT_FLOAT_EQ(gSavedSettings.slot[1].hsl[0].hue, 12);
  EXPECT_FALSE(gSavedSettings.stored[6]) << "a value of another size leaves the slot empty";
  for (int i : {0, 2, 3, 4, 5, 7}) EXPECT_FALSE(gSavedSettings.stored[i]);
}

}  // namespace
