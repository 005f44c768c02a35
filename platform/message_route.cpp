#include "platform/message_route.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/byte_order.h"
#include "platform/log.h"
#include "platform/message_route_internal.h"
#include "platform/private_folder.h"

namespace {

// Data is read in chunks of at most this much, so a claimed length costs
// memory only as its bytes really arrive.
constexpr size_t kReadChunk = size_t(1) << 20;
constexpr int kBacklog = 16;
// Connections read in part at one time; past them the oldest silent one is
// closed for a newcomer.
constexpr size_t kMaxPending = 32;

struct HandlerEntry {
  uint32_t eventClass;
  uint32_t eventID;
  PLMessageHandler handler;
  void* refcon;
};

// A connection accepted and not yet read whole: its bytes gather as they
// arrive, so a sender that says nothing holds up no one.
struct Pending {
  int fd = -1;
  ucred peer{};
  double deadline = 0;
  uint8_t head[kPLRouteHeaderBytes] = {};
  size_t headBytes = 0;
  PLRouteHeader header;
  std::vector<uint8_t> data;
  size_t dataBytes = 0;
};

struct Route {
  std::mutex lock;
  int listener = -1;
  pid_t owner = 0;  // the process that opened the listener (a forked child reopens)
  std::string path;  // the listener's socket file, removed on close
  std::string lastFailure;  // why the route last failed to open, said once
  std::vector<HandlerEntry> handlers;
  std::vector<Pending> pending;
};

Route& route() {
  static Route r;
  return r;
}

bool peerCredentials(int fd, ucred* cred) {
  socklen_t size = sizeof *cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &size) == 0 && size == sizeof *cred;
}

int millisecondsUntil(double deadline, int cap) {
  const double left = (deadline - PLRouteNow()) * 1000.0;
  if (left <= 0) return 0;
  return int(std::min<double>(left + 1, cap));
}

// Waits until the socket can be read (or written); false at the deadline.
// The idle procedure, when given, runs between looks and may end the wait.
QVStatus waitFor(int fd, short events, double deadline, PLRouteIdleProc idle, void* idleRef) {
  int32_t sleepTicks = 1;
  for (;;) {
    const int cap = idle ? std::max(1, int(sleepTicks * 1000 / 60)) : 250;
    const int ms = millisecondsUntil(deadline, cap);
    if (ms == 0) return kQVErrTimeout;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, ms);
    if (n > 0) return kQVNoErr;  // readiness, a hang-up or an error: the next call tells which
    if (n < 0 && errno != EINTR) return kPLErrConnection;
    if (idle && idle(&sleepTicks, idleRef)) return kQVErrCancelled;
  }
}

QVStatus writeAll(int fd, const uint8_t* bytes, size_t size, double deadline, PLRouteIdleProc idle, void* idleRef) {
  while (size > 0) {
    const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes += n;
      size -= size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (QVStatus s = waitFor(fd, POLLOUT, deadline, idle, idleRef)) return s;
      continue;
    }
    return kPLErrConnection;
  }
  return kQVNoErr;
}

QVStatus readExactly(int fd, uint8_t* bytes, size_t size, double deadline, PLRouteIdleProc idle, void* idleRef) {
  while (size > 0) {
    const ssize_t n = recv(fd, bytes, size, MSG_DONTWAIT);
    if (n > 0) {
      bytes += n;
      size -= size_t(n);
      continue;
    }
    if (n == 0) return kPLErrConnection;  // the peer closed or ended
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (QVStatus s = waitFor(fd, POLLIN, deadline, idle, idleRef)) return s;
      continue;
    }
    return kPLErrConnection;
  }
  return kQVNoErr;
}

QVStatus readMessage(int fd, double deadline, PLRouteHeader* header, std::vector<uint8_t>* data,
                     PLRouteIdleProc idle, void* idleRef) {
  uint8_t head[kPLRouteHeaderBytes];
  if (QVStatus s = readExactly(fd, head, sizeof head, deadline, idle, idleRef)) return s;
  if (QVStatus s = PLRouteDecodeHeader(head, header)) return s;
  data->clear();
  try {
    while (data->size() < header->length) {
      const size_t done = data->size();
      const size_t chunk = std::min(kReadChunk, size_t(header->length) - done);
      data->resize(done + chunk);
      if (QVStatus s = readExactly(fd, data->data() + done, chunk, deadline, idle, idleRef)) return s;
    }
  } catch (const std::bad_alloc&) {
    data->clear();
    data->shrink_to_fit();
    return kQVErrMemory;
  }
  return kQVNoErr;
}

