/*
 * Moves driver events to and from the separate driver process as a flat list of records. Each
 * parameter becomes a 12-byte big-endian header (keyword, type, length) followed by its bytes,
 * with four- and two-byte numeric types swapped to big-endian, and a non-zero return ID is sent as
 * an extra two-byte record. SurfaceRouteSend finds the driver process through a cached, throttled
 * search, packs the event, sends it and unpacks any reply into the caller's event. Incoming events
 * reach Handle through the handlers that SurfaceRouteInstallHandlers registers; Handle unpacks
 * them and passes them to the link with a per-event constant.
 */
#include "app/surfaces/surface_driver_route.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/surfaces/surface_link.h"
#include "app/surfaces/surfaces_context.h"
#include "platform/message_route.h"
#include "platform/processes.h"

namespace {

constexpr double kReplySeconds = 2.0;

// Only these four-byte types and the two-byte shor type are byte-swapped on the wire; all other
// types travel exactly as stored.
bool IsLong(uint32_t type) { return type == QVFourCC("long") || type == QVFourCC("magn"); }
bool IsShort(uint32_t type) { return type == QVFourCC("shor"); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
// Reads four bytes as a big-endian number, the inverse of Put32: 01 02 03 04 gives 0x01020304.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A parameter's bytes as they travel: numbers big-endian.
std::string ToWire(const SurfaceDriverParam& p) {
  const std::string& b = p.bytes;
  // A long held in host order as 5 always leaves as 00 00 00 05, whatever the host; a long of the
  // wrong size is sent unchanged.
  if (IsLong(p.type) && b.size() == 4) {
    uint32_t n;
    std::memcpy(&n, b.data(), 4);
    return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  }
  if (IsShort(p.type) && b.size() == 2) {
    uint16_t n;
    std::memcpy(&n, b.data(), 2);
    return {char(n >> 8), char(n)};
  }
  return b;
}

std::string FromWire(uint32_t type, const uint8_t* b, size_t size) {
  // This is the reverse of ToWire: the value is rebuilt from big-endian bytes and stored back in
  // host order, so GetLong can read it directly.
  if (IsLong(type) && size == 4) {
    const uint32_t n = Get32(b);
    return std::string(reinterpret_cast<const char*>(&n), 4);
  }
  if (IsShort(type) && size == 2) {
    const uint16_t n = uint16_t(b[0] << 8 | b[1]);
    return std::string(reinterpret_cast<const char*>(&n), 2);
  }
  return std::string(reinterpret_cast<const char*>(b), size);
}

const char* ProgramName() {
  const char* named = std::getenv("VELMORA_SURFACE_DRIVER");
  // An environment variable that is set and not empty overrides the default program name; an empty
  // value falls back to the default.
  return named && *named ? named : "velmora-surface-driver";
}

// The driver's process, looked for at most once a second while it is not
// running (the lights of a start-up would otherwise search the process
// table dozens of times).
PLProcessSerial Driver() {
  SurfacesContext::Driver& d = SurfacesCtx().driver;
  const std::string name = ProgramName();
  // A cached process is reused only while the name is unchanged and the process is still alive; a
  // changed name always forces a fresh search.
  if (name == d.name && d.process != 0 && PLProcessIsAlive(d.process)) return d.process;
  const auto now = std::chrono::steady_clock::now();
  // If nothing was found last time and the last search was under a second ago, no search is made:
  // a call 0.4 s after a failed search returns 0 at once.
  if (name == d.name && d.process == 0 && now - d.lastSearch < std::chrono::seconds(1)) return 0;
  d.lastSearch = now;
  d.name = name;
  d.process = PLFindProcess(name.c_str(), nullptr);
  return d.process;
}

QVStatus Handle(const PLMessage& message, PLDescriptor*, void* refcon) {
  SurfaceDriverEvent event;
  // Only payloads of the route descriptor type that unpack cleanly are accepted; anything else is
  // answered with -1701 and never reaches the link.
  if (message.type != kSurfaceRouteDescriptorType ||
      !SurfaceRouteUnpack(message.data.data(), message.data.size(), &event))
    return -1701;
  event.eventClass = message.eventClass;
  event.eventID = message.eventID;
  // The refcon carries the handler constant registered for this event, narrowed back to 32 bits.
  return SurfaceLinkHandleEvent(event, int32_t(reinterpret_cast<intptr_t>(refcon)));
}

}  // namespace

std::vector<uint8_t> SurfaceRoutePack(const SurfaceDriverEvent& event) {
  std::vector<uint8_t> out;
  auto add = [&](uint32_t keyword, uint32_t type, const std::string& bytes) {
    Put32(out, keyword);
    Put32(out, type);
    Put32(out, uint32_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  // A return ID of 0 means none and adds no record. Any other ID is sent as two big-endian bytes,
  // so only its low 16 bits travel, and Unpack reads them back as signed: 7 becomes a 14-byte
  // record ending 00 07.
  if (event.returnID != 0) {
    const uint16_t id = uint16_t(event.returnID);
    add(kSurfaceRouteReturnID, QVFourCC("shor"), std::string{char(id >> 8), char(id & 0xFF)});
  }
  // For example, one long parameter of value 5 adds 12 header bytes plus 00 00 00 05, so the
  // buffer grows by 16 bytes.
  for (const SurfaceDriverParam& p : event.params) add(p.keyword, p.type, ToWire(p));
  return out;
}

bool SurfaceRouteUnpack(const uint8_t* bytes, size_t size, SurfaceDriverEvent* event) {
  SurfaceDriverEvent e;
  // Total size and parameter count are both capped, so an oversized or malformed buffer is refused
  // before or while its records are parsed.
  if (size > kSurfaceRouteMaxBytes) return false;
  for (size_t at = 0; at < size;) {
    if (size - at < 12 || e.params.size() >= kSurfaceRouteMaxParams) return false;
    const uint32_t keyword = Get32(bytes + at), type = Get32(bytes + at + 4), length = Get32(bytes + at + 8);
    at += 12;
    // The length is compared against the bytes left rather than at + length, so a huge length
    // cannot wrap around and pass the check.
    if (length > size - at) return false;
    const uint8_t* data = bytes + at;
    at += length;
    // The return ID record is consumed here and never appears among params; a second such record
    // overwrites the first.
    if (keyword == kSurfaceRouteReturnID) {
      if (length != 2) return false;
      e.returnID = int16_t(uint16_t(data[0] << 8 | data[1]));
      continue;
    }
    e.params.push_back({keyword, type, FromWire(type, data, length)});
  }
  // The caller's event changes only on full success, and only its returnID and params; its class
  // and ID are left for the caller to set.
  event->returnID = e.returnID;
  event->params = std::move(e.params);
  return true;
}

const char* SurfaceDriverProgramName() { return ProgramName(); }

QVStatus SurfaceRouteSend(const SurfaceDriverEvent& event, SurfaceDriverEvent* reply) {
  const PLProcessSerial driver = Driver();
  // A result of 0 means either that no driver process is running or that the throttle in Driver
  // suppressed the search.
  if (driver == 0) return kPLErrNoProcess;
  const std::vector<uint8_t> packed = SurfaceRoutePack(event);
  PLDescriptor direct;
  direct.type = kSurfaceRouteDescriptorType;
  direct.data = packed.data();
  direct.size = packed.size();
  PLReply answer;
  const QVStatus status =
      PLRouteSend(driver, event.eventClass, event.eventID, direct, reply ? &answer : nullptr, kReplySeconds);
  // Forgets a driver that has gone away, so a later send searches again once the one-second
  // throttle allows it.
  if (status == kPLErrNoProcess) SurfacesCtx().driver.process = 0;
  // Without a reply pointer no answer was requested, so the send status is the whole result.
  if (status != kQVNoErr || !reply) return status;
  // A reply that is not a route descriptor, or that does not unpack, is reported as a connection
  // error.
  if (answer.type != kSurfaceRouteDescriptorType || !SurfaceRouteUnpack(answer.data.data(), answer.data.size(), reply))
    return kPLErrConnection;
  return kQVNoErr;
}

void SurfaceRouteInstallHandlers() {
  static const struct {
    uint32_t eventClass, eventID;
  } kEvents[] = {{kSurfaceDriverClass, QVFourCC("JBtn")}, {kSurfaceDriverClass, QVFourCC("JWhl")},
                 {kSurfaceDriverClass, QVFourCC("JRng")}, {kSurfaceDriverClass, QVFourCC("JEnc")},
                 {kSurfaceDriverClass, QVFourCC("JFad")}, {kSurfaceDriverClass, QVFourCC("JCBt")},
                 {kSurfaceDriverClass, QVFourCC("JCen")}, {QVFourCC("aevt"), QVFourCC("ansr")},
                 {kSurfaceDriverClass, QVFourCC("JRMd")}};
  for (const auto& e : kEvents) {
    // Each event gets its own constant from the link, which Handle receives back as its refcon.
    const intptr_t constant = SurfaceLinkHandlerConstant(e.eventClass, e.eventID);
    // Without a route the link still works over the network; only the
    // driver's events do not arrive.
    QVIgnoreStatus(PLRouteInstallHandler(e.eventClass, e.eventID, Handle, reinterpret_cast<void*>(constant)));
  }
}
