// A folder of the user's own that no other user can read, write or plant
// names in: the message route's sockets, the clipboard record and the rapid
// preview's cache live there.
//
// It is "velmora" in $XDG_RUNTIME_DIR when that folder is a real folder of
// this user closed to others; else "velmora-<user id>" in the temporary
// folder (see folders.h). It is made with mode 0700; one that is already
// there is taken only when it is a real folder (no link) of this user that
// no one else may enter. Anything else is refused with the reason, so that
// a name another user planted is never used.
#pragma once

#include <string>

#include "platform/status.h"

// The folder's path in *path, made when missing. kQVErrParam when a planted
// or open folder is in the way, kQVErrIO when it cannot be made; *reason
// (when given) then names the path and what is wrong with it.
QVStatus PLPrivateFolder(std::string* path, std::string* reason);

// Whether the file or folder at `path` (not followed when a link) belongs to
// this user and is closed to group and others. A short reason when not.
bool PLIsPrivateToUser(const char* path, bool folder, std::string* reason);
