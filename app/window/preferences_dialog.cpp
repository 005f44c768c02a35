// The preferences dialog's window: built in code, one tab at a time, each
// control set from the record; run application-modal with the handler of
// its buttons.
#include "app/window/preferences_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/controls/bound_controls.h"
#include "app/controls/labels.h"
#include "app/controls/tab_group.h"
#include "app/controls/value_slider.h"
#include "app/state/interface_colors.h"
#include "app/state/save_failure.h"
#include "app/state/service_hooks.h"
#include "app/views/preview_outputs.h"
#include "app/views/scope_colors.h"
#include "app/window/preferences_dialog_internal.h"
#include "app/window/shell_window.h"
#include "app/window/video_output_modes.h"
#include "app/window/window_context.h"
#include "platform/prefs_store.h"
#include "platform/ui/toolkit.h"
#include "settings/file_panels.h"
#include "settings/prefs.h"
#include "support/aliases.h"
#include "support/alerts.h"
#include "support/paths.h"

namespace {

// Indexed by the kPrefsTab values, with General selected at first. The names are also what
// PreferencesDialogSelectTab matches.
const VFTabEntry kTabs[kPrefsTabCount] = {
    {"General", 1, 1},         {"Video System", 1, 0},  {"WFM / VS", 1, 0}, {"Previews", 1, 0},
    {"Control Surface", 1, 0}, {"Combo Display", 1, 0}, {"Caches", 1, 0},
};

// The tab group fills the window but for the buttons' strip; its content
// panes start 100 px in (the tab column) and 9 px down.
constexpr TKRect kTabBounds{6, 3, kPrefsWindowHeight - 52, kPrefsWindowWidth - 3};
// Controls start 8 px into a content pane, past its 100 px tab column.
constexpr int32_t kLeft = 108;
constexpr int32_t kTop = 14;
// OK is 70 x 20, 13 px in from the window's bottom and right edges.
constexpr TKRect kOKRect{kPrefsWindowHeight - 33, kPrefsWindowWidth - 83, kPrefsWindowHeight - 13,
                         kPrefsWindowWidth - 13};
// Cancel is the same size, 10 px to the left of OK.
constexpr TKRect kCancelRect{kOKRect.top, kOKRect.left - 80, kOKRect.bottom, kOKRect.left - 10};

// Clamps to 1..count, and to 1 when the menu is empty. For example, a stored 9 in a 4-item menu
// gives 4.
int32_t clampItem(TKControl* popup, int32_t value) {
  const int32_t count = TKCountMenuItems(TKGetControlMenu(popup));
  return std::clamp(value, 1, std::max(1, count));
}

// Each call sets *top from the frame VFCreatePopup leaves, so successive popups stack down the
// pane.
TKControl* popup(TKWindow* w, TKControl* pane, int32_t left, int32_t right, int32_t* top, const char* label,
                 int32_t menuID, int32_t value) {
  TKRect frame{*top, left, *top + 34, right};
  // Control IDs run upward from the nextID that PreferencesDialogBuild resets to 2000.
  TKControl* p = VFCreatePopup(w, &frame, label, menuID, pane, nullptr, 0, ++WindowCtx().prefs.nextID, nullptr, false);
  // The maximum is set from the menu's item count before the value, so the clamped value fits
  // within it.
  TKSetControlMaximum(p, std::max(1, TKCountMenuItems(TKGetMenu(menuID))));
  TKSetControlValue(p, clampItem(p, value));
  *top = frame.top;
  return p;
}

// Any nonzero stored value shows as checked.
TKControl* checkBox(TKWindow* w, TKControl* pane, int32_t left, int32_t right, int32_t* top, const char* title,
                    int32_t value) {
  TKRect frame{*top, left, *top + 18, right};
  TKControl* box = VFCreateCheckBox(w, &frame, title, pane, nullptr, 0, ++WindowCtx().prefs.nextID, nullptr, false);
  TKSetControlValue(box, value != 0 ? 1 : 0);
  *top = frame.top;
  return box;
}

// The ref con is the only way handle tells these buttons apart.
TKControl* button(TKWindow* w, TKControl* pane, const TKRect& r, const char* title, int32_t ref) {
  TKControl* b = TKNewPushButton(w, r, title, 0);
  TKEmbedControl(b, pane);
  TKSetControlFont(b, VFControlFont());
  TKSetControlRefCon(b, ref);
  return b;
}

// The interface colours from the record's brightness and saturation, on
// every window that shows them.
void applyLook(PreferencesDialog* d, const PrefsSettings& p) {
  UIHooks().applyInterfaceLook(p.uiBrightness, p.uiSaturation);
  if (!d) return;
  TKSetWindowContentColor(d->window, VFColor(kUIColorControlBackground));
  TKInvalidateWindow(d->window);
  if (TKWindow* main = UIMainWindow()) TKInvalidateWindow(main);
}

// Moving a slider previews the look live, but only while a dialog is open and a record is being
// edited.
void lookSliderMoved(TKControl*, uint32_t, bool) {
  const WindowContext::Preferences& prefs = WindowCtx().prefs;
  if (prefs.open && prefs.edited) applyLook(prefs.open, *prefs.edited);
}

TKControl* lookSlider(TKWindow* w, TKControl* pane, int32_t* top, const char* label, double min, double max,
                      int32_t* field, int32_t id, const PrefsSettings& defaults, PrefsSettings* prefs) {
  TKRect frame{*top, kLeft, *top + 34, 440};
  // The slider writes into the record at this byte offset, so field must lie inside *prefs.
  const uint32_t offset = uint32_t(reinterpret_cast<uint8_t*>(field) - reinterpret_cast<uint8_t*>(prefs));
  TKControl* s = VFCreateValueSlider(w, &frame, label, min, max, min, max, kVFScaled, pane, prefs, offset, &defaults,
                                     id, nullptr);
  VFSetChangeProc(s, lookSliderMoved);
  *top = frame.top;
  return s;
}

// A field for a whole number under its label, with a unit after it.
TKControl* numberField(TKWindow* w, TKControl* pane, int32_t top, int32_t left, int32_t width, const char* label,
                       const char* unit, int32_t value, TKControl** labelOut) {
  // The label sits above the field, and the optional unit sits to its right. Unlike the popups,
  // this moves no top.
  VFCreateLabel(w, TKRect{top, left, top + 15, left + 200}, pane, label, labelOut);
  TKControl* field = TKNewEditText(w, TKRect{top + 17, left + 8, top + 39, left + 8 + width}, std::to_string(value).c_str());
  TKEmbedControl(field, pane);
  if (unit) VFCreateLabel(w, TKRect{top + 21, left + 14 + width, top + 36, left + 80 + width}, pane, unit, nullptr);
  return field;
}

void buildGeneral(PreferencesDialog* d, TKControl* pane, PrefsSettings* p) {
  TKWindow* w = d->window;
  int32_t top = kTop;
  // Beside the undo levels: how long the hidden application waits for the
  // next exchange.
  d->timeout = numberField(w, pane, top, 330, 50, "UI Timeout Duration:", "minutes", p->uiTimeoutMinutes, nullptr);
  d->undo = popup(w, pane, kLeft, 318, &top, "Levels of Undo:", kPrefsUndoMenuID, p->undoDepthMenuItem);
  top += 2;
  d->toolTips = checkBox(w, pane, kLeft, 440, &top, "Display Help Tags", p->toolTips);
  d->limiter = checkBox(w, pane, kLeft, 440, &top, "Set Limiting On by Default", p->limiterDefault);
  d->oldStyleGamma = checkBox(w, pane, kLeft, 440, &top, "Use Traditional Gamma", p->useOldStyleGamma);
  top += 4;
  d->leftPane = popup(w, pane, kLeft, 318, &top, "Default Left Pane Display:", kPrefsLeftPaneMenuID, p->leftPaneDefault);
  d->rightPane =
      popup(w, pane, kLeft, 318, &top, "Default Right Pane Display:", kPrefsRightPaneMenuID, p->rightPaneDefault);
  d->settingsPane = popup(w, pane, kLeft, 318, &top, "Default Settings Pane Display:", kPrefsSettingsPaneMenuID,
                          p->settingsPaneDefault);

  // The sliders' Option-click and "Default" values.
  PrefsSettings& defaults = WindowCtx().prefs.sliderDefaults;
  defaults.uiBrightness = kPrefsDefaultBrightness;
  defaults.uiSaturation = kPrefsDefaultSaturation;
  top += 10;
  VFBeginTabChain();
  const int32_t brightnessTop = top;
  // Brightness runs from 0.25 to 1.3.
  d->brightness = lookSlider(w, pane, &top, "UI Brightness", 0.25, 1.3, &p->uiBrightness, kPrefsBrightnessRef,
                             defaults, p);
  const int32_t saturationTop = top;
  // Saturation runs from 0.05 to 1.0.
  d->saturation = lookSlider(w, pane, &top, "UI Saturation", 0.05, 1.0, &p->uiSaturation, kPrefsSaturationRef,
                             defaults, p);
  VFCloseTabChain();
  // Each Default button lines up 13 px below its slider's top and resets only that slider.
  d->brightnessDefault =
      button(w, pane, TKRect{brightnessTop + 13, 446, brightnessTop + 35, 508}, "Default", kPrefsBrightnessDefaultRef);
  d->saturationDefault =
      button(w, pane, TKRect{saturationTop + 13, 446, saturationTop + 35, 508}, "Default", kPrefsSaturationDefaultRef);
}

void buildVideoSystem(PreferencesDialog* d, TKControl* pane, const PrefsSettings& p) {
  int32_t top = kTop;
  d->videoSystem = popup(d->window, pane, kLeft, 420, &top, "Video Color System", kPrefsVideoSystemMenuID, p.videoSystem);
  d->levelCoding =
      popup(d->window, pane, kLeft, 420, &top, "Video Level Coding", kPrefsLevelCodingMenuID, p.videoLevelCoding);
  top += 6;
  d->blackSetup = checkBox(d->window, pane, kLeft, 420, &top, "Black has 7.5% Setup", p.videoBlackSetup);
}

void buildWaveform(PreferencesDialog* d, TKControl* pane, const PrefsSettings& p) {
  int32_t top = kTop + 4;
  d->wfmColor = checkBox(d->window, pane, kLeft, 510, &top, "Display Wavefom Monitor with Picture Color", p.wfmColor);
  top += 6;
  d->wfmUnits = checkBox(d->window, pane, kLeft, 510, &top, "Label Waveform Monitor in mV", p.wfmUnitsMV);
  top += 6;
  d->vsCalibration =
      checkBox(d->window, pane, kLeft, 510, &top, "Calibrate Vectorscope for 100% Bars", p.vsCalibration100);
}

// The item of the menu whose command is `command`, else 1.
int32_t itemWithCommand(TKMenu* menu, uint32_t command) {
  // Menu items are 1-based, and a command that no item has gives the first item.
  for (int32_t i = 1; i <= TKCountMenuItems(menu); ++i)
    if (TKGetMenuItemCommand(menu, i) == command) return i;
  return 1;
}

void buildPreviews(PreferencesDialog* d, TKControl* pane, const PrefsSettings& p) {
  TKWindow* w = d->window;
  int32_t top = kTop;
  d->device = popup(w, pane, kLeft, 470, &top, "External Preview Device:", kPrefsDeviceMenuID,
                    itemWithCommand(TKGetMenu(kPrefsDeviceMenuID), p.externalPreviewDevice));
  // The mode starts at 1 because its menu is filled later, once the stored device is known.
  d->mode = popup(w, pane, kLeft, 470, &top, "External Preview Mode:", kPrefsModeMenuID, 1);
  d->scaling = popup(w, pane, kLeft, 470, &top, "External Preview Scaling:", kPrefsScalingMenuID, p.previewImageScaling);
  d->aspect = popup(w, pane, kLeft, 470, &top, "External Preview Aspect Ratio Conversion:", kPrefsAspectMenuID,
                    p.previewAspectConversion);
  top += 4;
  d->gammaAdjust = checkBox(w, pane, kLeft, 470, &top, "External Preview Gamma Adjustment", p.externalPreviewGammaAdjust);
  top += 6;
  d->monitor = popup(w, pane, kLeft, 470, &top, "Secondary Computer Monitor Preview:", kPrefsMonitorMenuID,
                     p.secondaryPreviewMonitor + 1);
  // With a single display there is no secondary monitor to choose, so the popup is disabled.
  if (TKDisplayCount() < 2) VFEnableWithLabel(d->monitor, false);
  // The stored device's modes, the stored mode chosen.
  PreferencesDeviceChanged(d);
  // PreferencesDeviceChanged resets the mode to item 1, so the stored mode is chosen only after
  // it.
  TKSetControlValue(d->mode, itemWithCommand(TKGetMenu(kPrefsModeMenuID), p.externalPreviewMode));
}

void buildSurface(PreferencesDialog* d, TKControl* pane, const PrefsSettings& p) {
  TKWindow* w = d->window;
  int32_t top = kTop;
  d->surfaceType = popup(w, pane, kLeft, 400, &top, "Control Surface Type:", kPrefsSurfaceTypeMenuID,
                         p.controlSurfaceMode);
  // The reset button sits beside the type popup, at a fixed height.
  d->surfaceReset = button(w, pane, TKRect{kTop + 14, 350, kTop + 36, 508}, "Reset Control Surface", kPrefsSurfaceResetRef);
  d->surfaceInterface = popup(w, pane, kLeft, 400, &top, "Control Surface Interface Type:",
                              kPrefsSurfaceInterfaceMenuID, p.controlSurfaceInterface);
  top += 6;
  VFCreateLabel(w, TKRect{top, kLeft, top + 15, 400}, pane, "Control Surface IP Address:", &d->addressLabel);
  d->address = TKNewEditText(w, TKRect{top + 17, kLeft + 8, top + 39, 342}, "");
  TKEmbedControl(d->address, pane);
  // At most 127 bytes of the stored address are shown, even when the buffer holds no terminator.
  TKSetEditText(d->address, std::string(p.controlSurfaceIP, strnlen(p.controlSurfaceIP, 127)).c_str());
  d->port = numberField(w, pane, top, 352, 60, "Port:", nullptr, p.controlSurfacePort, &d->portLabel);
  // numberField moves no top, so the address row's 39 px and a gap are skipped here by hand.
  top += 52;
  VFCreateLabel(w, TKRect{top, kLeft, top + 15, 400}, pane, "Control Surface Actions:", &d->actionsLabel);
  d->defineActions = button(w, pane, TKRect{top + 17, kLeft + 8, top + 39, kLeft + 128}, "Define Actions",
                            kPrefsDefineActionsRef);
  // Setting the type forces the interface to item 1 for type 2 or to item 2 for types 3 and 4.
  PreferencesSurfaceTypeChanged(d, TKGetControlValue(d->surfaceType));
  // The stored interface stays as it was until the type is changed.
  TKSetControlValue(d->surfaceInterface, clampItem(d->surfaceInterface, p.controlSurfaceInterface));
  PreferencesSurfaceInterfaceChanged(d);
}

void buildCombo(PreferencesDialog* d, TKControl* pane, const PrefsSettings& p) {
  // Down the left quadrants, then the right ones.
  static const struct {
    const char* label;
    // The popups go down the pane in display order, but each is stored at the record's index.
    int quadrant;  // index into the record's upper left, upper right, lower left, lower right
  } kQuadrants[4] = {{"Upper Left:", 0}, {"Lower Left:", 2}, {"Upper Right:", 1}, {"Lower Right:", 3}};
  int32_t top = kTop;
  for (const auto& q : kQuadrants)
    d->combo[q.quadrant] = popup(d->window, pane, kLeft, 318, &top, q.label, kPrefsComboMenuID, p.comboQuadrant[q.quadrant]);
}

void buildCaches(PreferencesDialog* d, TKControl* pane, const PrefsSettings& p) {
  TKWindow* w = d->window;
  VFCreateLabel(w, TKRect{kTop + 2, kLeft, kTop + 17, 508}, pane, "Vurev Aviredu Cache Location", nullptr);
  // The label shows the current cache folder and is kept so chooseCacheFolder can change its text.
  VFCreateLabel(w, TKRect{kTop + 24, kLeft + 8, kTop + 40, 508}, pane, PreferencesCacheFolderText(p).c_str(),
                &d->cachePath);
  d->cacheSelect = button(w, pane, TKRect{kTop + 48, kLeft + 8, kTop + 70, kLeft + 88}, "Select", kPrefsCacheSelectRef);
}

// Where the window opens: the stored place (its content's top left) when
// there is one, else centred across the main display a third of the way
// down; wholly, frame and all, on the main display while a secondary
// monitor shows the preview, else on whichever display holds most of it.
TKRect placement(const PrefsSettings& p) {
  const TKRect main = TKGetDisplayBounds(TKGetMainDisplay());
  TKRect r = TKMakeRect(main.left + (TKRectWidth(main) - kPrefsWindowWidth) / 2,
                        main.top + std::max(0, (TKRectHeight(main) - kPrefsWindowHeight) / 3), kPrefsWindowWidth,
                        kPrefsWindowHeight);
  // The stored place is used only when both coordinates are 0 or more.
  if (p.prefsWindowH >= 0 && p.prefsWindowV >= 0)
    r = TKMakeRect(p.prefsWindowH, p.prefsWindowV, kPrefsWindowWidth, kPrefsWindowHeight);
  // With a secondary preview monitor chosen, the window is kept on the main display; -1 lets the
  // display holding most of it keep it.
  return TKKeepOnDisplay(r, p.secondaryPreviewMonitor != 0 ? TKGetMainDisplay() : -1);
}

void chooseCacheFolder(PreferencesDialog* d, PrefsSettings* p) {
  QVFileRef folder;
  // If the panel is cancelled or fails, nothing changes.
  if (QVGetFolderSelection(&folder, "Cache File Location", nullptr,
                           "Choose destination folder for rendered footage files", QVFourCC("VLcl")) != kQVNoErr)
    return;
  // The alias is written straight into the record, where Cancel's restore in RunPreferencesDialog
  // undoes it.
  p->rapidPreviewCacheAlias = QVNewAlias(&folder);
  TKSetEditText(d->cachePath, PreferencesCacheFolderText(*p).c_str());
  TKDrawControl(d->cachePath);
}

// Restarts the control surface with the values being edited; the record
// keeps its own values (OK takes the edited ones).
void resetSurface(PreferencesDialog* d, PrefsSettings* p) {
  // The record's surface values are saved so they can be put back after the restart.
  const int32_t mode = p->controlSurfaceMode, link = p->controlSurfaceInterface, port = p->controlSurfacePort;
  char address[sizeof p->controlSurfaceIP];
  std::memcpy(address, p->controlSurfaceIP, sizeof address);
  const int32_t type = TKGetControlValue(d->surfaceType);
  p->controlSurfaceMode = type;
  p->controlSurfaceInterface = TKGetControlValue(d->surfaceInterface);
  QVCopyCString(TKGetEditText(d->address), p->controlSurfaceIP, sizeof p->controlSurfaceIP);
  // A port typed wrong is not tried: the stored one is.
  PreferencesParseWhole(TKGetEditText(d->port), kPrefsPortMin, kPrefsPortMax, &p->controlSurfacePort);
  UIHooks().surfaceStop();
  // Types 2 to 4 start a surface; any other type only stops it.
  if (type >= 2 && type <= 4) UIHooks().surfaceStart(type);
  // This flag tells RunPreferencesDialog to undo the restart if the record's surface values end
  // unchanged.
  d->surfaceRestarted = true;
  p->controlSurfaceMode = mode;
  p->controlSurfaceInterface = link;
  p->controlSurfacePort = port;
  std::memcpy(p->controlSurfaceIP, address, sizeof address);
}

// Sets the slider, its text and the record field together. Writing the record makes the Default
// button take effect like a slider move.
void setLook(PreferencesDialog* d, TKControl* slider, int32_t value) {
  TKSetControlValue(slider, value);
  VFUpdateValueText(slider, value);
  VFWriteControlValue(slider, value, false);
  TKDrawControl(slider);
  (void)d;
}

// OK with a typed number that cannot be taken says which and why, and
// leaves the dialog open on that field, its text selected.
bool checkTypedNumbers(PreferencesDialog* d) {
  std::string message;
  TKControl* field = nullptr;
  int32_t tab = 0;
  // PreferencesDialogCheck names the first bad field and its tab when a check fails.
  if (PreferencesDialogCheck(*d, &message, &field, &tab)) return true;
  QVErrorAlert("Velmora 3 UI", message.c_str(), 1);
  // The field's tab is selected before the field takes focus, so the field is shown when it does.
  TabGroupSelect(d->tabs, tab);
  QVIgnoreStatus(TKSetKeyboardFocus(d->window, field));  // a shown field takes the focus
  TKSetEditSelection(field, 0, int32_t(TKGetEditText(field).size()));
  return false;
}

QVStatus handle(PreferencesDialog* d, PrefsSettings* p, TKEvent& e) {
  // The pending edit is committed before checking, so a field still being typed in is included.
  if (e.kind == kTKEventCommand && (e.command == kPrefsCommandOK || e.command == kPrefsCommandCancel)) {
    VFCommitPendingEdit(e.command == kPrefsCommandOK);
    // A failed check leaves the dialog open: the modal loop goes on.
    if (e.command == kPrefsCommandOK && !checkTypedNumbers(d)) return kQVNoErr;
    // Ending with 1 for OK and 0 for Cancel is what RunPreferencesDialog compares against.
    TKEndModal(d->window, e.command == kPrefsCommandOK ? 1 : 0);
    return kQVNoErr;
  }
  // Events other than commands and control hits go back unhandled.
  if (e.kind != kTKEventControlHit || !e.control) return kQVErrNotHandled;
  // The three popups are known by their control and a hit on the menu part, and the buttons by
  // their ref cons.
  if (e.control == d->device && e.part == kTKPartMenu) {
    PreferencesDeviceChanged(d);
  } else if (e.control == d->surfaceType && e.part == kTKPartMenu) {
    PreferencesSurfaceTypeChanged(d, TKGetControlValue(d->surfaceType));
  } else if (e.control == d->surfaceInterface && e.part == kTKPartMenu) {
    PreferencesSurfaceInterfaceChanged(d);
  } else {
    switch (TKGetControlRefCon(e.control)) {
      case kPrefsBrightnessDefaultRef: setLook(d, d->brightness, kPrefsDefaultBrightness); break;
      case kPrefsSaturationDefaultRef: setLook(d, d->saturation, kPrefsDefaultSaturation); break;
      case kPrefsCacheSelectRef: chooseCacheFolder(d, p); break;
      case kPrefsSurfaceResetRef: resetSurface(d, p); break;
      // The editor tells the user of a definitions file it could not save.
      case kPrefsDefineActionsRef: QVIgnoreStatus(UIHooks().openSurfaceEditor()); break;
      default: return kQVErrNotHandled;
    }
  }
  return kQVErrNotHandled;
}

}  // namespace

