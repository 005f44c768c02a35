/*
 * Connects the USB panel to the application by opening its HID transport and starting a reader
 * thread, whose reports are posted to the main thread and decoded there into button and encoder
 * callbacks. Those callbacks turn into control codes for the dispatch proc, or for
 * TangentDispatchControl when no proc is set. The link, click and timer state all live in
 * SurfacesCtx().tangent, and a generation counter lets calls posted by an old reader see that
 * their link has been replaced. Button releases wait in a click window counted by the fast timer,
 * and more than one release turns the click into its banked code. A live panel is opened (device
 * and glyph reports), started (blank lines, optional splash, timers, first page), then stopped and
 * closed, and the object is deleted only after its timers are removed.
 */
#include "app/surfaces/tangent_link.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "app/surfaces/surfaces_context.h"
#include "app/surfaces/surface_jog.h"
#include "app/surfaces/tangent_mapping.h"
#include "platform/hid_device.h"
#include "platform/ui/ui_loop.h"

namespace {

constexpr double kTimersFirstFire = 0.5;
constexpr double kFastInterval = 0.02;
constexpr double kWheelInterval = 0.1;
constexpr int32_t kReadWaitMs = 100;
// With the 0.02 s fast timer, the pending click goes out on the 15th tick after its first release,
// about 0.3 s later.
constexpr int32_t kClickWindowTicks = 14;  // the click acts on the tick that passes this
// Integer division makes the real sleep 65 * 1000 / 60 = 1083 ms, while a fake clock advances by
// 65 / 60 s.
constexpr int32_t kSplashTicks = 65;       // 1/60 s each
// Added to a button's code when it was released more than once within its window.
constexpr uint32_t kBankedCode = 0x200;

using Clicks = SurfacesContext::Tangent::Clicks;

// The device, its reader and the callbacks of the open link.
TangentLinkState& Link() { return SurfacesCtx().tangent.link; }
Clicks& TheClicks() { return SurfacesCtx().tangent.clicks; }

// A proc set by TangentSetDispatchProc takes every code; with none set, the codes go to the
// mapping tables.
void Dispatch(TangentPanel* panel, uint32_t code, int32_t value) {
  if (const TangentDispatchProc dispatch = SurfacesCtx().tangent.dispatch)
    dispatch(panel, code, value);
  else
    TangentDispatchControl(panel, code, value);
}


// The reader thread: it sees only the transport and its stop flag; what it
// reads crosses to the main thread, which checks the link is still the one.
void ReaderLoop(PLHidTransport* transport, const std::atomic<bool>* stop, uint64_t generation) {
  // One buffer, sized for a full input report, is reused for every read; each report is copied at
  // its read length, so the posted call owns its bytes.
  std::vector<uint8_t> buffer(kTangentInputReportSize);
  while (!stop->load()) {
    // The 100 ms wait brings the loop back to its stop check even when the panel sends nothing;
    // zero means the wait ran out.
    const int32_t n = transport->ReadReport(buffer.data(), buffer.size(), kReadWaitMs);
    if (n == 0) continue;
    if (n < 0) {
      // The device went away: the main thread closes it; the application
      // carries on without the panel's input.
      TKPostCall([generation] {
        TangentLinkState& link = Link();
        // A newer generation or an already reset transport means this failure belongs to a link
        // that is gone, so nothing is touched; otherwise the join waits for this same reader,
        // which returns right after posting.
        if (link.generation != generation || !link.transport) return;
        link.stopReader = true;
        if (link.reader.joinable()) link.reader.join();
        link.transport.reset();
      });
      return;
    }
    // A report that was read while the link was closing is dropped rather than posted.
    if (stop->load()) return;
    std::vector<uint8_t> report(buffer.begin(), buffer.begin() + n);
    TKPostCall([generation, report = std::move(report)] {
      const TangentLinkState& link = Link();
      // Reports still queued when the link closes or reopens fail this check and are dropped.
      if (link.generation != generation || !link.transport) return;
      TangentHandleInputReport(report.data(), report.size());
    });
  }
}

void CloseLink() {
  TangentLinkState& link = Link();
  // Bumping the generation first turns every call the old reader already posted into a no-op. The
  // join must come before the transport is reset, because the reader holds only a raw pointer to
  // it.
  ++link.generation;
  link.stopReader = true;
  if (link.reader.joinable()) link.reader.join();
  link.transport.reset();
  link.button = nullptr;
  link.encoder = nullptr;
  link.refcon = nullptr;
}

void SendReport(const uint8_t* data, size_t length) {
  // The panel answers nothing worth acting on; a failed write is dropped.
  const TangentLinkState& link = Link();
  // A zero length from an encoder sends nothing, and with no transport open the report is dropped.
  if (link.transport && length) (void)link.transport->WriteReport(data, length);
}

void BlankAllLines() {
  for (int32_t display = 0; display < kTangentDisplayCount; ++display)
    for (int32_t line = 0; line < kTangentLinesPerDisplay; ++line)
      TangentWriteDisplayLine(display, line, "", kTangentJustifyCentre);
}

void RemoveTimers() {
  SurfacesContext::Tangent& t = SurfacesCtx().tangent;
  // Nulling the handles after removal keeps a later RemoveTimers from removing them twice.
  if (t.fastTimer) TKRemoveTimer(t.fastTimer);
  if (t.wheelTimer) TKRemoveTimer(t.wheelTimer);
  t.fastTimer = nullptr;
  t.wheelTimer = nullptr;
}

void DispatchClick(TangentPanel* panel) {
  const int32_t button = TheClicks().pending;
  const int32_t releases = TheClicks().releases;
  // The click state is cleared before dispatching, so any callback during the dispatch starts a
  // fresh window. For example, button 2 released twice sends kTangentButtonCodes[2] + 0x200, and
  // an index outside the table drops the click.
  TheClicks() = Clicks{};
  if (button < 0 || button >= kTangentButtonCount) return;
  uint32_t code = kTangentButtonCodes[button];
  if (releases != 1) code += kBankedCode;
  Dispatch(panel, code, 0);
}

}  // namespace

