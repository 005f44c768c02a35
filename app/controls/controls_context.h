// What the correction controls remember between calls: the controls bound to
// the working record and the edit in progress, the composite controls'
// records (which live as long as their windows), the tab groups the
// synchroniser follows, and the shared pictures and tables they draw with.
// One record, held by the application state; a fresh one is a fresh set of
// controls.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/bound_controls.h"
#include "app/controls/curve_editor.h"
#include "app/controls/input_linearization.h"
#include "app/controls/settings_sync.h"
#include "core/settings_record.h"
#include "platform/ui/ui_types.h"

struct CurveEditor;
struct HistogramPair;
struct HueWheel;
struct VFSampleRow;
struct VFTabGroup;
struct VFTabGroupItem;
struct WheelPicture;

struct ControlsContext {
  ControlsContext();
  ~ControlsContext();
  ControlsContext(const ControlsContext&) = delete;
  ControlsContext& operator=(const ControlsContext&) = delete;

  // The controls bound to the working record and the edit road.
  struct Bound {
    // The control bound to each 32-bit word of the working record.
    TKControl* settingsControls[kVLSettingsWordCount] = {};
    // The value slider whose edit field is open, if any.
    TKControl* activeEditSlider = nullptr;
    bool editFieldOpen = false;
    VFServices services = VFStartServices();
  } bound;

  // Value sliders: their records, the tab chain of their readouts, the
  // window's buttons an open edit field takes over, and where the mouse
  // went down on a track.
  struct Sliders {
    std::deque<std::unique_ptr<VFValueSlider>> records;
    TKControl* chainFirst = nullptr;
    TKControl* chainLast = nullptr;
    TKControl* savedDefaultButton = nullptr;
    TKControl* savedCancelButton = nullptr;
    TKPoint trackPoint{};
    // Wheel movement on an unscaled slider not yet worth a step (three
    // lines make one), and the slider it was on.
    double wheelPending = 0;
    const VFValueSlider* wheelSlider = nullptr;
  } sliders;

  // Tab groups and their items; the correction window's groups that the
  // synchroniser follows.
  struct Tabs {
    std::deque<std::unique_ptr<VFTabGroup>> groups;
    std::deque<std::unique_ptr<VFTabGroupItem>> items;
  } tabs;
  VFMainTabGroups tabGroups;

  // Colour sample rows, and the colour-match group the central update
  // redraws after every reprocess.
  struct ColorRows {
    std::vector<std::unique_ptr<VFSampleRow>> rows;
    VFSampleRow* matchGroup = nullptr;
  } colorRows;

  // Context menus' string lists, by list number.
  std::map<int32_t, std::vector<std::string>> menuStringLists;

  // Curve editors, the number of the next one's tracking region, and the
  // Curves tab's controls, which the tab fills in as it builds them and the
  // editors follow.
  struct Curves {
    std::deque<std::unique_ptr<CurveEditor>> editors;
    int32_t nextRegionID = 0x43760000;  // 'Cv' and a running number
    VFCurvesTabControls tabControls;
  } curves;

  // Hue wheels and the wheel picture they share: a wheel keeps its own
  // reference, so a picture replaced after a change of the saturation
  // preference lives until the last wheel has moved on.
  struct Wheels {
    std::deque<std::unique_ptr<HueWheel>> records;
    std::shared_ptr<WheelPicture> sharedPicture;
  } wheels;

  // The input linearization's lookup table and the record it was built for.
  struct Linearization {
    std::unique_ptr<float[]> table;
    InputLinearization built{};
    bool valid = false;
    uint32_t builds = 0;
  } linearization;

  // Levels controls: histogram pictures shared by every control of one
  // size, the histograms counted so far, and whether a marker is dragged.
  struct Levels {
    std::vector<HistogramPair> pictures;
    int64_t histogramsCounted = 0;
    bool dragging = false;
  } levels;

  // The luma-range graph the central update redraws after every reprocess.
  TKControl* lumaRangeGraph = nullptr;
};

ControlsContext& ControlsCtx();