// The address and port are shown only for types 3 or 4 with interface item 2.
bool PreferencesShowsAddress(const PreferencesDialog& d) {
  const int32_t type = TKGetControlValue(d.surfaceType);
  return (type == 3 || type == 4) && TKGetControlValue(d.surfaceInterface) == 2;
}

void PreferencesDeviceChanged(PreferencesDialog* d) {
  TKMenu* devices = TKGetControlMenu(d->device);
  // The chosen item's command identifies the device, the same command stored in
  // externalPreviewDevice.
  const uint32_t device = TKGetMenuItemCommand(devices, TKGetControlValue(d->device));
  TKMenu* modes = TKGetControlMenu(d->mode);
  // The mode menu is refilled for this device and reset to its first item, with a maximum of at
  // least 1 even when empty.
  const int32_t count = FillVideoOutputModeMenu(modes, device);
  TKSetControlMaximum(d->mode, std::max(1, count));
  TKSetControlValue(d->mode, 1);
  // Mode, scaling and aspect are enabled only for a device other than none or external.
  const bool output = device != kPreviewDeviceNone && device != kPreviewDeviceExternal;
  for (TKControl* c : {d->mode, d->scaling, d->aspect}) VFEnableWithLabel(c, output);
  TKDrawControl(d->mode);
}

