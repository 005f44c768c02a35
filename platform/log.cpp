#include "platform/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/trusted_path.h"

namespace {

struct LogState {
  std::mutex lock;
  PLLogSink sink = nullptr;
  void* context = nullptr;
  // The log file, opened once for the path VELMORA_LOG names (opened again
  // only when the variable names another path, as tests do between cases).
  std::string path;
  int fd = -1;
};

LogState& State() {
  static LogState state;
  return state;
}

constexpr const char* kNotRegular = "not a regular file (a folder, named pipe, device or socket)";

// The log is appended to a regular file reached through no link another
// user owns, made when missing, and never waited for: a named pipe, a
// device or a socket is refused at once (a pipe with no reader would
// otherwise hold the program, and the log lock, for ever). The null device
// is taken, to silence the log. -1 with the reason in *why.
int OpenLogFile(const char* path, std::string* why) {
  PLTrustedOpen how;
  how.flags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY;
  how.mode = 0666;
  std::string refused;
  const int fd = PLOpenTrusted(path, how, &refused);
  if (fd < 0) {
    *why = errno == ENXIO || errno == EISDIR ? kNotRegular : PLTrustedOpenReason(errno, refused);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
  } else if (S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3) {
    return fd;  // /dev/null
  } else if (!S_ISREG(st.st_mode)) {
    *why = kNotRegular;
  } else {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
  }
  close(fd);
  return -1;
}

// The descriptor lines go to: the log file, or standard error when none is
// named or it can't be written (said once, on standard error).
int LogDescriptor(LogState& s) {
  const char* file = std::getenv("VELMORA_LOG");
  const std::string path = file ? file : "";
  if (path == s.path) return s.fd >= 0 ? s.fd : STDERR_FILENO;
  if (s.fd >= 0) close(s.fd);
  s.fd = -1;
  s.path = path;
  if (path.empty()) return STDERR_FILENO;
  std::string why;
  s.fd = OpenLogFile(path.c_str(), &why);
  if (s.fd < 0) {
    const std::string line = "log: cannot write the log to " + path + ": " + why + "; it goes to standard error\n";
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
      // nowhere else to say it
    }
  }
  return s.fd >= 0 ? s.fd : STDERR_FILENO;
}

void DefaultSink(LogState& s, const char* tag, const char* text) {
  const int fd = LogDescriptor(s);
  // One write a line, so lines of several processes appending to one log
  // never interleave within a line.
  const std::string line = std::string(tag ? tag : "log") + ": " + (text ? text : "") + "\n";
  if (fd == STDERR_FILENO) std::fflush(stderr);  // after what the program printed there itself
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
}

}  // namespace

void PLLogWrite(const char* tag, const char* text) {
  LogState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.sink != nullptr)
    s.sink(tag ? tag : "log", text ? text : "", s.context);
  else
    DefaultSink(s, tag, text);
}

void PLSetLogSink(PLLogSink sink, void* context) {
  LogState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.sink = sink;
  s.context = context;
}
