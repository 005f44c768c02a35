// The network surface's socket as the link reads it: a loopback listener of
// this program takes the link's connection; a peer thread writes the bytes
// down it and ends its side, while the headless loop handles what the
// link's reader thread posts. Each message goes to the surface's input over
// the default page definitions, then the link is disconnected.
//
// The input: byte 0 picks how the bytes go, byte 1 the page, the rest is
// the stream.
//   bits 0-1  the stream goes in 1 to 4 pieces with a pause between them
//   bit 2     the loop waits for the reader to finish before it runs, so
//             the reader's queue fills (and a long stream overflows it)
//   bit 3     the peer hangs up (resets the connection) once it has sent
//             the stream (its data may then be cut off)
//   bit 4     the input callback disconnects the link after half the events
//   bits 5-6  the stream is sent 1, 2, 4 or 8 times over
//
// Checked: the events that reach the input are those of the messages sent,
// in order, none twice and none after the link was closed; with nothing cut
// off, every one arrives (the first kSurfaceLinkMaxQueued messages when the
// loop waited); the queued count stays within its limit and is back at 0;
// the disconnected link has no reader or socket left; a link the input
// closed midway is seen closed by the peer; no descriptors or threads pile
// up over a run.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "app/state/view_state.h"
#include "app/surfaces/surface_defaults.h"
#include "app/surfaces/surface_definitions.h"
#include "app/surfaces/surface_driver.h"
#include "app/surfaces/surface_input.h"
#include "app/surfaces/surface_link.h"
#include "app/surfaces/surface_midi.h"
#include "app/surfaces/surfaces_context.h"
#include "fuzz/fuzz_support.h"
#include "platform/message_route.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_headless.h"

namespace {

using Event = std::pair<int16_t, int32_t>;

// Outer bound on any wait for the other threads; reaching it is a hang.
constexpr double kPatience = 20.0;

// Lights and display lines sent as driver events go nowhere.
QVStatus noDriver(const SurfaceDriverEvent&, SurfaceDriverEvent*) { return kPLErrNoProcess; }

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "surface socket: %s\n", what);
  __builtin_trap();
}

// What reached the input callback, and after how many events it closes the
// link (0: never).
std::vector<Event> gEvents;
size_t gCloseAfter = 0;

void take(int16_t code, int32_t value, int32_t flags) {
  if (!SurfaceLinkIsConnected()) fault("an event arrived with the link closed");
  gEvents.emplace_back(code, value);
  SurfaceInputCallbackProc(code, value, flags);
  if (gEvents.size() == gCloseAfter) SurfaceLinkDisconnect();
}

// The listening socket on 127.0.0.1 at a free port, made once.
int listener(uint16_t* port) {
  static uint16_t bound = 0;
  static const int fd = [] {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&at), size) != 0 || listen(s, 4) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      fault("cannot listen on the loopback address");
    bound = ntohs(at.sin_port);
    return s;
  }();
  *port = bound;
  return fd;
}