void PreferencesSurfaceTypeChanged(PreferencesDialog* d, int32_t type) {
  const bool link = type == 3 || type == 4;
  // Type 2 forces interface item 1 and types 3 or 4 force item 2. Other types leave it, but
  // disabled.
  if (type == 2) TKSetControlValue(d->surfaceInterface, 1);
  if (link) TKSetControlValue(d->surfaceInterface, 2);
  VFEnableWithLabel(d->surfaceInterface, link);
  // Reset is offered for the types that can start a surface, 2 to 4.
  TKSetControlVisible(d->surfaceReset, type >= 2 && type <= 4);
  for (TKControl* c : {d->actionsLabel, d->defineActions}) TKSetControlVisible(c, link);
  PreferencesSurfaceInterfaceChanged(d);
}

void PreferencesSurfaceInterfaceChanged(PreferencesDialog* d) {
  for (TKControl* c : {d->addressLabel, d->address, d->portLabel, d->port}) TKSetControlVisible(c, PreferencesShowsAddress(*d));
}

QVStatus PreferencesDialogBuild(PreferencesDialog* d, PrefsSettings* p) {
  *d = PreferencesDialog{};
  WindowCtx().prefs.nextID = 2000;
  // The menus must exist before popup() reads their item counts.
  PreferencesMenusCreate();
  const TKRect bounds = placement(*p);
  TKWindow* w = TKCreateWindow(kTKWindowModal, bounds, "Preferences");
  // Only window creation failure is reported as a lack of memory; the caller disposes of the
  // partly built dialog.
  if (!w) return kQVErrMemory;
  d->window = w;
  // A modal window is made centred; this one goes where it was left.
  TKSetWindowBounds(w, bounds);
  TKSetWindowContentColor(w, VFColor(kUIColorControlBackground));
  // Every control lives in a tab's pane: without the tabs there is no dialog.
  if (QVStatus status = CreateTabGroup(w, kTabBounds, kPrefsTabCount, kTabs, false, &d->tabs)) return status;
  buildGeneral(d, TabGroupGetPane(d->tabs, kPrefsTabGeneral), p);
  buildVideoSystem(d, TabGroupGetPane(d->tabs, kPrefsTabVideoSystem), *p);
  buildWaveform(d, TabGroupGetPane(d->tabs, kPrefsTabWaveform), *p);
  buildPreviews(d, TabGroupGetPane(d->tabs, kPrefsTabPreviews), *p);
  buildSurface(d, TabGroupGetPane(d->tabs, kPrefsTabControlSurface), *p);
  buildCombo(d, TabGroupGetPane(d->tabs, kPrefsTabCombo), *p);
  buildCaches(d, TabGroupGetPane(d->tabs, kPrefsTabCaches), *p);
  d->cancel = TKNewPushButton(w, kCancelRect, "Cancel", kPrefsCommandCancel);
  d->ok = TKNewPushButton(w, kOKRect, "OK", kPrefsCommandOK);
  TKSetDefaultButton(w, d->ok);
  TKSetCancelButton(w, d->cancel);
  // A stored tab outside the tab count is ignored, and the tab table's first stays selected.
  if (p->prefsWindowTab >= 0 && p->prefsWindowTab < kPrefsTabCount) TabGroupSelect(d->tabs, p->prefsWindowTab);
  return kQVNoErr;
}