QVStatus writeMessage(int fd, const PLRouteHeader& header, const uint8_t* data, double deadline,
                      PLRouteIdleProc idle, void* idleRef) {
  uint8_t head[kPLRouteHeaderBytes];
  PLRouteEncodeHeader(header, head);
  if (QVStatus s = writeAll(fd, head, sizeof head, deadline, idle, idleRef)) return s;
  return header.length ? writeAll(fd, data, header.length, deadline, idle, idleRef) : kQVNoErr;
}

void release(const PLDescriptor& d) {
  if (d.release) d.release(d.data, d.releaseRef);
}

bool findHandler(uint32_t eventClass, uint32_t eventID, HandlerEntry* found) {
  Route& r = route();
  std::lock_guard<std::mutex> hold(r.lock);
  for (const HandlerEntry& e : r.handlers) {
    if (e.eventClass == eventClass && e.eventID == eventID) {
      *found = e;
      return true;
    }
  }
  return false;
}

int listenerNow() {
  Route& r = route();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.owner == getpid() ? r.listener : -1;
}

// Hands a whole event to its handler and answers it when the sender wants a
// reply. True when a handler ran. The socket is left open.
bool dispatch(int fd, const ucred& peer, const PLRouteHeader& header, std::vector<uint8_t>&& data) {
  if (header.kind == kPLRouteReply) return false;  // only events arrive here
  PLMessage message;
  message.eventClass = header.eventClass;
  message.eventID = header.eventID;
  message.wantsReply = header.kind == kPLRouteEventWithReply;
  message.type = header.type;
  message.data = std::move(data);
  message.senderPID = int32_t(peer.pid);

  PLDescriptor answer;
  QVStatus status = kQVErrEventNotHandled;
  HandlerEntry entry{};
  const bool handled = findHandler(header.eventClass, header.eventID, &entry);
  if (handled) status = entry.handler(message, &answer, entry.refcon);
  if (message.wantsReply) {
    PLRouteHeader out;
    out.kind = kPLRouteReply;
    out.eventClass = header.eventClass;
    out.eventID = header.eventID;
    out.status = status;
    const bool fits = answer.size <= kPLRouteMaxData && (answer.data || answer.size == 0);
    out.type = fits ? answer.type : kPLTypeNull;
    out.length = fits ? uint32_t(answer.size) : 0;
    if (!fits) out.status = kQVErrMemory;
    // A sender that has gone makes the write fail; nothing more follows.
    QVIgnoreStatus(writeMessage(fd, out, answer.data, PLRouteNow() + kPLRouteDefaultTimeout, nullptr, nullptr));
  }
  release(answer);
  return handled;
}

enum Progress { kWaiting, kComplete, kDropped };

