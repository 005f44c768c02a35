/*
 * Drives the MIDI surface from off to running and back on top of the link. SurfaceConnect opens
 * the link with the preference values. SurfaceStart greets the surface, fills its displays, runs a
 * light chase, then takes input and installs the poll and shuttle timers. SurfaceResetDisplays
 * blanks it before SurfaceDisconnect closes the link and removes the timers. SurfaceInstall puts
 * its hooks on the application, keeping the hooks already in force in the Start record so other
 * surface kinds and the playback step still reach them. Every wait goes through a tick procedure
 * that tests can replace.
 */
#include "app/surfaces/surface_start.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "app/controls/bound_controls.h"
#include "app/state/save_failure.h"
#include "app/state/service_hooks.h"
#include "app/state/views_hooks.h"
#include "app/surfaces/surface_definitions.h"
#include "app/surfaces/surface_file.h"
#include "app/surfaces/surface_input.h"
#include "app/surfaces/surface_jog.h"
#include "app/surfaces/surface_lights.h"
#include "app/surfaces/surface_link.h"
#include "app/surfaces/surfaces_context.h"
#include "app/views/transport_bar.h"
#include "app/window/main_window.h"
#include "platform/folders.h"
#include "platform/ui/toolkit.h"
#include "settings/prefs.h"
#include "support/alerts.h"

const int32_t kSurfaceStartLights[22] = {0, 1, 2, 3, 8, 9, 12, 13, 16, 17, 7, 6, 5, 4, 256, 257, 258, 259, 263, 262, 261, 260};

namespace {

constexpr int32_t kNoSurface = 1;
constexpr const char* kVersionLine = "Velmora 3.0.14(309)";

// Ticks become milliseconds by integer division, so 15 ticks wait 250 ms and 4 ticks wait 66 ms.
void BlockingWait(int32_t ticks) { std::this_thread::sleep_for(std::chrono::milliseconds(ticks * 1000 / 60)); }
// Waits the ticks the way a test asked for, or blocking.
void Wait(int32_t ticks) {
  // A null procedure, the default set back by SurfaceSetTickWait(nullptr), means the blocking
  // sleep.
  const SurfaceTickWait wait = SurfacesCtx().start.wait;
  (wait ? wait : BlockingWait)(ticks);
}

int32_t Kind() { return gPrefsSettings.controlSurfaceMode; }

void InstallTimers() {
  SurfacesContext::Start& start = SurfacesCtx().start;
  // Each timer is installed only while its slot is empty, so a surface started again does not
  // stack a second poll or shuttle timer.
  if (!start.pollTimer) start.pollTimer = TKInstallTimer(0.5, 0.02, [](TKTimer*) { SurfacePollTimer(); });
  if (!start.shuttleTimer) start.shuttleTimer = TKInstallTimer(0.5, 0.1, [](TKTimer*) { SurfaceShuttleTimer(); });
}

void RemoveTimers() {
  SurfacesContext::Start& start = SurfacesCtx().start;
  if (start.pollTimer) TKRemoveTimer(start.pollTimer);
  if (start.shuttleTimer) TKRemoveTimer(start.shuttleTimer);
  // Emptying the slots lets InstallTimers install again on the next start, and SurfaceTimerCount
  // then reports 0.
  start.pollTimer = start.shuttleTimer = nullptr;
}

void ReadPreferencesDefinitions() {
  QVFileRef prefs;
  // Without the preferences folder no definitions are read and the ones in memory stay.
  if (PLFindFolder(kPLFolderPreferences, true, &prefs) != kQVNoErr) return;
  const std::string path = std::string(prefs.path) + "/" + kSurfaceDefinitionsFileName;
  // It always answers 0; a file it cannot use leaves the definitions as they were.
  QVIgnoreStatus(SurfaceReadDefinitions(path.c_str()));
}

// --- the application's hooks ----------------------------------------------------

bool IsMIDIKind(int32_t mode) { return mode == 3 || mode == 4; }

void StartHook(int32_t mode) {
  // Kinds other than 3 and 4 go to the start hook that was in force before ours, if there was one.
  if (!IsMIDIKind(mode)) {
    if (SurfacesCtx().start.otherStart) SurfacesCtx().start.otherStart(mode);
    return;
  }
  SurfaceConnect();
  // The start-up sequence runs only when the link reports it is connected after the connect.
  if (SurfaceIsConnected()) SurfaceStart();
}

void StopHook() {
  // Only a connected surface is blanked; the stop hook in force before ours is chained after the
  // link closes.
  if (SurfaceIsConnected()) SurfaceResetDisplays();
  SurfaceDisconnect();
  if (SurfacesCtx().start.otherStop) SurfacesCtx().start.otherStop();
}

void PlaybackWork() {
  if (SurfacesCtx().start.otherPlaybackWork) SurfacesCtx().start.otherPlaybackWork();
  SurfaceJogPlaybackTick();
}

bool ConnectedService() { return SurfaceIsConnected(); }

void SlotKeyHook(int32_t slot, bool store) { SurfaceSelectSlot(int16_t(slot), store ? 1 : 0); }

}  // namespace

