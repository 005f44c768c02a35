/*
 * Hands out the views' one record, kept among the application state's context records.
 */
#include "app/views/views_context.h"

#include "app/state/folder_context.h"

// Looks the record up under the views' key on every call.
ViewsContext& ViewsCtx() { return UIContextRecord<ViewsContext>(kUIContextViews); }
