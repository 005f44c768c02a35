// Walking a path a name at a time, following only the links this user or
// root owns.
#include "platform/trusted_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Follow counts the links met over the whole walk, so the 41st link gives ELOOP.
constexpr int kMaxLinks = 40;  // as the kernel allows

// The path's names, last first, so that the next to walk is at the back;
// empty names (doubled or trailing slashes) are dropped.
void PushNames(const std::string& path, std::vector<std::string>* names) {
  // For example, "a//b/" gives forward {a, b}, and names gets b then a, so a is walked first. Both
  // "/" and "" give no names.
  std::vector<std::string> forward;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) forward.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  for (auto it = forward.rbegin(); it != forward.rend(); ++it) names->push_back(*it);
}

// Only links owned by the effective user or by root (uid 0) are followed.
bool TrustedOwner(uid_t owner) { return owner == geteuid() || owner == 0; }

struct Walker {
  int dir = -1;        // the folder reached so far (O_PATH)
  std::string walked;  // its path as walked, for messages
  std::vector<std::string> names;
  int links = 0;

  ~Walker() {
    if (dir >= 0) close(dir);
  }

  // This closes the folder reached so far, so Follow can restart at "/" for an absolute target.
  // walked starts empty for "/", so messages read "/a/b".
  bool StartAt(bool root) {
    if (dir >= 0) close(dir);
    dir = open(root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    walked = root ? "" : ".";
    return dir >= 0;
  }

  // `link` is a descriptor of the link `name` itself: when its owner is
  // trusted, its target's names take its place in the walk.
  bool Follow(int link, const std::string& name, std::string* refused) {
    struct stat st;
    if (fstat(link, &st) != 0) return false;
    if (!TrustedOwner(st.st_uid)) {
      if (refused) *refused = walked + "/" + name;
      errno = EPERM;
      return false;
    }
    if (++links > kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    char target[PATH_MAX];
    // With an empty name, readlinkat reads the link behind the O_PATH descriptor itself. The
    // target read therefore belongs to the same link whose owner fstat just checked.
    const ssize_t n = readlinkat(link, "", target, sizeof target);
    if (n < 0) return false;
    // A target that fills the whole buffer may have been cut short, so it is refused. An empty
    // target is refused too, which also keeps to[0] below in range.
    if (n == 0 || size_t(n) >= sizeof target) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string to(target, size_t(n));
    // The target's names go on top of those still to walk. For example, walking a/b/c where a
    // links to "x/y" leaves names as c, b, y, x, so x comes next.
    PushNames(to, &names);
    // A relative target is walked from the folder that holds the link, since dir is unchanged. An
    // absolute one restarts at the root.
    return to[0] != '/' || StartAt(true);
  }
};

}  // namespace

int PLOpenTrusted(const char* path, const PLTrustedOpen& how, std::string* refusedLink) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  Walker w;
  if (!w.StartAt(path[0] == '/')) return -1;
  PushNames(path, &w.names);
  // "/" has no names, so "." opens the root itself with the caller's flags.
  if (w.names.empty()) w.names.push_back(".");  // "/" itself
  bool made = false;                           // the name at the back was just made
  while (!w.names.empty()) {
    const std::string name = w.names.back();
    const bool last = w.names.size() == 1;
    // A "." in the middle is skipped; one at the end is opened like any other name.
    if (name == "." && !last) {
      w.names.pop_back();
      continue;
    }
    if (last) {
      // O_NOFOLLOW makes a link at the end fail rather than be followed unchecked.
      const int fd = openat(w.dir, name.c_str(), how.flags | O_NOFOLLOW | O_CLOEXEC, how.mode);
      if (fd >= 0) return fd;
      const int failed = errno;
      // A missing last name is made only when the caller wants a folder. made allows one retry, so
      // a second ENOENT after mkdirat is returned. EEXIST counts as made, as when another process
      // made it first.
      if (failed == ENOENT && how.makeFolders && (how.flags & O_DIRECTORY) && !made) {
        if (mkdirat(w.dir, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
        made = true;
        continue;
      }
      // A link at the end: O_NOFOLLOW refuses it; it is followed when trusted.
      const int link = failed == ELOOP || failed == ENOTDIR
                           ? openat(w.dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)
                           : -1;
      struct stat st;
      if (link < 0 || fstat(link, &st) != 0 || !S_ISLNK(st.st_mode)) {
        if (link >= 0) close(link);
        errno = failed;
        return -1;
      }
      // The link's name is popped before Follow, so its target's names take its place.
      w.names.pop_back();
      const bool followed = w.Follow(link, name, refusedLink);
      // errno is kept because close may change it.
      const int why = errno;
      close(link);
      if (!followed) {
        errno = why;
        return -1;
      }
      made = false;
      continue;
    }
    // Each folder name is opened as itself with O_PATH, so a link is inspected before anything
    // behind it is reached.
    const int next = openat(w.dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      if (errno == ENOENT && how.makeFolders && !made) {
        if (mkdirat(w.dir, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
        made = true;
        continue;
      }
      return -1;
    }
    made = false;
    w.names.pop_back();
    struct stat st;
    bool ok = fstat(next, &st) == 0;
    if (ok && S_ISLNK(st.st_mode)) {
      ok = w.Follow(next, name, refusedLink);
      const int why = errno;
      close(next);
      if (!ok) {
        errno = why;
        return -1;
      }
      continue;
    }
    // A name in the middle that is neither a folder nor a link fails with ENOTDIR.
    if (ok && !S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      ok = false;
    }
    if (!ok) {
      const int why = errno;
      close(next);
      errno = why;
      return -1;
    }
    close(w.dir);
    w.dir = next;
    w.walked += "/" + name;
  }
  // This is reached only when a followed last link points at "/": its target pushes no names and
  // leaves nothing to open.
  errno = ENOENT;
  return -1;
}

std::string PLTrustedOpenReason(int err, const std::string& refusedLink) {
  // Only an EPERM with a refused link's path gets this wording; any other EPERM falls to strerror.
  if (err == EPERM && !refusedLink.empty())
    return "a link another user owns (" + refusedLink + ") is on the way; it is not followed";
  return std::strerror(err);
}

int PLOpenWritableFolder(const char* path, bool make, bool mustBeOurs, std::string* reason) {
  PLTrustedOpen how;
  // O_DIRECTORY in the flags lets makeFolders make the last name too, not only its parents.
  how.flags = O_RDONLY | O_DIRECTORY;
  how.makeFolders = make;
  std::string refused;
  const int fd = PLOpenTrusted(path, how, &refused);
  if (fd < 0) {
    if (reason)
      *reason = std::string(make ? "cannot make the folder " : "cannot use the folder ") + (path ? path : "") + ": " +
                PLTrustedOpenReason(errno, refused);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    if (reason) *reason = std::string("cannot use the folder ") + path + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  // Only this user counts here: a root-owned folder passes the walk but fails this check.
  if (mustBeOurs && st.st_uid != geteuid()) {
    if (reason)
      *reason = std::string("cannot use the folder ") + path + ": it belongs to another user (user id " +
                std::to_string(st.st_uid) + ")";
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}