bool SurfaceIsConnected() { return Kind() != kNoSurface && SurfaceLinkIsConnected(); }

void SurfaceConnect() {
  if (Kind() == kNoSurface) return;
  SurfaceInputReset();
  // The buffer is one byte longer than the preference field and zeroed, so the address stays
  // terminated even when it fills the whole field.
  char address[sizeof gPrefsSettings.controlSurfaceIP + 1] = {};
  std::memcpy(address, gPrefsSettings.controlSurfaceIP, sizeof gPrefsSettings.controlSurfaceIP);
  // The interface preference picks the link's mode: 2 is the TCP connection, any other value the
  // driver application.
  SurfaceLinkConnect(gPrefsSettings.controlSurfaceInterface, address, uint16_t(gPrefsSettings.controlSurfacePort));
}

void SurfaceStart() {
  if (Kind() == kNoSurface) return;
  static const uint8_t kGreeting[9] = {0xF0, 0x15, 0x25, 0x02, 0x01, 0x01, 0x00, 0x00, 0xF7};
  SurfaceLinkWriteRaw(kGreeting, sizeof kGreeting);
  Wait(15);
  static const uint8_t kMaker[9] = {8, 'Q', 'u', 'o', 'r', 'v', 'a', 'n', 'e'}, kEmpty[1] = {0};
  SurfaceLinkWriteLCD(kMaker, 1, kEmpty, 1);
  SurfaceSetTransportLEDs(2);
  SurfaceWriteDisplayLine(1, 1, "Quorvane", 1);
  SurfaceWriteDisplayLine(1, 2, "", 1);
  SurfaceWriteDisplayLine(2, 1, kVersionLine, 1);
  SurfaceWriteDisplayLine(2, 2, "", 1);
  // Each of the 22 lights is lit for 4 ticks, so with the blocking wait the chase takes about 22 ×
  // 66 ms, close to 1.5 s.
  for (int32_t light : kSurfaceStartLights) {
    SurfaceSetLight(light, true);
    Wait(4);
    SurfaceSetLight(light, false);
  }
  SurfaceSetTrackballColor(0, 1, 1);
  SurfaceSetTrackballColor(1, 1, 0);
  SurfaceSetTrackballColor(2, 0, 1);
  SurfaceSetTrackballColor(3, 1, 1);
  // The input callback is set only after the chase, so surface input that arrives during the
  // sequence is dropped by the link.
  SurfaceLinkSetCallback(SurfaceInputCallbackProc);
  Wait(60);
  InstallTimers();
  ReadPreferencesDefinitions();
  SurfaceSetBankLEDs(1);
  SurfaceSetSelectButtonLEDs(0);
  SurfaceShowPageHeader(1);
}

