// The message route's receiving side with the handlers our programs install:
// the bytes arrive on a connection as a sender would write them, are read,
// checked, handed to the handler of their class and id and answered, as the
// route serves every connection. The handlers are the effect's (clip frames
// for an exchange of a 64 x 48 frame, preview toggle, colour management),
// the application's (activation, and the hand-over's about box, file panel
// and context menu, which read their records and, with no toolkit running,
// show nothing) and the surface link's (the driver's
// buttons, wheels, status and raw MIDI, on to the surface's actions). The same bytes are then read as the
// reply a sender waits for: a surface reply is unpacked as the link
// unpacks it, and the data are read as each hand-over record.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "app/shell/hand_over_service.h"
#include "app/shell/host_link.h"
#include "app/surfaces/surface_defaults.h"
#include "app/surfaces/surface_driver_route.h"
#include "app/surfaces/surface_input.h"
#include "app/surfaces/surface_link.h"
#include "fuzz/fuzz_support.h"
#include "platform/message_route.h"
#include "platform/message_route_internal.h"
#include "platform/processes.h"
#include "platform/ui/ui_hand_over.h"
#include "plugin/ui_exchange.h"

namespace {

// Events to the driver go nowhere: there is none.
QVStatus noDriver(const SurfaceDriverEvent&, SurfaceDriverEvent*) { return kPLErrNoProcess; }

// A connection carrying the bytes, closed for writing after them: what fits
// the socket's buffer at once; the rest of a long input is cut. The end
// read from, or -1.
int connectionWith(const uint8_t* data, size_t size, int* other) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -1;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = send(fds[1], data + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) break;
    done += size_t(n);
  }
  shutdown(fds[1], SHUT_WR);
  *other = fds[1];
  return fds[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static UIHExchange exchange;
  static const bool installed = [] {
    FZScratchFolder();  // the route's folder and the preferences stay in it
    FZQuietAlerts();
    exchange.width = 64;
    exchange.height = 48;
    exchange.rowBytes = 256;
    exchange.timeStep = 100;
    exchange.timeScale = 2400;
    exchange.application = PLCurrentProcessSerial();  // events come from this process
    // Without a route every message is still read and checked; only the
    // answering path would go untried.
    UIH_InstallMessageHandlers(&exchange);
    UIInstallEventHandlers();
    UIInstallHandOverHandlers();
    SurfaceDriverSetSender(noDriver);
    // The controls' events go to the surface's input as in the application,
    // over the default page definitions.
    SurfaceSetDefaultDefinitions();
    SurfaceLinkSetCallback(SurfaceInputCallbackProc);
    return true;
  }();
  if (!installed) __builtin_trap();
  // Each input starts with a link in driver mode whose status has come, so
  // that the controls' events reach the input callback.
  SurfaceLinkConnect(3, "", 0);
  static const SurfaceDriverEvent status = [] {
    SurfaceDriverEvent e;
    e.eventClass = QVFourCC("aevt");
    e.eventID = QVFourCC("ansr");
    e.returnID = kSurfaceStatusReturnID;
    const uint32_t words[7] = {1, 8, 3, 1, 0, 1, 0};
    e.AddBytes(QVFourCC("StDt"), QVFourCC("TEXT"), words, sizeof words);
    return e;
  }();
  if (SurfaceLinkHandleEvent(status, SurfaceLinkHandlerConstant(status.eventClass, status.eventID)) != kQVNoErr ||
      !SurfaceLinkIsConnected())
    __builtin_trap();
  SurfaceInputReset();
  SurfaceHandleInput(kSurfaceAnnounceID, 1);

  int other = -1;
  int fd = connectionWith(data, size, &other);
  if (fd < 0) return 0;
  PLRouteServeConnection(fd);
  close(fd);
  close(other);

  fd = connectionWith(data, size, &other);
  if (fd < 0) return 0;
  PLRouteHeader header;
  std::vector<uint8_t> reply;
  if (PLRouteReadMessage(fd, PLRouteNow() + 1.0, &header, &reply) == kQVNoErr) {
    if (reply.size() != header.length) __builtin_trap();
    SurfaceDriverEvent event;
    if (header.kind == kPLRouteReply && header.type == kSurfaceRouteDescriptorType &&
        SurfaceRouteUnpack(reply.data(), reply.size(), &event) && event.params.size() > kSurfaceRouteMaxParams)
      __builtin_trap();
    // What the asking side reads from a reply, and the service from a request.
    TKPanelResult result;
    if (TKHandOverReadResult(reply.data(), reply.size(), &result) &&
        (result.paths.empty() || result.paths.size() > kTKHandOverResultPathsMax))
      __builtin_trap();
    uint32_t item = 0;
    (void)TKHandOverReadChoice(reply.data(), reply.size(), &item);
    std::vector<TKHandOverMenuItem> items;
    if (TKHandOverReadMenu(reply.data(), reply.size(), &items) && items.size() > kTKHandOverMenuItemsMax)
      __builtin_trap();
    TKPanelRequest request;
    if (TKHandOverReadPanel(reply.data(), reply.size(), &request) && request.types.size() > kTKHandOverPanelTypesMax)
      __builtin_trap();
    std::string picture;
    (void)TKHandOverReadAbout(reply.data(), reply.size(), &picture);
  }
  close(fd);
  close(other);
  return 0;
}
