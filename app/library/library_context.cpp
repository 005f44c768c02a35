/*
 * LibraryCtx returns the library's one record, kept under the library's UI context key.
 */
#include "app/library/library_context.h"

#include "app/state/folder_context.h"

LibraryContext& LibraryCtx() { return UIContextRecord<LibraryContext>(kUIContextLibrary); }
