/*
 * Puts the one application state back to its start-up values but keeps what is set up once as the
 * program starts. The frames, pictures and undo ring it owns are freed before the object is
 * overwritten.
 */
#include "app/state/app_state.h"

#include <cstring>

#include "app/state/ui_state.h"
#include "app/state/undo_ring.h"
#include "platform/ui/ui_draw.h"
#include "settings/prefs.h"

// Stays global: the one root of the application's state. Constant
// initialised, so every name bound into it is usable from the start.
constinit UIAppState gUIState;

void UIResetState(uint32_t undoDepth) {
  UIAppState& s = gUIState;
  // Freed first, because the assignment of UIAppState{} below only nulls these pointers.
  DisposeUndoBuffer(s.undo);
  for (FBFrameStruct* frame : {s.sourceFrame, s.resultFrame, s.referenceFrame, s.arrivedFrame})
    FBDisposeFrameBuffer(frame);
  for (TKImage* picture : {s.resultPicture, s.sourcePicture, s.referencePicture, s.splitPicture, s.splitMaskPicture,
                           s.secondaryPicture})
    TKImageDispose(picture);
  const UIExchangeLink exchange = s.exchange;
  const UIInterfaceColorTables interfaceColors = s.interfaceColors;
  const UIHookTables hooks = s.hooks;
  UIContextHolder contexts[kUIContextCount];
  // Copied slot by slot, as a C array cannot be assigned whole.
  for (int slot = 0; slot < kUIContextCount; ++slot) contexts[slot] = s.contexts[slot];
  s = UIAppState{};
  s.exchange = exchange;
  s.interfaceColors = interfaceColors;
  s.hooks = hooks;
  for (int slot = 0; slot < kUIContextCount; ++slot) s.contexts[slot] = contexts[slot];
  VL_SetDefaultControlValues(&s.settings, kVLMaskAll);
  VL_SetDefaultControlValues(&s.defaultSettings, kVLMaskAll);
  // Taken after the defaults are set, so the exchange record starts equal to the working one.
  s.exchangeSettings = s.settings;
  PFLoadDefaultPreferences(&gPrefsSettings);
  std::memset(&gSavedSettings, 0, sizeof gSavedSettings);
  // With undoDepth 0, undo stays null from the reset.
  if (undoDepth > 0) s.undo = CreateUndoBuffer(undoDepth);
}
