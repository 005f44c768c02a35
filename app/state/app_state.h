// The grading application's state in one object: the working record and its
// defaults, the frames and pictures, the view selections, the undo ring and
// the saved-slot number, and the edit flags. The names the rest of the
// application uses (gUISettings, gSourceFrame, gUndoBuffer ...) are
// references into it, so a reset reaches every one of them at once.
#pragma once

#include <cstdint>
#include <vector>

#include "app/state/folder_context.h"
#include "app/state/interface_colors.h"
#include "app/state/service_hooks.h"
#include "app/state/shell_links.h"
#include "app/state/view_state.h"
#include "app/state/views_hooks.h"
#include "core/frame_buffer.h"
#include "core/settings_record.h"
#include "platform/processes.h"
#include "settings/comm_block.h"

struct TKImage;
struct TKControl;
struct TKTimer;
struct UndoBuffer;

// The exchange's link (ui_state.h): the attached block and its segment,
// whether one was ever attached, keeping alive, the host process, an
// unfinished end and the exchange timer.
struct UIExchangeLink {
  CCView comm;                           // gUIComm
  int32_t commSegment = -1;              // gUICommSegment
  bool commAttached = false;             // gUICommAttached
  double keepAliveDeadline = 0;          // gKeepAliveDeadline
  PLProcessSerial hostProcess = 0;       // gUIHostProcess
  bool exchangeUnfinished = false;       // gUIExchangeUnfinished
  TKTimer* commTimer = nullptr;          // gUICommTimer
};

// The interface's colours (interface_colors.h).
struct UIInterfaceColorTables {
  QVRGBColor greys[kUIInterfaceColorCount] = {};    // gInterfaceColors
  QVRGBColor accents[kUIAccentColorCount] = {};     // gInterfaceAccentColors
};

// The hook tables through which the lower folders reach the higher ones,
// each quiet until its owner installs its entries.
struct UIHookTables {
  UIServiceHooks service = kUIQuietHooks;   // UIHooks()
  UIShellLinks shell = kUIShellQuietLinks;  // UIShell()
  ViewsHooks views = kViewsQuietHooks;      // ViewsHooksInForce()
};

struct UIAppState {
  VL_SettingsStruct settings{};         // gUISettings
  VL_SettingsStruct defaultSettings{};  // gUIDefaultSettings
  VL_SettingsStruct exchangeSettings{};  // gUIExchangeSettings
  // Frames (gSourceFrame, gResultFrame, gReferenceFrame) and the frame as it
  // arrived (gUIArrivedFrame).
  FBFrameStruct* sourceFrame = nullptr;
  FBFrameStruct* resultFrame = nullptr;
  FBFrameStruct* referenceFrame = nullptr;
  FBFrameStruct* arrivedFrame = nullptr;
  std::vector<float> sourceAlpha;  // gSourceAlpha
  // Pictures (gResultGWorld ... gSecondaryGWorld).
  TKImage* resultPicture = nullptr;
  TKImage* sourcePicture = nullptr;
  TKImage* referencePicture = nullptr;
  TKImage* splitPicture = nullptr;
  TKImage* splitMaskPicture = nullptr;
  TKImage* secondaryPicture = nullptr;
  // View selections.
  ImageViewMode imageViewMode = kImageViewResult;
  AnalysisPaneKind analysisPaneKind = kAnalysisCombo;
  int32_t correctionTab = kCorrectionTabHSL;
  int32_t levelsChannel = kLevelsChannelMaster;
  int32_t paneLayout = 1;
  TKControl* currentImagePane = nullptr;
  bool updatesSuspended = false;
  // Undo ring and the last saved slot.
  UndoBuffer* undo = nullptr;
  int32_t lastSavedSettingsSlot = 0;
  // The exchange's picture state and the edit flags.
  bool imageLoaded = false;
  uint32_t linearization[8] = {};
  bool dragInProgress = false;
  bool reprocessDeferred = false;
  bool redrawRequested = false;
  // What a reset of the state keeps: the exchange's link, the interface
  // colours and the hook tables, all set up once as the program starts;
  // and the folders' own records (folder_context.h), which
  // UIDisposeContexts() ends.
  UIExchangeLink exchange;
  UIInterfaceColorTables interfaceColors;
  UIHookTables hooks;
  UIContextHolder contexts[kUIContextCount];
};

// Stays global: the one root of the application's state; every other name
// of it refers into this object.
extern UIAppState gUIState;

// Puts the state back as the application starts: frames, pictures and the
// undo ring disposed, the working record and its defaults at the defaults,
// every selection and flag at its first value, the preferences copy at the
// defaults and the saved slots empty; then an undo ring of undoDepth
// snapshots (none for 0). The exchange's link, the interface colours, the
// hook tables and the folders' records are kept. Start-up and the tests'
// fixtures start from it.
void UIResetState(uint32_t undoDepth);
