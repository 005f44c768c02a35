#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/log.h"
#include "platform/private_folder.h"

namespace {

struct FolderRule {
  PLFolderKind kind;
  const char* variable;   // our override
  const char* xdg;        // the XDG variable, or null
  const char* homeTail;   // default below $HOME, or null
  const char* fallback;   // absolute default
};

const FolderRule kRules[] = {
    {kPLFolderSystemSupport, "VELMORA_SYSTEM_SUPPORT", "XDG_DATA_DIRS", nullptr, "/usr/local/share"},
    {kPLFolderUserSupport, "VELMORA_USER_SUPPORT", "XDG_DATA_HOME", ".local/share", nullptr},
    {kPLFolderPreferences, "VELMORA_PREFERENCES", "XDG_CONFIG_HOME", ".config", nullptr},
    {kPLFolderTemporary, "VELMORA_TEMP", "TMPDIR", nullptr, "/tmp"},
    {kPLFolderDocuments, "VELMORA_DOCUMENTS", "XDG_DOCUMENTS_DIR", "Documents", nullptr},
};

const FolderRule* FindRule(PLFolderKind kind) {
  for (const FolderRule& r : kRules)
    if (r.kind == kind) return &r;
  return nullptr;
}

bool Usable(const char* v) { return v != nullptr && v[0] == '/'; }

std::string FolderPath(const FolderRule& r, std::string* problem);

// The folder the home-relative folders go below. Without HOME it is the
// user's home from the password database when that is a folder of this
// user's; else a folder of ours in the temporary folder,
// "velmora-<user id>-home", made closed to others and taken only when it is
// a real folder of this user that no one else may enter. Never a fixed name
// such as /tmp/.config, which any user could make first. Empty, with the
// reason in *problem, when none can be trusted.
std::string HomeFolder(std::string* problem) {
  const char* home = std::getenv("HOME");
  if (Usable(home)) return home;
  struct passwd entry, *found = nullptr;
  char buffer[4096];
  struct stat st;
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && Usable(entry.pw_dir) &&
      lstat(entry.pw_dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
    return entry.pw_dir;
  const std::string temp = FolderPath(*FindRule(kPLFolderTemporary), problem);
  if (temp.empty()) return temp;
  const std::string folder = temp + "/velmora-" + std::to_string(unsigned(geteuid())) + "-home";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *problem = folder + ": " + std::strerror(errno);
    return {};
  }
  std::string why;
  if (!PLIsPrivateToUser(folder.c_str(), true, &why)) {
    *problem = folder + " (the home folder without HOME): " + why;
    return {};
  }
  return folder;
}

// The folder's path; empty when our variable holds a relative path, which
// would name a different folder in every working directory, or when no
// home folder can be trusted (*problem then says why).
std::string FolderPath(const FolderRule& r, std::string* problem) {
  const char* v = std::getenv(r.variable);
  if (Usable(v)) return v;
  if (v != nullptr && v[0] != '\0') return "";
  v = std::getenv(r.xdg);
  if (Usable(v)) {
    std::string s = v;
    return s.substr(0, s.find(':'));  // XDG_DATA_DIRS is a list: the first wins
  }
  if (r.homeTail != nullptr) {
    const std::string home = HomeFolder(problem);
    return home.empty() ? home : home + "/" + r.homeTail;
  }
  return r.fallback;
}

}  // namespace

const char* PLFolderVariable(PLFolderKind kind) {
  const FolderRule* r = FindRule(kind);
  return r ? r->variable : nullptr;
}

QVStatus PLFolderPath(PLFolderKind kind, QVFileRef* out) {
  const FolderRule* r = FindRule(kind);
  if (r == nullptr || out == nullptr) return kQVErrParam;
  std::string problem;
  std::string path = FolderPath(*r, &problem);
  if (path.empty()) {
    if (problem.empty()) {
      char text[kQVMaxPath + 128];
      std::snprintf(text, sizeof text, "%s=%s: a folder variable must hold an absolute path", r->variable,
                    std::getenv(r->variable));
      problem = text;
    }
    PLLogWrite("folders", problem.c_str());
    return kQVErrParam;
  }
  if (path.size() >= sizeof out->path) return kQVErrParam;
  std::snprintf(out->path, sizeof out->path, "%s", path.c_str());
  return kQVNoErr;
}

QVStatus PLFindFolder(PLFolderKind kind, bool create, QVFileRef* out) {
  QVFileRef named;
  QVStatus st = PLFolderPath(kind, &named);
  if (st != kQVNoErr) return st;
  std::string path = named.path;
  if (create && !PLPathIsFolder(path.c_str())) {
    st = PLCreateFolders(path.c_str());
    if (st != kQVNoErr) return st;
  }
  return PLFileRefFromPath(path.c_str(), out);
}
