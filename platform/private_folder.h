// A folder of the user's own that no other user can read, write or plant
// names in: the message route's sockets, the clipboard record and the rapid
// preview's cache live there.
//
// It is "velmora" in $XDG_RUNTIME_DIR when that folder is a real folder of
// this user closed to others. Else it is a fresh folder made (mode 0700)
// under a name drawn at random in the temporary folder (see folders.h),
// "velmora-<user id>-XXXXXX", which no other user can know and take before
// it is made; a link in the user's support folder, "velmora-private-folder",
// names it, so that every program of the user (the host and the grading
// application it starts) finds the same one. When the link names something
// that is not a private folder of this user (the temporary folder was
// emptied and another user made a folder at the name), a new one is made and
// the link turned to it: a planted name only costs that name.
//
// Only when the support folder itself can't be trusted (not the user's own,
// or others may write in it or in a folder above it) is the fixed name
// "velmora-<user id>" in the temporary folder used; one that is already
// there is taken only when it is a real folder (no link) of this user that
// no one else may enter. Anything else is refused with the reason.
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

// The link's name in the user's support folder.
constexpr const char* kPLPrivateFolderLink = "velmora-private-folder";
