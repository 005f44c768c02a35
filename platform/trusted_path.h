// Opening a path the way the programs open what they write into: each link
// on the way, in a folder of the path or at its end, is followed only when
// this user or root owns it. A link another user planted (in the temporary
// folder, a shared folder, the place of a folder we meant to make) is
// refused, whatever the kernel's own protection of links is set to.
//
// The path is walked a name at a time on descriptors opened without
// following links, and a link is read from a descriptor of the link itself
// after its owner was checked, so a link swapped in meanwhile is never
// followed unchecked.
#pragma once

#include <string>

struct PLTrustedOpen {
  int flags = 0;            // open() flags for the last name (O_NOFOLLOW and O_CLOEXEC are added)
  unsigned mode = 0666;     // for O_CREAT
  bool makeFolders = false; // make the missing folders of the path (0777 less the umask)
};

// A descriptor of the path's last name opened with `how.flags`, or -1 with
// errno: EPERM when a link another user owns is on the way (its path in
// *refusedLink when given), ELOOP after 40 links, else the failing call's.
int PLOpenTrusted(const char* path, const PLTrustedOpen& how, std::string* refusedLink = nullptr);

// A descriptor (O_RDONLY | O_DIRECTORY) of the folder at `path`, reached as
// PLOpenTrusted reaches it and made (with its parents) when `make` is set;
// with `mustBeOurs` the folder itself must belong to this user. -1 with
// *reason naming the path and what is wrong.
int PLOpenWritableFolder(const char* path, bool make, bool mustBeOurs, std::string* reason);

// The reason for a failed PLOpenTrusted in words: "a link another user owns
// (PATH) is on the way" for EPERM with a link named, else strerror.
std::string PLTrustedOpenReason(int err, const std::string& refusedLink);
