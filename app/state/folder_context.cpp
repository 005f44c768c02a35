/*
 * Reaches the per-folder records held in gUIState's slots and disposes them all.
 */
#include "app/state/folder_context.h"

#include "app/state/app_state.h"

UIContextHolder& UIContextHolderFor(UIContextSlot slot) { return gUIState.contexts[slot]; }

void UIDisposeContexts() {
  for (UIContextHolder& holder : gUIState.contexts) {
    if (holder.record != nullptr) holder.dispose(holder.record);
    // Cleared so the next use makes a fresh record.
    holder = UIContextHolder{};
  }
}
