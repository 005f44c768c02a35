/*
 * Keeps the views hook table inside the application state and resets it by copying the quiet
 * table.
 */
#include "app/state/views_hooks.h"

#include "app/state/app_state.h"

ViewsHooks& ViewsHooksInForce() { return gUIState.hooks.views; }
void ViewsResetHooks() { gUIState.hooks.views = kViewsQuietHooks; }
const ViewsHooks& ViewsQuietHooks() { return kViewsQuietHooks; }
