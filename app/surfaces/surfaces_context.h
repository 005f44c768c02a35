// What the control surfaces remember between calls: the MIDI surface's
// definitions, link, driver route, input and jog state, the timers of a
// running surface and the hooks it chained onto, the editor and dialogs;
// and the USB panel's device link, click window, mapping state and start-up
// flags. One record, held by the application state (see folder_context.h).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/state/folder_context.h"
#include "app/surfaces/surface_definitions.h"
#include "app/surfaces/surface_driver.h"
#include "app/surfaces/surface_driver_route.h"
#include "app/surfaces/surface_input.h"
#include "app/surfaces/surface_link.h"
#include "app/surfaces/surface_start.h"
#include "app/surfaces/tangent_link.h"
#include "core/settings_record.h"
#include "platform/hid_device.h"
#include "platform/processes.h"

struct SurfaceDialog;
struct SurfaceEditor;
struct TKControl;
struct TKTimer;
struct TKWatch;

// The network or driver link of the MIDI surface. The socket's reader
// thread touches only readerDone and queued (given this record); every other
// field belongs to the main thread.
struct SurfaceLinkState {
  int32_t mode = 0;
  bool connected = false;
  SurfaceLinkStatus status{};
  int socket = -1;
  std::thread reader;
  std::atomic<bool> readerDone{true};
  SurfaceInputCallback callback = nullptr;
  // Bumped by every connect and disconnect: messages a reader posted for an
  // earlier connection are dropped when they arrive.
  std::atomic<uint32_t> generation{0};
  // Messages read but not yet handled on the main thread.
  std::atomic<int32_t> queued{0};
  bool handlersInstalled = false;
  // Network mode: bytes waiting for the surface to take them, oldest first,
  // sent from the event loop as the socket has room (the watch is there
  // while any wait). fullSince is the loop's clock when a message first
  // found no room, -1 while there is room.
  std::string outgoing;
  TKWatch* sendWatch = nullptr;
  double fullSince = -1;

  SurfaceLinkState() = default;
  SurfaceLinkState(const SurfaceLinkState&) = delete;
  SurfaceLinkState& operator=(const SurfaceLinkState&) = delete;
  // A record disposed with the link still open stops its reader first.
  ~SurfaceLinkState();
};

// The USB panel's device and its reader. Every field except stopReader is
// touched on the main thread only.
struct TangentLinkState {
  std::unique_ptr<PLHidTransport> transport;
  std::thread reader;
  std::atomic<bool> stopReader{false};
  uint64_t generation = 0;  // reports posted for an older link are dropped
  uint8_t previous[kTangentButtonBytes] = {};
  void* refcon = nullptr;
  TangentButtonProc button = nullptr;
  TangentEncoderProc encoder = nullptr;

  TangentLinkState() = default;
  TangentLinkState(const TangentLinkState&) = delete;
  TangentLinkState& operator=(const TangentLinkState&) = delete;
  // A program that ends with the panel still open stops the reader first.
  ~TangentLinkState() {
    stopReader = true;
    if (reader.joinable()) reader.join();
  }
};

// The panel's mode and page, and the batching of reprocessing and undo
// steps by its 0.02 s tick.
struct TangentMappingState {
  int32_t mode = 1;
  int32_t page = 1;
  TKControl* lastLevels = nullptr;
  int32_t lastLevelsPage = 1;
  bool changed = false;
  bool levelsChanged = false;
  bool updatePending = false;
  bool levelsPending = false;
  int32_t idleTicks = 0;
  int32_t changeCount = 0;
  int32_t undoIdle = 0;  // ticks since the panel's open undo step last changed
  int32_t rememberedTab[3] = {0, 0, 0};
  bool shuttleMode = false;     // the jog wheel moves the shuttle instead of stepping
  int32_t shuttlePosition = 0;  // -12 to 12, 0 at rest
  int32_t shuttleSpeed = 0;     // frames per 0.1 s tick of the clip's shuttle
};

struct SurfacesContext {
  struct Definitions {
    // Page n (1 to 7) is entry n - 1.
    SurfacePageDefinition pages[kSurfacePageCount]{};
    SurfaceControlDefinition controls[kSurfacePageCount][kSurfaceControlsPerPage]{};
    // The page shown on the surface: 1 to 7, 0 before any page was shown.
    int32_t currentPage = 0;
  } definitions;

  struct Dialogs {
    void (*openedHook)(SurfaceDialog*) = nullptr;
  } dialogs;

  struct Editor {
    int32_t page = 1;
    SurfaceEditor* open = nullptr;
    void (*openedHook)(SurfaceEditor*) = nullptr;
  } editor;

  struct Driver {
    SurfaceDriverSender sender = SurfaceRouteSend;
    // The driver's process, looked for at most once a second while it is
    // not running.
    PLProcessSerial process = 0;
    std::string name;
    std::chrono::steady_clock::time_point lastSearch{};
  } driver;

  SurfaceInputState input;

  // The jog state the surfaces leave for the playback step (surface_jog.h).
  struct Jog {
    uint8_t stepPending = 0;
    int32_t frames = 0;
    TKControl* pane = nullptr;  // the image pane whose transport bar a jog moves
    uint32_t ticks = 0;         // playback ticks, so a pending step runs on every second one
  } jog;

  SurfaceLinkState link;

  struct Start {
    TKTimer* pollTimer = nullptr;
    TKTimer* shuttleTimer = nullptr;
    SurfaceTickWait wait = nullptr;  // null: the blocking wait
    // The hooks in force before ours (the USB panel's).
    void (*otherStart)(int32_t mode) = nullptr;
    void (*otherStop)() = nullptr;
    void (*otherPlaybackWork)() = nullptr;
  } start;

  struct Tangent {
    // The live panel, null when none runs.
    TangentPanel* panel = nullptr;
    TangentLinkState link;
    struct Clicks {
      int32_t pending = -1;
      int32_t releases = 0;
      int32_t ticks = 0;
    } clicks;
    TangentDispatchProc dispatch = nullptr;
    TKTimer* fastTimer = nullptr;
    TKTimer* wheelTimer = nullptr;
    TangentMappingState mapping;
    bool defaultsBuilt = false;
    VL_SettingsStruct defaults{};
    // The hooks in force before the panel's.
    void (*otherStart)(int32_t mode) = nullptr;
    void (*otherStop)() = nullptr;
    // The first start after launch or after a stop shows the splash.
    bool startedSinceStop = false;
    // Installing twice over another surface's hooks chains them both ways;
    // a call that comes round again stops here.
    bool inStart = false;
    bool inStop = false;
  } tangent;
};

SurfacesContext& SurfacesCtx();