// Reads what has arrived on a pending connection without waiting: the
// header, checked as soon as it is whole, then the data, the buffer growing
// only as bytes come. Dropped on a malformed header, the sender's end, an
// error or its deadline.
Progress advance(Pending* p) {
  for (;;) {
    const bool headDone = p->headBytes == kPLRouteHeaderBytes;
    if (headDone && p->dataBytes == p->header.length) return kComplete;
    uint8_t* target = p->head + p->headBytes;
    size_t want = kPLRouteHeaderBytes - p->headBytes;
    if (headDone) {
      if (p->data.size() == p->dataBytes) {
        try {
          p->data.resize(p->dataBytes + std::min(kReadChunk, size_t(p->header.length) - p->dataBytes));
        } catch (const std::bad_alloc&) {
          return kDropped;
        }
      }
      target = p->data.data() + p->dataBytes;
      want = p->data.size() - p->dataBytes;
    }
    const ssize_t n = recv(p->fd, target, want, MSG_DONTWAIT);
    if (n > 0) {
      if (headDone) {
        p->dataBytes += size_t(n);
      } else if ((p->headBytes += size_t(n)) == kPLRouteHeaderBytes &&
                 PLRouteDecodeHeader(p->head, &p->header) != kQVNoErr) {
        return kDropped;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return PLRouteNow() > p->deadline ? kDropped : kWaiting;
    return kDropped;  // the sender closed or ended before the message was whole
  }
}

// Makes room for one more connection in a full list: the oldest one that has
// sent nothing is closed (connections of our own programs write their whole
// event as soon as they connect). False when every one has begun its event.
bool evictSilent(std::vector<Pending>* work) {
  auto oldest = work->end();
  for (auto it = work->begin(); it != work->end(); ++it)
    if (it->headBytes == 0 && (oldest == work->end() || it->deadline < oldest->deadline)) oldest = it;
  if (oldest == work->end()) return false;
  close(oldest->fd);
  work->erase(oldest);
  return true;
}

// Takes every connection waiting on the listener; another user's is closed
// at once. What each has sent so far is read at once, so that an event
// written whole is served whatever else waits; a list full of connections
// that say nothing gives up its oldest silent one for a newcomer.
void acceptWaiting(int listener, std::vector<Pending>* work) {
  for (;;) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    Pending p;
    p.fd = fd;
    if (!peerCredentials(fd, &p.peer) || p.peer.uid != geteuid()) {
      close(fd);
      continue;
    }
    p.deadline = PLRouteNow() + kPLRouteReadSeconds;
    const Progress progress = advance(&p);
    if (progress == kDropped) {
      close(fd);
      continue;
    }
    const auto waiting = std::count_if(work->begin(), work->end(), [](const Pending& w) {
      return w.headBytes < kPLRouteHeaderBytes || w.dataBytes < w.header.length;
    });
    if (progress == kWaiting && size_t(waiting) >= kMaxPending && !evictSilent(work)) {
      close(fd);
      continue;
    }
    work->push_back(std::move(p));
  }
}

std::vector<Pending> takePending() {
  Route& r = route();
  std::lock_guard<std::mutex> hold(r.lock);
  return std::exchange(r.pending, {});
}

void keepPending(std::vector<Pending>&& waiting) {
  Route& r = route();
  std::lock_guard<std::mutex> hold(r.lock);
  for (Pending& p : waiting) r.pending.push_back(std::move(p));
}

// Removes this process's socket file as it ends, so that no name of an
// ended process stays in the folder.
void removeRouteAtExit() {
  Route& r = route();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.owner == getpid() && !r.path.empty()) unlink(r.path.c_str());
  r.path.clear();
}

// Removes the socket files that processes which have ended left in the
// folder (a process killed does not remove its own). Only our own programs
// write there, so each "route.<pid>" whose process is gone is stale.
void removeEndedRoutes(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = "route.";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 9 ||
        name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
      continue;
    const int32_t pid = int32_t(std::stol(name.substr(prefix.size())));
    if (pid == int32_t(getpid()) || PLProcessSerialOf(pid) != 0) continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());
  }
  closedir(dir);
}

void closePending(std::vector<Pending>* pending) {
  for (const Pending& p : *pending) close(p.fd);
  pending->clear();
}

}  // namespace

// A socket file named for the process id in the user's private folder: no
// other user can make or take the name.
std::string PLRoutePath(int32_t pid, std::string* reason) {
  std::string folder;
  if (PLPrivateFolder(&folder, reason) != kQVNoErr) return {};
  return folder + "/route." + std::to_string(pid);
}

int PLRouteAttach(int fd, const std::string& path, bool bind) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path longer than an address holds is reached through a descriptor of
  // its folder ("/proc/self/fd/N/route.<pid>").
  int folder = -1;
  std::string target = path;
  if (path.size() >= sizeof address.sun_path) {
    const size_t slash = path.rfind('/');
    folder = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return errno;
    target = "/proc/self/fd/" + std::to_string(folder) + path.substr(slash);
    if (target.size() >= sizeof address.sun_path) {
      close(folder);
      return ENAMETOOLONG;
    }
  }
  std::memcpy(address.sun_path, target.data(), target.size());
  const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + target.size() + 1);
  int result = 0;
  for (;;) {
    const int r = bind ? ::bind(fd, reinterpret_cast<sockaddr*>(&address), size)
                       : connect(fd, reinterpret_cast<sockaddr*>(&address), size);
    if (r == 0 || errno != EINTR) {
      result = r == 0 ? 0 : errno;
      break;
    }
  }
  if (folder >= 0) close(folder);
  return result;
}

double PLRouteNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QVStatus PLRouteDecodeHeader(const uint8_t bytes[kPLRouteHeaderBytes], PLRouteHeader* header) {
  if (QVReadBE32(bytes) != kPLRouteMagic) return kPLErrConnection;
  header->kind = QVReadBE32(bytes + 4);
  header->eventClass = QVReadBE32(bytes + 8);
  header->eventID = QVReadBE32(bytes + 12);
  header->status = int32_t(QVReadBE32(bytes + 16));
  header->type = QVReadBE32(bytes + 20);
  header->length = QVReadBE32(bytes + 24);
  if (header->kind < kPLRouteEventWithReply || header->kind > kPLRouteReply) return kPLErrConnection;
  if (header->length > kPLRouteMaxData) return kPLErrConnection;
  return kQVNoErr;
}

