/*
 * Keeps the history of the working correction as a ring of depth + 1 whole-record snapshots,
 * addressed by ever-moving positions that slot() wraps by count. Push writes the record before a
 * change at head, advances head and drops any redo. Store then overwrites the new head slot with
 * the state after the change. Undo and Redo move head by one, copy that slot into the working
 * record, bring the controls up to it and reprocess. The open step lets a run of edits from one
 * source keep overwriting a single slot. Recalling a saved slot goes through the same Push and
 * Store pair, so it can be undone.
 */
#include "app/state/undo_ring.h"

#include <cstring>
#include <new>

#include "app/state/app_state.h"
#include "app/state/service_hooks.h"
#include "app/state/shell_links.h"
#include "app/state/ui_state.h"
#include "core/settings_ranges.h"
#include "platform/ui/toolkit.h"
#include "settings/prefs.h"

UndoBuffer*& gUndoBuffer = gUIState.undo;
int32_t& gLastSavedSettingsSlot = gUIState.lastSavedSettingsSlot;

namespace {

// Requests above this are clamped, giving at most 1000 snapshot slots.
constexpr uint32_t kDeepest = 999;

// A ring whose snapshot array could not be allocated keeps count 0 and is refused like a null
// ring.
bool usable(const UndoBuffer* ring) { return ring && ring->count > 0 && ring->snapshots; }

// Example: depth 3 gives count 4; head starts at 6, which is slot 2.
VL_SettingsStruct& slot(UndoBuffer* ring, uint32_t position) { return ring->snapshots[position % ring->count]; }

// Loads the snapshot at head into the working record and brings the controls
// and the picture up to it.
void load(UndoBuffer* ring, VL_SettingsStruct* working) {
  // The earlier record goes to syncControls beside the new one; if the copy cannot be allocated,
  // null goes instead and the load still happens.
  std::unique_ptr<VL_SettingsStruct> previous(new (std::nothrow) VL_SettingsStruct);
  if (previous) std::memcpy(previous.get(), working, sizeof *working);
  std::memcpy(working, &slot(ring, ring->head), sizeof *working);
  UIHooks().syncControls(working, kVLMaskAll, previous.get());
}

// Undo and Redo first end the open step with what the working record holds.
void closeStep(UndoBuffer* ring, const VL_SettingsStruct* working) {
  // Writing the working record into head first keeps a step still being dragged as its
  // after-state, so a later Redo can return to it.
  if (!ring || !ring->stepOwner) return;
  UndoBufferStore(ring, working);
  ring->stepOwner = nullptr;
}

}  // namespace

UndoBuffer* CreateUndoBuffer(uint32_t depth) {
  // Every function here takes a null ring as "no history".
  if (depth == 0) return nullptr;
  if (depth > kDeepest) depth = kDeepest;
  auto* ring = new (std::nothrow) UndoBuffer;
  if (!ring) return nullptr;
  // One slot more than the depth: the current state at head plus depth earlier ones. Without
  // storage the ring is still returned, with count 0.
  ring->snapshots.reset(new (std::nothrow) VL_SettingsStruct[depth + 1]);
  if (ring->snapshots) {
    // Slots never written hold zeros rather than indeterminate values.
    std::memset(static_cast<void*>(ring->snapshots.get()), 0, sizeof(VL_SettingsStruct) * (depth + 1));
    ring->count = depth + 1;
  }
  // head never falls below this start, because undoable counts only steps by which head went up;
  // tail == head means nothing to redo.
  ring->head = ring->tail = 2 * depth;
  return ring;
}

void DisposeUndoBuffer(UndoBuffer* ring) { delete ring; }

void UndoBufferPush(UndoBuffer* ring, const VL_SettingsStruct* record) {
  // Any push closes the open step, even when nothing can be stored.
  if (ring) ring->stepOwner = nullptr;
  if (!usable(ring) || !record) return;
  std::memcpy(&slot(ring, ring->head), record, sizeof *record);
  ++ring->head;
  // A new edit discards redo: tail follows head.
  ring->tail = ring->head;
  // Capped at count - 1 because wrapping overwrites the oldest slot; depth 3 allows three Undo
  // steps.
  if (ring->undoable < ring->count - 1) ++ring->undoable;
}

