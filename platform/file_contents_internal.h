// What the tests of file replacement reach inside it.
#pragma once

#include "platform/file_contents.h"

// Calls `hook` in PLCommitReplacement once the temporary file is written and
// synced, just before it is renamed over the file (null: none). The tests
// end a writer there, as a kill at that moment would.
void PLSetBeforeRenameHook(void (*hook)(const PLReplacement*));