void TangentSetDispatchProc(TangentDispatchProc proc) { SurfacesCtx().tangent.dispatch = proc; }

void TangentPanelInit(TangentPanel* panel) {
  // Zeroing the struct leaves the panel neither open nor active.
  if (panel) std::memset(panel, 0, sizeof *panel);
}

bool TangentOpenHIDDevice(void* refcon, TangentButtonProc button, TangentEncoderProc encoder) {
  // Any earlier link is closed and its reader joined first, so at most one reader runs.
  CloseLink();
  std::unique_ptr<PLHidTransport> transport = PLOpenHidDevice(kTangentVendorID, kTangentProductID);
  if (!transport) return false;
  TangentLinkState& link = Link();
  link.transport = std::move(transport);
  link.refcon = refcon;
  link.button = button;
  link.encoder = encoder;
  // The first report is decoded against this zeroed previous state.
  std::memset(link.previous, 0, sizeof link.previous);
  link.stopReader = false;
  // The reader receives only the transport pointer, the flag's address and the current generation,
  // and it starts after every link field is set.
  link.reader = std::thread(ReaderLoop, link.transport.get(), &link.stopReader, link.generation);
  return true;
}

bool TangentOpenPanel(TangentPanel* panel) {
  if (!panel) return false;
  // The panel is passed as refcon, so the callbacks get it back as their void pointer.
  if (!TangentOpenHIDDevice(panel, TangentButtonCallback, TangentEncoderCallback)) return false;
  uint8_t report[kTangentGlyphReportSize];
  // Each glyph gets one report, and the encoder returns the report's length.
  for (int32_t i = 0; i < kTangentGlyphCount; ++i) SendReport(report, TangentEncodeGlyphReport(i, report));
  panel->open = 1;
  return true;
}

void TangentStartPanel(TangentPanel* panel, bool splash) {
  if (!panel) return;
  BlankAllLines();
  if (splash) {
    TangentWriteDisplayLine(0, 0, "Quorvane", kTangentJustifyCentre);
    TangentWriteDisplayLine(0, 2, "Velmora 3.0.14(309)", kTangentJustifyCentre);
    TangentWriteDisplayLine(2, 0, "Tangent CP-300 - Wave", kTangentJustifyCentre);
    // With a fake clock, the splash time passes without blocking the thread.
    if (TKClockIsFake())
      TKAdvanceClock(kSplashTicks / 60.0);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(kSplashTicks * 1000 / 60));
  }
  // The old timers are removed first, so a restart never leaves two of each running. Both timers
  // first fire after 0.5 s, and their lambdas hold the raw panel pointer, so they must be removed
  // before the panel is freed.
  RemoveTimers();
  SurfacesCtx().tangent.fastTimer =
      TKInstallTimer(kTimersFirstFire, kFastInterval, [panel](TKTimer*) { TangentFastTimer(panel); });
  SurfacesCtx().tangent.wheelTimer = TKInstallTimer(kTimersFirstFire, kWheelInterval, [panel](TKTimer*) { TangentWheelTimer(panel); });
  TangentShowFirstPage(panel);
  panel->displaysActive = 1;
}

