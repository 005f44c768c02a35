/*
 * Gives access to the window record held in the application's context.
 */
#include "app/window/window_context.h"

#include "app/state/folder_context.h"

WindowContext& WindowCtx() { return UIContextRecord<WindowContext>(kUIContextWindow); }
