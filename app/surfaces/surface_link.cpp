#include "app/surfaces/surface_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/surfaces/surface_driver_route.h"
#include "app/surfaces/surface_midi.h"
#include "app/surfaces/surfaces_context.h"
#include "platform/tcp_peer.h"
#include "platform/ui/ui_loop.h"
#include "support/alerts.h"

namespace {

constexpr const char* kTitle = "Velmora 3 UI";
constexpr QVStatus kParamNotFound = -1701;
// How long a closing link lets the peer finish before the reader is stopped
// (20 ticks of 1/60 second).
constexpr double kCloseGrace = 20.0 / 60.0;

SurfaceLinkState& Link() { return SurfacesCtx().link; }

void Alert(const char* format, const char* address) {
  char message[300];
  std::snprintf(message, sizeof message, format, address ? address : "");
  QVErrorAlert(kTitle, message, 1);
}

// One byte from the socket; false at the end, on an error or a shutdown.
bool ReadByte(int fd, uint8_t* byte) {
  for (;;) {
    const ssize_t n = recv(fd, byte, 1, 0);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// The reader thread: each message that starts with one of the surface's
// status bytes crosses to the main thread as a 'JRMd' event. The thread
// touches only the link's queued count and done flag; the link outlives it
// (closing or disposing it joins the thread).
void ReadSocket(int fd, uint32_t generation, SurfaceLinkState* link) {
  SurfaceMIDIFramer framer;
  uint8_t byte = 0;
  while (ReadByte(fd, &byte)) {
    if (!framer.Push(byte)) continue;
    if (link->queued.load() >= kSurfaceLinkMaxQueued) continue;
    ++link->queued;
    const uint8_t* m = framer.message;
    TKPostCall([generation, m0 = m[0], m1 = m[1], m2 = m[2]] {
      --Link().queued;
      if (generation != Link().generation.load()) return;
      SurfaceDriverEvent event;
      event.eventClass = kSurfaceDriverClass;
      event.eventID = QVFourCC("JRMd");
      const uint8_t bytes[3] = {m0, m1, m2};
      event.AddBytes(QVFourCC("JRaw"), QVFourCC("TEXT"), bytes, 3);
      // A message the link does not take is dropped, as the surface expects no answer.
      QVIgnoreStatus(SurfaceLinkHandleEvent(event, 1008));
    });
  }
  link->readerDone = true;
}

// Opens a TCP connection without blocking longer than the time-out; the
// socket, or -1 with the reason shown.
int OpenConnection(const char* address, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Alert("Unable to open socket to connect to control surface\n", nullptr);
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (!address || getaddrinfo(address, nullptr, &hints, &found) != 0 || !found) {
    close(fd);
    Alert("Invalid control surface IP address \"%s\"\n", address);
    return -1;
  }
  sockaddr_in to{};
  std::memcpy(&to, found->ai_addr, sizeof to);
  freeaddrinfo(found);
  to.sin_port = htons(port);

  const int flags = fcntl(fd, F_GETFL, 0);
  bool ok = flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
  if (ok && connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ok = errno == EINPROGRESS;
    if (ok) {
      pollfd p{fd, POLLIN | POLLOUT, 0};
      int ready;
      do ready = poll(&p, 1, int(kSurfaceConnectTimeout * 1000));
      while (ready < 0 && errno == EINTR);
      int error = 0;
      socklen_t length = sizeof error;
      ok = ready == 1 && (p.revents & (POLLIN | POLLOUT)) &&
           getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
  }
  if (ok) ok = fcntl(fd, F_SETFL, flags) == 0;
  if (!ok) {
    close(fd);
    Alert("Unable to connect to control surface IP address \"%s\"\n", address);
    return -1;
  }
  // The surface's protocol has no password: a program of another user that
  // listens on the port first would be given the displays and lights and
  // could move the grade. On a port of this machine only our own user's
  // listener is taken; one whose owner the system's tables don't show is
  // refused as well.
  uint32_t holder = 0;
  const PLTcpOwner owner = PLTcpPeerOwner(fd, &holder);
  if ((owner == kPLTcpOwnerFound && holder != uint32_t(geteuid())) || owner == kPLTcpOwnerUnknown) {
    close(fd);
    char message[300];
    if (owner == kPLTcpOwnerFound)
      std::snprintf(message, sizeof message,
                    "Unable to connect to control surface IP address \"%s\": port %u is held by another user "
                    "(user id %u)\n",
                    address, unsigned(port), unsigned(holder));
    else
      std::snprintf(message, sizeof message,
                    "Unable to connect to control surface IP address \"%s\": the system does not tell who holds "
                    "port %u, so it may be another user\n",
                    address, unsigned(port));
    QVErrorAlert(kTitle, message, 1);
    return -1;
  }
  const linger hold{1, 2};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hold, sizeof hold);
  return fd;
}

// Sends what waits, as far as the socket takes it without waiting. False
// when the connection has failed.
bool SendWaiting(SurfaceLinkState& link) {
  size_t sent = 0;
  bool failed = false;
  while (sent < link.outgoing.size()) {
    const ssize_t n =
        send(link.socket, link.outgoing.data() + sent, link.outgoing.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    failed = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    break;
  }
  link.outgoing.erase(0, sent);
  // Drained to half: the surface is keeping up again.
  if (link.outgoing.size() <= kSurfaceSendQueueBytes / 2) link.fullSince = -1;
  return !failed;
}

void StopSendWatch(SurfaceLinkState& link) {
  if (link.sendWatch) TKRemoveWatch(link.sendWatch);
  link.sendWatch = nullptr;
}

void DropWaiting(SurfaceLinkState& link) {
  StopSendWatch(link);
  link.outgoing.clear();
  link.fullSince = -1;
}

void CloseNetwork();

// The surface has let its queue stay full for the whole time-out: what
// waits is dropped rather than waited for again at close.
void DisconnectStalled() {
  SurfaceLinkState& link = Link();
  DropWaiting(link);
  const linger cut{1, 0};
  setsockopt(link.socket, SOL_SOCKET, SO_LINGER, &cut, sizeof cut);
  CloseNetwork();
  QVErrorAlert(kTitle, "The control surface stopped taking messages and has been disconnected.\n", 1);
}

bool StalledTooLong(const SurfaceLinkState& link) {
  return link.fullSince >= 0 && TKNow() - link.fullSince >= kSurfaceSendTimeout;
}

// The event loop's turn at the socket: it sends what waits; once nothing
// does the watch goes. A watch left by a link closed since removes itself.
void WatchWritable(uint32_t generation) {
  SurfaceLinkState& link = Link();
  if (generation != link.generation.load() || link.socket < 0 || link.outgoing.empty()) {
    StopSendWatch(link);
    return;
  }
  if (!SendWaiting(link)) {
    DropWaiting(link);
    return;
  }
  if (link.outgoing.empty()) StopSendWatch(link);
}

void Enqueue(SurfaceLinkState& link, const char* bytes, size_t count) {
  if (link.outgoing.empty()) {
    // Nothing waits: as much as the socket takes goes at once.
    link.outgoing.assign(bytes, count);
    if (!SendWaiting(link)) {
      DropWaiting(link);
      return;
    }
  } else if (link.outgoing.size() + count <= kSurfaceSendQueueBytes) {
    link.outgoing.append(bytes, count);
  } else {
    // No room: the message is dropped whole (a part would garble the
    // stream), and a surface that leaves it so is given up.
    if (link.fullSince < 0) {
      link.fullSince = TKNow();
      const uint32_t generation = link.generation.load();
      TKInstallTimer(kSurfaceSendTimeout, 0, [generation](TKTimer*) {
        if (generation == Link().generation.load() && StalledTooLong(Link())) DisconnectStalled();
      });
    } else if (StalledTooLong(link)) {
      DisconnectStalled();
      return;
    }
  }
  if (!link.outgoing.empty() && !link.sendWatch) {
    const uint32_t generation = link.generation.load();
    link.sendWatch = TKWatchFD(link.socket, kTKWatchWrite, [generation](int, uint32_t) { WatchWritable(generation); });
  }
}

void CloseNetwork() {
  SurfaceLinkState& link = Link();
  const bool wasConnected = link.connected;
  link.connected = false;
  ++link.generation;
  if (link.socket >= 0 && !link.outgoing.empty()) {
    // The last messages go if the socket takes them now; a surface that
    // can't take them is not waited for at close either.
    if (!SendWaiting(link) || !link.outgoing.empty()) {
      const linger cut{1, 0};
      setsockopt(link.socket, SOL_SOCKET, SO_LINGER, &cut, sizeof cut);
    }
  }
  DropWaiting(link);
  if (link.socket >= 0) {
    // Our side ends first so the messages sent last still arrive; a peer that
    // does not close its side in the grace time is cut off.
    shutdown(link.socket, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wasConnected ? kCloseGrace : 0);
    while (!link.readerDone && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    shutdown(link.socket, SHUT_RDWR);
  }
  if (link.reader.joinable()) link.reader.join();
  if (link.socket >= 0) close(link.socket);
  link.socket = -1;
}

QVStatus Callback(int16_t code, int32_t value) {
  if (Link().connected && Link().callback) Link().callback(code, value, 0);
  return kQVNoErr;
}

bool HasStatus() { return Link().connected && Link().status.words[0] == 1; }

void TakeStatus(const std::string& record) {
  uint32_t words[7];
  std::memcpy(words, record.data(), sizeof words);
  for (int i = 0; i < 3; ++i) Link().status.words[i] = uint16_t(words[i]);
  for (int i = 0; i < 4; ++i) Link().status.bytes[i] = uint8_t(words[3 + i]);
  Link().connected = true;
}

struct HandlerRow {
  uint32_t eventClass, eventID;
  int32_t constant;
};
constexpr HandlerRow kHandlers[] = {
    {kSurfaceDriverClass, QVFourCC("JBtn"), 1000}, {kSurfaceDriverClass, QVFourCC("JWhl"), 1001},
    {kSurfaceDriverClass, QVFourCC("JRng"), 1002}, {kSurfaceDriverClass, QVFourCC("JEnc"), 1003},
    {kSurfaceDriverClass, QVFourCC("JFad"), 1004}, {kSurfaceDriverClass, QVFourCC("JCBt"), 1005},
    {kSurfaceDriverClass, QVFourCC("JCen"), 1006}, {QVFourCC("aevt"), QVFourCC("ansr"), 1007},
    {kSurfaceDriverClass, QVFourCC("JRMd"), 1008},
};
}  // namespace

SurfaceLinkState::~SurfaceLinkState() {
  if (socket >= 0) shutdown(socket, SHUT_RDWR);
  if (reader.joinable()) reader.join();
  if (socket >= 0) close(socket);
}

void SurfaceLinkConnect(int32_t mode, const char* address, uint16_t port) {
  SurfaceLinkState& link = Link();
  if (link.mode == kSurfaceLinkNetwork) CloseNetwork();
  link.mode = mode;
  link.connected = false;
  link.status = SurfaceLinkStatus{};
  link.status.words[0] = 1;
  link.status.words[1] = 8;
  if (mode != kSurfaceLinkNetwork) {
    link.handlersInstalled = true;
    SurfaceRouteInstallHandlers();
    SurfaceLinkRequestStatus();
    return;
  }
  const int fd = OpenConnection(address, port);
  if (fd < 0) return;
  link.socket = fd;
  link.readerDone = false;
  try {
    link.reader = std::thread(ReadSocket, fd, link.generation.load(), &link);
  } catch (...) {
    link.readerDone = true;
    CloseNetwork();
    Alert("Unable to connect to control surface IP address \"%s\"\n", address);
    return;
  }
  link.handlersInstalled = true;
  SurfaceRouteInstallHandlers();
  // Not connected yet, so this request goes nowhere, as it always has.
  SurfaceLinkRequestStatus();
  link.connected = true;
}

void SurfaceLinkDisconnect() {
  if (Link().mode == kSurfaceLinkNetwork) CloseNetwork();
}

bool SurfaceLinkIsConnected() { return Link().connected; }
void SurfaceLinkSetCallback(SurfaceInputCallback callback) { Link().callback = callback; }
SurfaceInputCallback SurfaceLinkGetCallback() { return Link().callback; }
const SurfaceLinkStatus& SurfaceLinkGetStatus() { return Link().status; }
bool SurfaceLinkHasSocket() { return Link().socket >= 0 || Link().reader.joinable(); }
size_t SurfaceLinkWaitingBytes() { return Link().outgoing.size(); }

void SurfaceLinkWriteRaw(const void* bytes, size_t count) {
  if (!Link().connected || !bytes) return;
  if (Link().mode == kSurfaceLinkNetwork) {
    if (Link().socket >= 0 && count > 0) Enqueue(Link(), static_cast<const char*>(bytes), count);
    return;
  }
  if (count > kSurfaceDriverMaxRaw) return;
  SurfaceDriverEvent e;
  e.eventClass = kSurfaceDriverClass;
  e.eventID = QVFourCC("JWrH");
  e.AddBytes(QVFourCC("JRaw"), QVFourCC("TEXT"), bytes, count);
  QVIgnoreStatus(SurfaceDriverSend(e, nullptr));  // messages to the surface are never answered
}

void SurfaceLinkSetLight(uint8_t light, uint8_t on) {
  if (!Link().connected) return;
  SurfaceDriverEvent e;
  e.eventClass = kSurfaceDriverClass;
  e.eventID = QVFourCC("JStL");
  e.AddLong(QVFourCC("CtlN"), QVFourCC("magn"), light);
  e.AddLong(QVFourCC("CVal"), QVFourCC("long"), on ? 1 : 0);
  QVIgnoreStatus(SurfaceDriverSend(e, nullptr));  // failures to send are silent
}

void SurfaceLinkRequestStatus() {
  if (Link().mode == kSurfaceLinkNetwork) {
    static const uint8_t kRequest[5] = {0xF0, 0x15, 0x25, 0x03, 0xF7};
    SurfaceLinkWriteRaw(kRequest, sizeof kRequest);
    return;
  }
  SurfaceDriverEvent e, reply;
  e.eventClass = kSurfaceDriverClass;
  e.eventID = QVFourCC("Stus");
  e.returnID = kSurfaceStatusReturnID;
  if (SurfaceDriverSend(e, &reply) != kQVNoErr || reply.returnID != kSurfaceStatusReturnID) return;
  const SurfaceDriverParam* record = reply.Find(QVFourCC("StDt"));
  if (record && record->bytes.size() == 28) TakeStatus(record->bytes);
}

void SurfaceLinkWriteTimecode(uint32_t packed) {
  if (!HasStatus()) return;
  SurfaceDriverEvent e;
  e.eventClass = kSurfaceDriverClass;
  e.eventID = QVFourCC("JWBC");
  e.AddLong(QVFourCC("JTCd"), QVFourCC("magn"), int32_t(packed));
  QVIgnoreStatus(SurfaceDriverSend(e, nullptr));  // failures to send are silent
}

void SurfaceLinkWriteLCDLine(int16_t line, const uint8_t* text, int16_t justification) {
  if (!HasStatus() || !text) return;
  SurfaceDriverEvent e;
  e.eventClass = kSurfaceDriverClass;
  e.eventID = QVFourCC("WLLC");
  e.AddLong(QVFourCC("JLnN"), QVFourCC("magn"), line);
  e.AddBytes(QVFourCC("JPSt"), QVFourCC("TEXT"), text, size_t(text[0]) + 1);
  e.AddLong(QVFourCC("JTxJ"), QVFourCC("long"), justification);
  QVIgnoreStatus(SurfaceDriverSend(e, nullptr));  // failures to send are silent
}

void SurfaceLinkWriteLCD(const uint8_t* text1, int16_t justification1, const uint8_t* text2, int16_t justification2) {
  if (!HasStatus()) return;
  SurfaceLinkWriteLCDLine(0, text1, justification1);
  SurfaceLinkWriteLCDLine(1, text2, justification2);
}

void SurfaceLinkHandleMIDI(const uint8_t* bytes, size_t count) {
  if (!Link().connected || !Link().callback) return;
  int16_t code = 0;
  int32_t value = 0;
  if (SurfaceDecodeMIDI(bytes, count, &code, &value)) Link().callback(code, value, 0);
}

int32_t SurfaceLinkHandlerConstant(uint32_t eventClass, uint32_t eventID) {
  if (!Link().handlersInstalled) return 0;
  for (const HandlerRow& r : kHandlers)
    if (r.eventClass == eventClass && r.eventID == eventID) return r.constant;
  return 0;
}

QVStatus SurfaceLinkHandleEvent(const SurfaceDriverEvent& event, int32_t constant) {
  int32_t control = 0, value = 0;
  switch (constant) {
    case 1000:
    case 1003:
      if (!event.GetLong(QVFourCC("CtlN"), &control) || !event.GetLong(QVFourCC("CVal"), &value)) return kParamNotFound;
      return Callback(int16_t(control & 0xFFFF), value);
    case 1001:
    case 1002:
      if (!event.GetLong(QVFourCC("CVal"), &value)) return kParamNotFound;
      return Callback(constant == 1001 ? 24 : 26, value);
    case 1004:
    case 1005:
    case 1006:
      if (!event.GetLong(QVFourCC("CtlN"), &control) || !event.GetLong(QVFourCC("CVal"), &value)) return kParamNotFound;
      return kQVNoErr;
    case 1007: {
      // An answer to another request than the status one is not ours: it
      // is taken as read, and only a status answer must carry its record.
      if (event.returnID != kSurfaceStatusReturnID) return kQVNoErr;
      const SurfaceDriverParam* record = event.Find(QVFourCC("StDt"));
      if (!record) return kParamNotFound;
      if (record->bytes.size() == 28) TakeStatus(record->bytes);
      return kQVNoErr;
    }
    case 1008: {
      const SurfaceDriverParam* raw = event.Find(QVFourCC("JRaw"));
      if (!raw || raw->bytes.size() > 256) return kParamNotFound;
      SurfaceLinkHandleMIDI(reinterpret_cast<const uint8_t*>(raw->bytes.data()), raw->bytes.size());
      return kQVNoErr;
    }
    default: return kQVErrEventNotHandled;
  }
}