void UndoBufferStore(UndoBuffer* ring, const VL_SettingsStruct* record) {
  if (!usable(ring) || !record) return;
  std::memcpy(&slot(ring, ring->head), record, sizeof *record);
}

bool UndoBufferUndo(UndoBuffer* ring, VL_SettingsStruct* working) {
  closeStep(ring, working);
  // The open step is closed before the check, so it is written even when there is nothing to undo.
  if (!usable(ring) || ring->undoable == 0 || !working) return false;
  UIHooks().endEditing();
  --ring->head;
  load(ring, working);
  --ring->undoable;
  UIShell().reprocess(true);
  return true;
}

bool UndoBufferRedo(UndoBuffer* ring, VL_SettingsStruct* working) {
  closeStep(ring, working);
  // head == tail means nothing was undone since the last push.
  if (!usable(ring) || ring->head == ring->tail || !working) return false;
  UIHooks().endEditing();
  ++ring->head;
  load(ring, working);
  // Redo gives back the step Undo took, within the same cap.
  if (ring->undoable < ring->count - 1) ++ring->undoable;
  UIShell().reprocess(true);
  return true;
}

void UndoBufferBeginStep(UndoBuffer* ring, const void* owner, const VL_SettingsStruct* record) {
  if (!ring || (owner && ring->stepOwner == owner)) return;
  // This push also closes any other source's open step.
  UndoBufferPush(ring, record);
  ring->stepOwner = owner;
}

void UndoBufferCommitStep(UndoBuffer* ring, const VL_SettingsStruct* record) {
  // Overwrites the head slot, so every change in the step replaces the last one.
  if (ring && ring->stepOwner) UndoBufferStore(ring, record);
}

void UndoBufferForgetStep(UndoBuffer* ring) {
  if (ring) ring->stepOwner = nullptr;
}

bool UndoBufferStepOpenBy(const UndoBuffer* ring, const void* owner) {
  return ring && owner && ring->stepOwner == owner;
}

bool UndoBufferCanUndo(const UndoBuffer* ring) { return usable(ring) && ring->undoable > 0; }
bool UndoBufferCanRedo(const UndoBuffer* ring) { return usable(ring) && ring->head != ring->tail; }

void UndoBufferUpdateMenu(const UndoBuffer* ring) {
  TKMenu* edit = TKGetMenu(kUIEditMenuID);
  if (!edit) return;
  TKEnableMenuItem(edit, 1, UndoBufferCanUndo(ring));
  TKEnableMenuItem(edit, 2, UndoBufferCanRedo(ring));
}

void UIReplaceUndoBuffer(uint32_t depth) {
  // Deleting a null ring does nothing, so this is fine before the first ring exists.
  DisposeUndoBuffer(gUndoBuffer);
  // Depth 0 leaves gUndoBuffer null, and every ring call then does nothing.
  gUndoBuffer = CreateUndoBuffer(depth);
}

bool SavedSettingsSlot(int32_t number, bool store) {
  // Slots 1 to 8 map to indices 0 to 7.
  if (number < 1 || number > 8) return false;
  const int index = number - 1;
  if (store) {
    // Storing leaves the undo history untouched.
    std::memcpy(&gSavedSettings.slot[index], &gUISettings, sizeof gUISettings);
    gSavedSettings.stored[index] = 1;
  } else {
    if (!gSavedSettings.stored[index]) return false;
    // Before-state pushed, slot loaded and held to ranges, controls and picture updated, then the
    // held result stored as the after-state, so Undo returns to the correction before the recall.
    UndoBufferPush(gUndoBuffer, &gUISettings);
    std::memcpy(&gUISettings, &gSavedSettings.slot[index], sizeof gUISettings);
    VL_HoldIncomingSettings(&gUISettings);
    UIHooks().syncControls(&gUISettings, kVLMaskAll, nullptr);
    UIShell().reprocess(false);
    UndoBufferStore(gUndoBuffer, &gUISettings);
  }
  // Set on a store and on a successful recall, never on a refusal.
  gLastSavedSettingsSlot = number;
  return true;
}
