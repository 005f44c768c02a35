/*
 * Names processes by 64-bit serials and launches and finds them, working from Linux's /proc files.
 * Every lookup of a running process goes from readStatLine through PLParseProcStatLine to
 * serialOf, so a serial made at launch and one made later by PLFindProcess agree for the same
 * process. PLProcessIsAlive reaps a finished child with waitpid before it reads /proc, since an
 * unreaped child would still show there as a zombie. No state is kept between calls; launching
 * reads this process's environ and rebuilds an environment for the child.
 */
#include "platform/processes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The first line of /proc/<pid>/stat, opened relative to a descriptor of
// /proc: a user-mode emulator (qemu-i386 running the 32-bit build) answers
// "/proc/self/stat" and "/proc/<its own id>/stat" with a copy of its own
// making, whose start time is a few ticks off the kernel's, so a process
// would name itself by a serial that no other process can find. The
// relative name reaches the kernel's file.
bool readStatLine(int32_t pid, std::string* line) {
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return false;
  const int fd = openat(proc, (std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  close(proc);
  if (fd < 0) return false;
  char buffer[4096];
  ssize_t n;
  do {
    // A single read is taken, of at most 4095 bytes; a stat line is far shorter, and only its
    // first line is kept.
    n = read(fd, buffer, sizeof buffer - 1);
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return false;
  line->assign(buffer, size_t(n));
  // find gives npos when there is no newline, so min then keeps the whole text.
  line->resize(std::min(line->size(), line->find('\n')));
  return true;
}

// State character and start time from /proc/<pid>/stat.
bool readStat(int32_t pid, char* state, uint64_t* startTime) {
  std::string line;
  return readStatLine(pid, &line) && PLParseProcStatLine(line, state, startTime);
}

PLProcessSerial serialOf(int32_t pid, uint64_t startTime) {
  // The start time is cut to 32 bits. For example, pid 1234 with start time 0x100000005 gives (5
  // << 32) | 1234.
  return (uint64_t(uint32_t(startTime)) << 32) | uint32_t(pid);
}

std::string environmentValue(int32_t pid, const char* name, bool* present) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::ostringstream entries;
  // An environ that can't be read (another user's process, or one that has ended) gives an empty
  // text, so the variable counts as absent.
  entries << in.rdbuf();
  return PLEnvironValue(entries.str(), name, present);
}

std::string executableName(int32_t pid) {
  char buffer[4096];
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, size_t(n));
  const std::string deleted = " (deleted)";
  // The kernel adds " (deleted)" when the running file was removed or replaced; it is cut off so
  // the name still matches.
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool PLParseProcStatLine(const std::string& line, char* state, uint64_t* startTime) {
  // For "7 (a) b) S 1 ...", rfind finds the second ')', so the rest starts at " S".
  size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  // Fields after the name: 3 state, then 4..21, 22 start time.
  if (!(rest >> field) || field.empty()) return false;
  const char stateField = field[0];
  // Skips fields 4 to 21, eighteen tokens, so the next one read is field 22.
  for (int i = 4; i < 22; ++i)
    if (!(rest >> field)) return false;
  uint64_t start = 0;
  if (!(rest >> start)) return false;
  *state = stateField;
  *startTime = start;
  return true;
}

std::string PLEnvironValue(const std::string& entries, const char* name, bool* present) {
  *present = false;
  std::istringstream in(entries);
  std::string entry;
  const std::string prefix = std::string(name) + "=";
  while (std::getline(in, entry, '\0')) {
    // The prefix holds the '=', so "PATH" does not match "PATHX=..."; the first matching entry
    // wins.
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      *present = true;
      return entry.substr(prefix.size());
    }
  }
  return {};
}

PLProcessSerial PLProcessSerialOf(int32_t pid) {
  char state = 0;
  uint64_t start = 0;
  // A zombie ('Z') or dead ('X') process counts as none and gives 0.
  if (pid <= 0 || !readStat(pid, &state, &start) || state == 'Z' || state == 'X') return 0;
  return serialOf(pid, start);
}

PLProcessSerial PLCurrentProcessSerial() { return PLProcessSerialOf(int32_t(getpid())); }

bool PLProcessIsAlive(PLProcessSerial serial) {
  const int32_t pid = PLProcessIDOf(serial);
  if (pid <= 0) return false;
  int status = 0;
  // Only a child of this process can be reaped here. For any other pid waitpid fails, and the
  // check goes on to /proc.
  if (waitpid(pid_t(pid), &status, WNOHANG) == pid) return false;
  char state = 0;
  uint64_t start = 0;
  if (!readStat(pid, &state, &start) || state == 'Z' || state == 'X') return false;
  const uint32_t wanted = uint32_t(serial >> 32);
  // A high half of 0 comes from a serial made at launch when the start time could not be read.
  return wanted == 0 || wanted == uint32_t(start);
}

bool PLProcessStartedAfter(int32_t pid, int64_t unixSeconds) {
  char state = 0;
  uint64_t start = 0;
  if (pid <= 0 || !readStat(pid, &state, &start)) return false;
  // The start time counts clock ticks since boot; the boot time is in /proc/stat.
  std::ifstream in("/proc/stat");
  int64_t boot = -1;
  // Each /proc/stat line starts with a key; getline skips the rest of any line whose key is not
  // btime.
  for (std::string key; in >> key;) {
    if (key == "btime") {
      in >> boot;
      break;
    }
    std::string rest;
    std::getline(in, rest);
  }
  const long ticks = sysconf(_SC_CLK_TCK);
  if (boot < 0 || ticks <= 0) return false;
  // With boot 1000, start 250 ticks and 100 ticks per second, started is 1002; for unixSeconds
  // 1000 the result is true, since 1002 > 1001.
  const int64_t started = boot + int64_t(start / uint64_t(ticks));
  return started > unixSeconds + 1;
}

QVStatus PLLaunchProgram(const std::string& path, const std::vector<std::string>& arguments,
                         PLProcessSerial* serial) {
  return PLLaunchProgramWith(path, arguments, {}, serial);
}

QVStatus PLLaunchProgramWith(const std::string& path, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& settings, PLProcessSerial* serial) {
  if (serial) *serial = 0;
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return kQVErrFileNotFound;
  if (!S_ISREG(st.st_mode)) return kQVErrNotAFile;
  if (access(path.c_str(), X_OK) != 0) return kQVErrPermission;
  std::vector<char*> argv;
  // posix_spawn takes non-const char pointers, so the strings are copied; with no arguments, argv
  // holds only the path.
  std::vector<std::string> copy = arguments.empty() ? std::vector<std::string>{path} : arguments;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // This process's environment, each setting given taking the place of the
  // variable of its name.
  std::vector<std::string> given = settings;
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e) {
    const char* equals = std::strchr(*e, '=');
    // The name's length counts the '=', so "HOME=/x" replaces "HOME=..." but not "HOMEDIR=...". An
    // entry with no '=' is compared whole.
    const size_t nameLength = equals ? size_t(equals - *e) + 1 : std::strlen(*e);
    bool replaced = false;
    for (const std::string& g : given) replaced |= g.compare(0, nameLength, *e, nameLength) == 0;
    if (!replaced) envp.push_back(*e);
  }
  // given lives until posix_spawn returns, so the pointers taken from it stay valid.
  for (std::string& g : given) envp.push_back(g.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return kQVErrIO;
  // The start time is read back at once; a child that ended already still
  // gets a number naming it by id.
  PLProcessSerial s = PLProcessSerialOf(int32_t(pid));
  // With no start time read, the serial holds the id alone, which PLProcessIsAlive then checks by
  // id.
  if (serial) *serial = s ? s : uint64_t(uint32_t(pid));
  return kQVNoErr;
}

PLProcessSerial PLFindProcess(const char* programName, const char* sameVariable) {
  return PLFindProcessWith(programName, sameVariable, sameVariable ? std::getenv(sameVariable) : nullptr);
}

PLProcessSerial PLFindProcessWith(const char* programName, const char* variable, const char* value) {
  if (!programName || !*programName) return 0;
  DIR* dir = opendir("/proc");
  if (!dir) return 0;
  const int32_t self = int32_t(getpid());
  const uid_t uid = getuid();
  PLProcessSerial found = 0;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Names in /proc that are not numbers, such as "self", leave end on a non-NUL character and
    // are skipped.
    if (*end != '\0' || pid <= 0 || pid == self) continue;
    struct stat st {};
    std::string folder = std::string("/proc/") + entry->d_name;
    if (stat(folder.c_str(), &st) != 0 || st.st_uid != uid) continue;
    if (executableName(int32_t(pid)) != programName) continue;
    if (variable) {
      bool present = false;
      std::string there = environmentValue(int32_t(pid), variable, &present);
      // The variable must be present exactly when a value is given, and then equal to it; unset in
      // both also passes.
      if (present != (value != nullptr) || (value && there != value)) continue;
    }
    found = PLProcessSerialOf(int32_t(pid));
    // A process that ended after the checks gives 0, and the scan goes on.
    if (found) break;
  }
  closedir(dir);
  return found;
}

std::string PLExecutablePath() {
  char buffer[4096];
  // readlink does not end the text with NUL, so the length it returns bounds the string.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

std::string PLModulePathOf(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  // realpath turns a relative or linked name into an absolute one; when that fails, the name
  // dladdr gave is returned.
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}