void PLRouteEncodeHeader(const PLRouteHeader& header, uint8_t bytes[kPLRouteHeaderBytes]) {
  QVWriteBE32(bytes, kPLRouteMagic);
  QVWriteBE32(bytes + 4, header.kind);
  QVWriteBE32(bytes + 8, header.eventClass);
  QVWriteBE32(bytes + 12, header.eventID);
  QVWriteBE32(bytes + 16, uint32_t(header.status));
  QVWriteBE32(bytes + 20, header.type);
  QVWriteBE32(bytes + 24, header.length);
}

QVStatus PLRouteReadMessage(int fd, double deadline, PLRouteHeader* header, std::vector<uint8_t>* data) {
  return readMessage(fd, deadline, header, data, nullptr, nullptr);
}

bool PLRouteServeConnection(int fd) {
  Pending p;
  p.fd = fd;
  if (!peerCredentials(fd, &p.peer) || p.peer.uid != geteuid()) return false;
  p.deadline = PLRouteNow() + kPLRouteReadSeconds;
  // The same reading as the route's serving, waiting here between arrivals.
  for (;;) {
    const Progress progress = advance(&p);
    if (progress == kComplete) return dispatch(fd, p.peer, p.header, std::move(p.data));
    if (progress == kDropped) return false;
    pollfd w{fd, POLLIN, 0};
    if (poll(&w, 1, std::max(1, millisecondsUntil(p.deadline + 0.001, 250))) < 0 && errno != EINTR) return false;
  }
}

QVStatus PLRouteOpen() {
  Route& r = route();
  std::lock_guard<std::mutex> hold(r.lock);
  const pid_t self = getpid();
  if (r.listener >= 0 && r.owner == self) return kQVNoErr;
  if (r.listener >= 0) close(r.listener);  // inherited from the parent of a fork, with its connections
  if (r.owner != self) closePending(&r.pending);
  r.listener = -1;
  r.path.clear();
  std::string reason;
  const std::string path = PLRoutePath(int32_t(self), &reason);
  int fd = path.empty() ? -1 : socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (!path.empty() && fd < 0) reason = std::string("no socket: ") + std::strerror(errno);
  if (fd >= 0) {
    removeEndedRoutes(path.substr(0, path.rfind('/')));
    // A socket file under this process id is left by an ended process of
    // this user (no one else can write in the folder).
    unlink(path.c_str());
    int err = PLRouteAttach(fd, path, true);
    if (!err && listen(fd, kBacklog) != 0) err = errno;
    if (err) {
      reason = path + ": " + std::strerror(err);
      close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    // Said once for each reason: every handler installed tries again.
    if (reason != r.lastFailure) {
      r.lastFailure = reason;
      PLLogWrite("Velmora", ("The message route can't be opened (" + reason +
                             "); events from our other programs won't reach this one").c_str());
    }
    return kQVErrIO;
  }
  r.listener = fd;
  r.owner = self;
  r.path = path;
  r.lastFailure.clear();
  static const bool removedAtExit = std::atexit(removeRouteAtExit) == 0;
  (void)removedAtExit;
  return kQVNoErr;
}

void PLRouteClose() {
  Route& r = route();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.listener >= 0) close(r.listener);
  // The socket file is removed only by the process that made it.
  if (r.owner == getpid() && !r.path.empty()) unlink(r.path.c_str());
  closePending(&r.pending);
  r.listener = -1;
  r.owner = 0;
  r.path.clear();
}

bool PLRouteIsOpen() { return listenerNow() >= 0; }

QVStatus PLRouteInstallHandler(uint32_t eventClass, uint32_t eventID, PLMessageHandler handler, void* refcon) {
  if (!handler) return kQVErrParam;
  {
    Route& r = route();
    std::lock_guard<std::mutex> hold(r.lock);
    auto same = [&](const HandlerEntry& e) { return e.eventClass == eventClass && e.eventID == eventID; };
    auto it = std::find_if(r.handlers.begin(), r.handlers.end(), same);
    if (it != r.handlers.end())
      *it = {eventClass, eventID, handler, refcon};
    else
      r.handlers.push_back({eventClass, eventID, handler, refcon});
  }
  return PLRouteOpen();
}

