/*
 * Gives the hook table in force and the quiet defaults.
 */
#include "app/state/service_hooks.h"

#include "app/state/app_state.h"

UIServiceHooks& UIHooks() { return gUIState.hooks.service; }
const UIServiceHooks& UIQuietHooks() { return kUIQuietHooks; }