void PreferencesDialogDispose(PreferencesDialog* d) {
  // The open pointer is cleared only when it is this dialog, so another dialog's record is left
  // alone.
  if (WindowCtx().prefs.open == d) WindowCtx().prefs.open = nullptr;
  TKDisposeWindow(d->window);
  // Menus are disposed after the window that uses them.
  PreferencesMenusDispose();
  *d = PreferencesDialog{};
}

void SetPreferencesDialogOpenedHook(void (*hook)(PreferencesDialog*)) {
  WindowCtx().hooks.preferencesOpened = hook;
}

bool PreferencesDialogSelectTab(const char* name) {
  PreferencesDialog* open = WindowCtx().prefs.open;
  if (!open || !name) return false;
  for (int32_t i = 0; i < kPrefsTabCount; ++i) {
    // The name must match a tab's name exactly.
    if (std::strcmp(kTabs[i].name, name) == 0) {
      TabGroupSelect(open->tabs, i);
      return true;
    }
  }
  return false;
}

// Gives null when no preferences dialog is open.
TKWindow* PreferencesDialogWindow() {
  PreferencesDialog* open = WindowCtx().prefs.open;
  return open ? open->window : nullptr;
}

bool RunPreferencesDialog(PrefsSettings* prefs, int32_t* lastTab) {
  if (!prefs) return false;
  // The record, interface colours and accents are all copied, since slider previews change them
  // live and Cancel must undo that.
  const PrefsSettings before = *prefs;
  QVRGBColor colors[kUIInterfaceColorCount], accents[kUIAccentColorCount];
  std::memcpy(colors, gInterfaceColors, sizeof colors);
  std::memcpy(accents, gInterfaceAccentColors, sizeof accents);

  PreferencesDialog d;
  // A failed build still disposes of whatever was made before the alert.
  if (QVStatus status = PreferencesDialogBuild(&d, prefs)) {
    PreferencesDialogDispose(&d);
    char message[160];
    std::snprintf(message, sizeof message, "The preferences cannot be shown: there is not enough memory (error %d).",
                  int(status));
    QVErrorAlert("Velmora 3 UI", message, 1);
    return false;
  }
  // The open and edited pointers are set before the window shows, so live slider previews work
  // from the first move.
  WindowCtx().prefs.open = &d;
  WindowCtx().prefs.edited = prefs;
  TKInstallWindowHandler(d.window, [&d, prefs](TKEvent& e) { return handle(&d, prefs, e); });
  TKShowWindow(d.window);
  // The hook sees the built, shown dialog before its modal loop starts.
  if (void (*opened)(PreferencesDialog*) = WindowCtx().hooks.preferencesOpened) opened(&d);
  const bool ok = TKRunModal(d.window) == 1;

  if (ok) {
    // The dialog's fields are taken into the record, and the look is applied without redrawing the
    // closing dialog.
    PreferencesDialogTake(d, prefs);
    applyLook(nullptr, *prefs);
  } else {
    *prefs = before;
    // Cancel puts back the colour tables the previews changed and hands the accents to the scopes
    // again.
    std::memcpy(gInterfaceColors, colors, sizeof colors);
    std::memcpy(gInterfaceAccentColors, accents, sizeof accents);
    ScopeSetAccentColors(gInterfaceAccentColors);
  }
  if (TKWindow* main = UIMainWindow()) TKInvalidateWindow(main);
  // The tab and place are read before disposing and kept even on Cancel, so the window reopens
  // where it was left.
  const int32_t tab = TabGroupGetCurrent(d.tabs);
  const TKRect bounds = TKGetWindowBounds(d.window);
  prefs->prefsWindowTab = tab;
  prefs->prefsWindowH = bounds.left;
  prefs->prefsWindowV = bounds.top;
  // A surface restarted by the reset runs with the dialog's values; when the
  // record's surface settings end as they began (Cancel, or OK with them
  // unchanged), nothing else restarts it, so it goes back to the record's.
  if (d.surfaceRestarted && prefs->controlSurfaceMode == before.controlSurfaceMode &&
      prefs->controlSurfaceInterface == before.controlSurfaceInterface &&
      prefs->controlSurfacePort == before.controlSurfacePort &&
      std::strncmp(prefs->controlSurfaceIP, before.controlSurfaceIP, sizeof prefs->controlSurfaceIP) == 0) {
    UIHooks().surfaceStop();
    if (prefs->controlSurfaceMode >= 2 && prefs->controlSurfaceMode <= 4)
      UIHooks().surfaceStart(prefs->controlSurfaceMode);
  }
  PreferencesDialogDispose(&d);
  WindowCtx().prefs.edited = nullptr;
  // The record is saved whether OK or Cancel was chosen, and a save failure is reported for the
  // preferences domain's path.
  UIReportSaveFailure(PLPrefsDomainPath(kPFDomain), PFSavePreferences(prefs));
  if (lastTab) *lastTab = tab;

  // The window's own state aside, has any preference changed?
  PrefsSettings after = *prefs;
  // Tab and window position are excluded from the comparison. For example, only moving the window
  // or changing tab returns false.
  after.prefsWindowTab = before.prefsWindowTab;
  after.prefsWindowH = before.prefsWindowH;
  after.prefsWindowV = before.prefsWindowV;
  return !(after == before);
}