enum PeerEnd : int { kPeerRunning, kPeerSawClose, kPeerFinished, kPeerHungUp, kPeerWaitedInVain };

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads what the link sent; false once the link's end is closed (or reset).
bool drain(int fd) {
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// The surface's side: the stream in pieces, reading what the link sends
// between them; then a hang-up, or the end of its writing side and a wait
// until the link closes its own or the loop has handled everything. The
// socket is reset when it closes: a connection closed in order keeps its
// port waiting a minute, and a long run would fill the socket tables the
// link reads at every connection.
void servePeer(int fd, const std::vector<uint8_t>* stream, size_t pieces, bool hangUp,
               const std::atomic<bool>* finish, std::atomic<int>* end) {
  const linger reset{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  bool open = true;
  for (size_t i = 0; i < pieces && open; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    open = drain(fd);
    size_t at = stream->size() * i / pieces;
    const size_t last = stream->size() * (i + 1) / pieces;
    while (open && at < last) {
      const ssize_t n = send(fd, stream->data() + at, last - at, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) open = false;
      else at += size_t(n);
    }
  }
  if (hangUp) {
    close(fd);
    *end = kPeerHungUp;
    return;
  }
  if (open) shutdown(fd, SHUT_WR);
  const auto since = std::chrono::steady_clock::now();
  while (open && !*finish) {
    if (seconds(since) > kPatience) {
      close(fd);
      *end = kPeerWaitedInVain;
      return;
    }
    pollfd ready{fd, POLLIN, 0};
    poll(&ready, 1, 1);
    open = drain(fd);
  }
  close(fd);
  *end = open ? kPeerFinished : kPeerSawClose;
}

size_t entries(const char* folder) {
  size_t count = 0;
  if (DIR* d = opendir(folder)) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++count;
    closedir(d);
  }
  return count;
}

// Descriptors and threads at the end of an input stay near what they were
// after the first one.
void checkNothingPilesUp() {
  static size_t inputs = 0;
  static size_t descriptors = 0, threads = 0;
  if (inputs++ % 64 != 0) return;
  const size_t d = entries("/proc/self/fd"), t = entries("/proc/self/task");
  if (inputs == 1) {
    descriptors = d;
    threads = t;
    return;
  }
  if (d > descriptors + 8) fault("descriptors pile up");
  if (t > threads + 2) fault("threads pile up");
}

bool isSubsequence(const std::vector<Event>& part, const std::vector<Event>& whole) {
  size_t at = 0;
  for (const Event& e : whole)
    if (at < part.size() && part[at] == e) ++at;
  return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    FZScratchFolder();  // saved slots, preferences and the message route stay in it
    FZQuietAlerts();
    TKUseFakeClock(true);
    if (TKInitToolkit(kTKBackendHeadless) != kQVNoErr) return false;
    SurfaceDriverSetSender(noDriver);
    return true;
  }();
  if (!started) fault("the headless toolkit does not start");
  if (size < 2) return 0;
  const uint8_t how = data[0];
  const size_t pieces = 1 + (how & 3);
  const bool waitForReader = how & 4, hangUp = how & 8, closeMidway = how & 16;
  const size_t copies = size_t(1) << ((how >> 5) & 3);
  std::vector<uint8_t> stream;
  for (size_t i = 0; i < copies; ++i) stream.insert(stream.end(), data + 2, data + size);

  // The events the stream carries: every message the reader frames is
  // posted unless the queue is full, and those that decode reach the input.
  std::vector<Event> sent, sentWithinLimit;
  size_t messages = 0;
  SurfaceMIDIFramer framer;
  for (uint8_t byte : stream) {
    if (!framer.Push(byte)) continue;
    int16_t code = 0;
    int32_t value = 0;
    if (!SurfaceDecodeMIDI(framer.message, 3, &code, &value)) {
      ++messages;
      continue;
    }
    sent.emplace_back(code, value);
    if (messages++ < size_t(kSurfaceLinkMaxQueued)) sentWithinLimit.emplace_back(code, value);
  }
  const std::vector<Event>& expected = waitForReader ? sentWithinLimit : sent;
  // Nothing is cut off unless the peer hangs up, and nothing is dropped
  // unless the queue can fill.
  const bool exact = !hangUp && (waitForReader || messages <= size_t(kSurfaceLinkMaxQueued));

  SurfaceInputReset();
  SurfaceClearDefinitions();
  SurfaceSetDefaultDefinitions();
  SurfacesCtx().definitions.currentPage = 1 + data[1] % kSurfacePageCount;
  std::memset(&gUISettings, 0, sizeof gUISettings);
  VL_SetDefaultControlValues(&gUISettings, kVLMaskAll);
  gEvents.clear();
  gCloseAfter = closeMidway ? std::max<size_t>(1, expected.size() / 2) : 0;

  uint16_t port = 0;
  const int listening = listener(&port);
  SurfaceLinkSetCallback(take);
  SurfaceLinkConnect(kSurfaceLinkNetwork, "127.0.0.1", port);
  if (!SurfaceLinkIsConnected() || !SurfaceLinkHasSocket()) fault("the link does not connect to our own listener");
  const int peer = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) fault("the listener takes no connection");
  SurfaceHandleInput(kSurfaceAnnounceID, 1);
  std::atomic<int> peerEnd{kPeerRunning};
  std::atomic<bool> peerFinish{false};
  std::thread peerThread(servePeer, peer, &stream, pieces, hangUp, &peerFinish, &peerEnd);

  SurfaceLinkState& link = SurfacesCtx().link;
  const auto start = std::chrono::steady_clock::now();
  if (waitForReader)
    while (!link.readerDone) {
      if (seconds(start) > kPatience) fault("the reader never finishes");
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  while (!link.readerDone || link.queued.load() != 0) {
    const int32_t queued = link.queued.load();
    if (queued < 0 || queued > kSurfaceLinkMaxQueued) fault("the queued count leaves its range");
    if (seconds(start) > kPatience) fault("the posted messages are never all handled");
    TKRunPending();
    SurfacePollTimer();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }

  // A link the input closed midway ends the peer by itself: it sees the
  // link's end close.
  const bool closedMidway = !SurfaceLinkIsConnected();
  if (closedMidway && SurfaceLinkHasSocket()) fault("the link closed midway keeps its reader or socket");
  peerFinish = !closedMidway;
  peerThread.join();
  if (peerEnd == kPeerWaitedInVain || (closedMidway && !hangUp && peerEnd != kPeerSawClose))
    fault("the peer never sees the link close");
  SurfaceLinkDisconnect();
  if (SurfaceLinkIsConnected() || SurfaceLinkHasSocket()) fault("the disconnected link keeps its reader or socket");
  TKRunPending();
  if (link.queued.load() != 0) fault("messages stay queued after the link closed");

  if (closeMidway && gEvents.size() > gCloseAfter) fault("events arrived after the link was closed");
  if (!isSubsequence(gEvents, sent)) fault("events arrived that were not sent, twice or out of order");
  if (exact) {
    const size_t wanted = closeMidway ? std::min(gCloseAfter, expected.size()) : expected.size();
    if (gEvents.size() != wanted || !std::equal(gEvents.begin(), gEvents.end(), expected.begin()))
      fault("events sent were lost");
  }

  TKAdvanceClock(1.0);
  for (int tick = 0; tick < kSurfaceClickTicks + 1; ++tick) SurfacePollTimer();
  SurfaceLinkSetCallback(nullptr);
  SurfaceInputReset();
  checkNothingPilesUp();
  return 0;
}