void TangentStopDisplays(TangentPanel* panel) {
  BlankAllLines();
  RemoveTimers();
  if (panel) panel->displaysActive = 0;
}

void TangentShutdownPanel(TangentPanel* panel) {
  if (!panel) return;
  // Only an open and active panel is blanked; a panel already stopped skips this step.
  if (panel->open && panel->displaysActive) TangentStopDisplays(panel);
  // The device is closed as well, so a restart opens it afresh.
  CloseLink();
  // A pending click is dropped here so it can't be dispatched after shutdown.
  TheClicks() = Clicks{};
  panel->open = 0;
}

void TangentClosePanel(TangentPanel* panel) {
  if (panel && panel->open) TangentShutdownPanel(panel);
}

void TangentWriteDisplayLine(int32_t display, int32_t line, const char* text, int32_t justification) {
  uint8_t report[kTangentMaxTextReport];
  // When the encoder returns a length of 0, nothing is sent.
  SendReport(report, TangentEncodeDisplayLine(display, line, text, justification, report));
}

void TangentWriteField(int32_t display, int32_t line, int32_t column, const char* text, int32_t alignment) {
  uint8_t report[kTangentMaxTextReport];
  SendReport(report, TangentEncodeField(display, line, column, text, alignment, report));
}

void TangentButtonCallback(void* panel, int32_t index, int32_t state) {
  if (state != 0) return;  // a press does nothing; buttons act on release
  auto* p = static_cast<TangentPanel*>(panel);
  // A release of another button first sends the pending click at once, then opens a window for
  // this one, while repeated releases of the same button only add up. For example, with the
  // releases A, A, B, button A's banked code goes out on B's release.
  if (index != TheClicks().pending) {
    if (TheClicks().pending >= 0) DispatchClick(p);
    Clicks& clicks = TheClicks();
    clicks.pending = index;
    clicks.releases = 0;
    clicks.ticks = 0;
  }
  ++TheClicks().releases;
}

void TangentEncoderCallback(void* panel, int32_t index, int32_t count) {
  // Out-of-range indices are ignored; the turn count passes straight through as the value.
  if (index < 0 || index >= kTangentEncoderCount) return;
  Dispatch(static_cast<TangentPanel*>(panel), kTangentEncoderCodes[index], count);
}

void TangentHandleInputReport(const uint8_t* report, size_t length) {
  TangentLinkState& link = Link();
  // link.previous holds the decoder's stored state, zeroed at each open.
  TangentDecodeInputReport(report, length, link.previous, link.button, link.encoder, link.refcon);
}

void TangentClickWindowTick(TangentPanel* panel) {
  Clicks& clicks = TheClicks();
  if (clicks.pending < 0) return;
  // Counting starts at 0 on the first release, so the tick that raises ticks to 15 dispatches.
  if (++clicks.ticks > kClickWindowTicks) DispatchClick(panel);
}

void TangentFastTimer(TangentPanel* panel) { TangentRepeatTimer(panel); }

// The shuttle at either end of the clip simply stays there: the panel has no
// light to show it.
void TangentWheelTimer(TangentPanel*) { SurfaceShuttleTick(TangentTransportPane(), TangentShuttleSpeed()); }

bool TangentStartLivePanel(bool splash) {
  // Any running panel is stopped and freed before a new one is made.
  TangentStopLivePanel();
  auto* panel = new TangentPanel;
  TangentPanelInit(panel);
  // On failure, the close and CloseLink leave nothing open. The panel is registered only after it
  // opens, so the refresh hooks never see a panel that failed.
  if (!TangentOpenPanel(panel)) {
    TangentClosePanel(panel);
    CloseLink();
    delete panel;
    return false;
  }
  SurfacesCtx().tangent.panel = panel;
  TangentStartPanel(panel, splash);
  return true;
}

void TangentStopLivePanel() {
  TangentPanel* panel = SurfacesCtx().tangent.panel;
  if (!panel) return;
  // The pointer is cleared first, so the refresh hooks ignore the panel while it is taken apart.
  SurfacesCtx().tangent.panel = nullptr;
  // TangentStopDisplays clears displaysActive, so the later shutdown does not blank the lines
  // again.
  TangentStopDisplays(panel);
  TangentClosePanel(panel);
  CloseLink();
  delete panel;
}

void TangentQuitLivePanel() {
  TangentPanel* panel = SurfacesCtx().tangent.panel;
  if (!panel) return;
  SurfacesCtx().tangent.panel = nullptr;
  TangentStopDisplays(panel);
  // Shutdown closes the link even when panel->open is 0, unlike TangentClosePanel, so no separate
  // CloseLink is needed.
  TangentShutdownPanel(panel);
  delete panel;
}
