// Each folder of the application above the state keeps what it must remember
// between calls (its windows, controls, timers, caches and flags) in one
// context record of its own. The records are held by the application state,
// made on first use and disposed together, so a fresh application is a fresh
// set of records: a test that wants one calls UIDisposeContexts().
//
// A folder declares its record and one accessor, for example
//
//   struct WindowContext { TKWindow* mainWindow = nullptr; ... };
//   WindowContext& WindowCtx();  // return UIContextRecord<WindowContext>(kUIContextWindow);
//
// and reaches its state only through the accessor.
#pragma once

enum UIContextSlot : int {
  kUIContextViews,
  kUIContextControls,
  kUIContextLibrary,
  kUIContextWindow,
  kUIContextSurfaces,
  kUIContextCommands,
  kUIContextShell,
  kUIContextCount
};

struct UIContextHolder {
  void* record = nullptr;
  void (*dispose)(void*) = nullptr;
};

// The holder of one folder's record in the application state.
UIContextHolder& UIContextHolderFor(UIContextSlot slot);

// The folder's record, made (value-initialised) on first use.
template <typename T>
T& UIContextRecord(UIContextSlot slot) {
  UIContextHolder& holder = UIContextHolderFor(slot);
  if (holder.record == nullptr) {
    holder.record = new T();
    holder.dispose = [](void* record) { delete static_cast<T*>(record); };
  }
  return *static_cast<T*>(holder.record);
}

// Disposes every folder's record; the next use of each makes a fresh one.
// The records' destructors free only memory: windows and controls they point
// to belong to the toolkit and are closed by their owners before this.
void UIDisposeContexts();