void SurfaceResetDisplays() {
  // Input stops first, so nothing the surface sends while it is blanked reaches the controls.
  SurfaceLinkSetCallback(nullptr);
  static const uint8_t kEmpty[1] = {0};
  SurfaceLinkWriteLCD(kEmpty, 1, kEmpty, 1);
  for (int32_t k = 0; k < 4; ++k) SurfaceSetTrackballColor(k, 0, 0);
  SurfaceWriteDisplayLine(1, 1, "", 1);
  SurfaceWriteDisplayLine(1, 2, "", 1);
  SurfaceWriteDisplayLine(2, 1, "", 1);
  SurfaceWriteDisplayLine(2, 2, "", 1);
  for (int32_t light : kSurfaceStartLights) SurfaceSetLight(light, false);
  SurfaceSetBankLEDs(0);
  SurfaceLightPageLED(0);
  SurfaceSetSlotLEDs(0, 0);
  SurfaceLinkWriteTimecode(0);
  static const uint8_t kFirst[3] = {0xBF, 0x67, 0x00}, kMiddle[3] = {0xBF, 0x68, 0x00}, kLast[3] = {0xBF, 0x69, 0x00};
  SurfaceLinkWriteRaw(kFirst, 3);
  for (int i = 0; i < 8; ++i) SurfaceLinkWriteRaw(kMiddle, 3);
  SurfaceLinkWriteRaw(kLast, 3);
  SurfaceSetTransportLEDs(int16_t(0xFFFF));
}

void SurfaceDisconnect() {
  SurfaceLinkDisconnect();
  RemoveTimers();
  SurfaceInputReset();
}

void SurfaceSetTickWait(SurfaceTickWait wait) { SurfacesCtx().start.wait = wait; }
int32_t SurfaceTimerCount() {
  const SurfacesContext::Start& start = SurfacesCtx().start;
  return (start.pollTimer ? 1 : 0) + (start.shuttleTimer ? 1 : 0);
}

void SurfaceInstall() {
  UIServiceHooks& hooks = UIHooks();
  // The earlier hooks are kept only when ours are not already in place; a second install would
  // otherwise save StartHook as its own predecessor.
  if (hooks.surfaceStart != StartHook) {
    SurfacesContext::Start& start = SurfacesCtx().start;
    start.otherStart = hooks.surfaceStart;
    start.otherStop = hooks.surfaceStop;
    start.otherPlaybackWork = hooks.deferredPlaybackWork;
  }
  hooks.surfaceStart = StartHook;
  hooks.surfaceStop = StopHook;
  hooks.deferredPlaybackWork = PlaybackWork;
  VFServices& services = VFGetServices();
  services.surfaceIsConnected = ConnectedService;
  services.surfaceRefreshPage = SurfaceRefreshPage;
  SetMainWindowSurfaceHook(SlotKeyHook);
  ViewsHooks& views = ViewsHooksInForce();
  views.surfaceTransportState = SurfaceSetTransportLEDs;
  views.surfaceShowTimecode = SurfaceShowTimecode;
}

QVStatus SurfaceSaveDefinitionsCommand(const char* path, const char* name) {
  const QVStatus status = SurfaceWriteDefinitions(path, name);
  UIReportSaveFailure(path ? path : "", status);
  return status;
}

QVStatus SurfaceLoadDefinitionsCommand(const char* path) {
  // A file it cannot use leaves the definitions as they were, and the user
  // is told which file and why.
  std::string why;
  // A file that fails is reported to the user, yet the command still answers no error.
  if (!SurfaceLoadDefinitionsFile(path, &why)) {
    const std::string message = std::string("The control surface settings cannot be loaded from \"") +
                                (path ? path : "") + "\": " + why + ". The settings are as they were.";
    QVErrorAlert("Velmora 3 UI", message.c_str(), 1);
    return kQVNoErr;
  }
  // A running surface shows the definitions it now has.
  const int32_t current = SurfacesCtx().definitions.currentPage;
  // Page 0 means no page was shown yet, so page 1 is shown then.
  if (SurfaceIsConnected()) SurfaceShowPageHeader(current >= 1 ? current : 1);
  return kQVNoErr;
}