void PLRouteRemoveHandler(uint32_t eventClass, uint32_t eventID) {
  Route& r = route();
  std::lock_guard<std::mutex> hold(r.lock);
  std::erase_if(r.handlers, [&](const HandlerEntry& e) { return e.eventClass == eventClass && e.eventID == eventID; });
}

int PLRouteServe(double seconds) {
  const double deadline = PLRouteNow() + std::max(0.0, seconds);
  int served = 0;
  for (;;) {
    const int listener = listenerNow();
    if (listener < 0) {
      const double left = deadline - PLRouteNow();
      if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
      return served;
    }
    // The connections are taken out while they are served, so that a handler
    // may serve the route again.
    std::vector<Pending> work = takePending();
    acceptWaiting(listener, &work);
    std::vector<Pending> waiting;
    for (Pending& p : work) {
      const Progress progress = advance(&p);
      if (progress == kWaiting) {
        waiting.push_back(std::move(p));
        continue;
      }
      if (progress == kComplete && dispatch(p.fd, p.peer, p.header, std::move(p.data))) ++served;
      close(p.fd);
    }
    double wake = deadline;
    std::vector<pollfd> watched{{listener, POLLIN, 0}};
    for (const Pending& p : waiting) {
      watched.push_back({p.fd, POLLIN, 0});
      wake = std::min(wake, p.deadline + 0.001);
    }
    keepPending(std::move(waiting));
    const int ms = millisecondsUntil(deadline, 1000);
    if (ms == 0) return served;
    const int pollMs = std::max(1, std::min(ms, millisecondsUntil(wake, 1000)));
    if (poll(watched.data(), nfds_t(watched.size()), pollMs) < 0 && errno != EINTR) return served;
  }
}

QVStatus PLRouteSend(PLProcessSerial target, uint32_t eventClass, uint32_t eventID, const PLDescriptor& direct,
                     PLReply* reply, double timeoutSeconds, PLRouteIdleProc idle, void* idleRef) {
  struct ReleaseOnReturn {
    const PLDescriptor& d;
    ~ReleaseOnReturn() { release(d); }
  } releaseOnReturn{direct};
  if (reply) *reply = PLReply{};
  if (direct.size > kPLRouteMaxData || (direct.size && !direct.data)) return kQVErrParam;
  const int32_t pid = PLProcessIDOf(target);
  if (pid <= 0 || !PLProcessIsAlive(target)) return kPLErrNoProcess;
  const double deadline = PLRouteNow() + std::max(0.0, timeoutSeconds);

  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return kQVErrIO;
  struct CloseOnReturn {
    int fd;
    ~CloseOnReturn() { close(fd); }
  } closeOnReturn{fd};
  const std::string path = PLRoutePath(pid, nullptr);
  if (path.empty()) return kPLErrNoProcess;
  for (;;) {
    const int err = PLRouteAttach(fd, path, false);
    if (err == 0) break;
    // A full backlog: the receiver is busy; try again until the deadline.
    if (err == EAGAIN) {
      if (PLRouteNow() >= deadline) return kQVErrTimeout;
      if (idle) {
        int32_t ticks = 1;
        if (idle(&ticks, idleRef)) return kQVErrCancelled;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    return kPLErrNoProcess;
  }
  ucred cred{};
  if (!peerCredentials(fd, &cred) || cred.uid != geteuid() || int32_t(cred.pid) != pid) return kPLErrPermission;

  PLRouteHeader out;
  out.kind = reply ? kPLRouteEventWithReply : kPLRouteEventNoReply;
  out.eventClass = eventClass;
  out.eventID = eventID;
  out.type = direct.size ? direct.type : (direct.type ? direct.type : kPLTypeNull);
  out.length = uint32_t(direct.size);
  if (QVStatus s = writeMessage(fd, out, direct.data, deadline, idle, idleRef)) return s;
  if (!reply) return kQVNoErr;

  PLRouteHeader in;
  std::vector<uint8_t> data;
  if (QVStatus s = readMessage(fd, deadline, &in, &data, idle, idleRef)) return s;
  if (in.kind != kPLRouteReply || in.eventClass != eventClass || in.eventID != eventID) return kPLErrConnection;
  reply->status = in.status;
  reply->type = in.type;
  reply->data = std::move(data);
  return in.status;
}

QVStatus PLRouteActivate(PLProcessSerial target) {
  return PLRouteSend(target, kPLEventClassProcess, kPLEventActivate, PLDescriptor{}, nullptr, 1.0);
}
