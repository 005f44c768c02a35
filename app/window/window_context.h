// What the main window, its tabs and the dialogs remember between calls: the
// windows and controls they made, the running control numbers, the last
// selections of the tab groups, the hooks installed into them and the video
// output modes read for the preferences. One record, held by the application
// state (app/state/folder_context.h): a fresh application starts from a
// fresh one.
#pragma once

#include <cstdint>
#include <vector>

#include "app/window/correction_tabs.h"
#include "app/window/main_window.h"
#include "app/window/shortcut_keys.h"
#include "app/window/video_output_modes.h"
#include "settings/prefs.h"

struct InputSettingsDialog;
struct OutputDialog;
struct InfillDialog;
struct PreferencesDialog;
struct TKControl;
struct TKTimer;
struct TKWindow;

struct WindowContext {
  // The grading window (main_window_build.cpp).
  struct MainWindow {
    TKWindow* window = nullptr;
    // The nine-item correction tab group (also ControlsCtx().tabGroups.correction).
    TKControl* correctionTabs = nullptr;
    // The large image pane of layout 1 and its frame.
    TKControl* largeImagePane = nullptr;
    TKControl* largeImageFrame = nullptr;
    // The picture pane below the colour-match controls.
    TKControl* picturePane = nullptr;
    // The image-pane cursor: 0 to 7, bit 0 Shift, bit 1 Option, bit 2 Control.
    int32_t imagePaneCursor = 0;
    // The levels channel tab last selected (0 master to 3 blue).
    int32_t levelsTabIndex = 0;
  } main;

  // What the higher folders and the tests install into the window.
  struct Hooks {
    MainWindowSurfaceHook surfaceSelectPage = nullptr;
    MainWindowGalleryHooks gallery;
    // What the keyboard shortcuts ask of the tab groups (shortcut_keys.cpp).
    UIShortcutServices shortcuts = {};
    // What the tests see of each dialog once it shows.
    void (*preferencesOpened)(PreferencesDialog*) = nullptr;
    void (*inputSettingsOpened)(InputSettingsDialog*) = nullptr;
    void (*outputOpened)(OutputDialog*) = nullptr;
    void (*infillOpened)(InfillDialog*) = nullptr;
    void (*userPresetOpened)(TKWindow*, TKControl*) = nullptr;
  } hooks;

  // The two pane selectors (pane_selectors.cpp).
  struct PaneSelectors {
    TKControl* imageTabs = nullptr;
    TKControl* analysisTabs = nullptr;
    // The gallery's control in the analysis selector (none until it is built).
    TKControl* gallery = nullptr;
    // The transport bar under each image view (item order) and under the
    // analysis selector's reference pane.
    TKControl* imageTransportBars[6] = {};
    TKControl* referenceTransportBar = nullptr;
  } panes;

  // The correction tabs' groups and what their builders share.
  struct CorrectionTabs {
    // Control ID numbers run in creation order over the whole window: a
    // slider takes one, a hue-offset wheel three, a levels control seven.
    // Building the main window starts them at 1.
    int32_t nextValueControlID = 1;
    // The Reset buttons' size, measured in the interface font at start-up.
    VFResetButtonMetrics resetButton;
    // The primary tabs' range groups and the HSL tab's "Controls" / "Hue
    // Offsets" sub-tabs with the one last selected.
    TKControl* hslRangeTabs = nullptr;
    TKControl* rgbRangeTabs = nullptr;
    TKControl* cmyRangeTabs = nullptr;
    TKControl* ycbcrRangeTabs = nullptr;
    TKControl* hslSubTabs = nullptr;
    int32_t hslSubTabIndex = 0;
    // The Levels tab's four channel sub-tabs (also ControlsCtx().tabGroups.levelsChannels).
    TKControl* levelsChannelTabs = nullptr;
    // The Curves tab's "RGB" / "HSL" sub-tabs (also ControlsCtx().tabGroups.curvesSubTabs).
    TKControl* curveSetTabs = nullptr;
    // The Secondary tab's six groups (also ControlsCtx().tabGroups.secondaries) and the
    // one last selected.
    TKControl* secondaryTabs = nullptr;
    int32_t secondaryTabIndex = 0;
    // The match-colour panel's button, for the tab switches.
    TKControl* matchButton = nullptr;
  } tabs;

  // The preferences dialog while it runs.
  struct Preferences {
    PreferencesDialog* open = nullptr;
    PrefsSettings* edited = nullptr;
    // Each popup and check box has an ID number of its own in the window,
    // which also finds its label.
    int32_t nextID = 0;
    // The look sliders' Option-click and "Default" values.
    PrefsSettings sliderDefaults;
  } prefs;

  // The least main window (shell_window.cpp): the one shown, built there or
  // adopted, and what forgets an adopted window's controls.
  struct ShellWindow {
    TKWindow* window = nullptr;
    void (*forget)() = nullptr;
  } shell;

  // The output jobs window, kept once made, and its refresh timer.
  struct JobList {
    TKWindow* window = nullptr;
    TKControl* list = nullptr;
    TKTimer* refresh = nullptr;
  } jobs;

  // The video output modes read into the preferences' popup.
  std::vector<VideoOutputModeRecord> videoOutputModes;
};

// The window's record in the application state, made on first use.
WindowContext& WindowCtx();
