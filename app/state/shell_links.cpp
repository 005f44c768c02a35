/*
 * Hands out the shell links kept in the application state, and the quiet table.
 */
#include "app/state/shell_links.h"

#include "app/state/app_state.h"

UIShellLinks& UIShell() { return gUIState.hooks.shell; }
const UIShellLinks& UIShellQuietLinks() { return kUIShellQuietLinks; }
