// The levels control: building it (labels, the input and output histogram
// panes, the marker strip), rendering the strip, and the setters and
// getters of its six points.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "app/controls/bound_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/composite_controls.h"
#include "app/controls/labels.h"
#include "app/controls/levels_control.h"
#include "app/controls/levels_control_internal.h"
#include "app/controls/special_setters.h"
#include "app/state/interface_colors.h"
#include "app/views/image_pane.h"
#include "platform/ui/toolkit.h"
#include "settings/prefs.h"
#include "support/colors.h"

namespace {

// Property key under which the strip keeps its LevelsControl pointer; LevelsRecordOf reads it.
constexpr uint32_t kPropRecord = QVFourCC("LVrc");
// One tag per entry of the offsets passed to CreateLevelsControl. Entry 0 is the section and
// entries 1–6 are the six points, in value[] order.
constexpr uint32_t kPropTags[7] = {QVFourCC("lvco"), QVFourCC("lvib"), QVFourCC("lvig"), QVFourCC("lviw"),
                                   QVFourCC("lvob"), QVFourCC("lvog"), QVFourCC("lvow")};
constexpr uint32_t kSigStrip = QVFourCC("VFlv");
constexpr uint32_t kSigInputLabel = QVFourCC("lvti");
constexpr uint32_t kSigOutputLabel = QVFourCC("lvto");

// Bounds narrower than this get 256-bin histograms 200 px high.
constexpr int32_t kWideBounds = 1052;
// The histogram panes start directly under labels of this height.
constexpr int32_t kLabelHeight = 14;

// Ramp colours of the master, red, green and blue channels.
constexpr QVRGBColor kRampColors[4] = {{65535, 65535, 65535}, {65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}};

// The histogram pictures are shared by every levels control of one size;
// the first control of a size makes them, and they last as long as the
// controls' record.
const HistogramPair* SharedHistograms(int32_t width, int32_t height) {
  // Looks for an existing pair by exact width and height, searching linearly.
  std::vector<HistogramPair>& shared = ControlsCtx().levels.pictures;
  for (const HistogramPair& p : shared)
    if (p.width == width && p.height == height) return &p;
  // If either picture fails, nothing is kept and null is returned, so no half-made pair stays in
  // the vector.
  HistogramPair p{width, height, TKImagePtr(TKImageCreate(width, height)), TKImagePtr(TKImageCreate(width, height))};
  if (!p.input || !p.output) return nullptr;
  shared.push_back(std::move(p));
  return &shared.back();
}

// Writes one 4-byte pixel into column x for rows [top, bottom), clipped to the image. Columns
// outside the image are ignored.
void FillRows(TKImage* image, int32_t x, int32_t top, int32_t bottom, uint32_t pixel) {
  const int32_t w = TKImageWidth(image), h = TKImageHeight(image);
  if (x < 0 || x >= w) return;
  uint8_t* base = TKImagePixels(image);
  const int32_t rowBytes = TKImageRowBytes(image);
  for (int32_t y = std::max(top, 0); y < std::min(bottom, h); ++y)
    std::memcpy(base + size_t(y) * size_t(rowBytes) + size_t(x) * 4, &pixel, 4);
}

// Grows a rectangle by d on each side; Outset({10,8,26,264}, 2) gives {8,6,28,266}.
TKRect Outset(const TKRect& r, int32_t d) { return TKRect{r.top - d, r.left - d, r.bottom + d, r.right + d}; }

// A marker hanging from the bar's lower edge at x (image coordinates).
void DrawMarker(TKContext* ctx, double x, int32_t barBottom, TKColor fill, bool framed) {
  // The apex sits 2 px below the bar, and the 12 px wide base lies 6 px lower, so the triangle
  // points up at the bar.
  const double apex = barBottom + 2;
  // Filling uses the path up, so a framed marker traces it again.
  auto trace = [&] {
    TKBeginPath(ctx);
    TKMoveTo(ctx, x, apex);
    TKLineTo(ctx, x + kLevelsMarkerHalfWidth, apex + kLevelsMarkerHeight);
    TKLineTo(ctx, x - kLevelsMarkerHalfWidth, apex + kLevelsMarkerHeight);
    TKClosePath(ctx);
  };
  trace();
  TKSetFillColor(ctx, fill);
  TKFillPath(ctx);
  if (!framed) return;
  trace();
  TKSetStrokeColor(ctx, TKColor{0, 0, 0, 1});
  TKStrokePath(ctx);
}

// Changes only the record's copy and the strip's picture; nothing is written to the bound record
// and the value is not range-checked. The strip is drawn only when redraw is set.
void SetPoint(TKControl* control, int32_t which, float value, bool redraw) {
  LevelsControl* r = LevelsRecordOf(control);
  if (!r) return;
  r->value[which] = value;
  LevelsRenderControl(r);
  if (redraw) TKDrawControl(r->markerPane);
}

// Leaves out untouched for a control without a record.
void GetPoint(TKControl* control, int32_t which, float* out) {
  const LevelsControl* r = LevelsRecordOf(control);
  if (r && out) *out = r->value[which];
}

// Copies the whole off-screen picture into the strip's bounds, using the record found through the
// pane's property.
void DrawStrip(TKControl* pane, TKContext* ctx) {
  LevelsControl* r = LevelsRecordOf(pane);
  if (!r || !r->image) return;
  TKDrawImage(ctx, r->image, nullptr, r->bounds, false);
}

}  // namespace

// Checks that the control is still alive before reading its property.
LevelsControl* LevelsRecordOf(TKControl* control) {
  if (!control || !TKIsControlAlive(control)) return nullptr;
  return static_cast<LevelsControl*>(VFGetPointerProperty(control, kPropRecord));
}

// A zero component stays 0; otherwise the value is clamped to 0–65535. With component 65535 and
// step 256: column 10 gives 62975, and column 256 gives -1, which clamps to 0.
uint16_t LevelsRampComponent(uint16_t component, int32_t columnFromRight, int32_t step) {
  if (component == 0) return 0;
  const int64_t value = int64_t(component) - int64_t(step) * columnFromRight;
  return uint16_t(std::clamp<int64_t>(value, 0, 65535));
}

void LevelsRenderControl(LevelsControl* r) {
  if (!r || !r->image) return;
  TKImage* image = r->image;
  const int32_t w = TKImageWidth(image), h = TKImageHeight(image);
  // Clears the whole picture first, so markers from the last render disappear.
  const uint32_t background = QVPackPixelARGB(gInterfaceColors[0]);
  for (int32_t x = 0; x < w; ++x) FillRows(image, x, 0, h, background);

  // Bars in image coordinates; each fills from its right end leftwards.
  const TKRect bars[2] = {TKRectOffset(r->inputBar, -r->bounds.left, -r->bounds.top),
                          TKRectOffset(r->outputBar, -r->bounds.left, -r->bounds.top)};
  // A wide strip (scale 512, 512 px bars) uses step 128 and a narrow one uses step 256. Either way
  // a full component reaches 0 about one bar width from the right end.
  const int32_t step = r->scale >= 512.0f ? 128 : 256;
  // The saturation preference is a fraction of 65536.
  const float saturation = float(gPrefsSettings.uiSaturation) / 65536.0f;
  for (const TKRect& bar : bars) {
    const int32_t width = TKRectWidth(bar);
    for (int32_t i = 0; i < width; ++i) {
      QVRGBColor c{LevelsRampComponent(r->ramp.red, i, step), LevelsRampComponent(r->ramp.green, i, step),
                   LevelsRampComponent(r->ramp.blue, i, step)};
      AdjustColorSaturation(&c, saturation);
      // Column i is counted from the bar's right edge, so the ramp is brightest on the right.
      FillRows(image, bar.right - 1 - i, bar.top, bar.bottom, QVPackPixelARGB(c));
    }
  }
  // Marks the directly written pixels dirty before drawing through a context.
  TKImageMarkDirty(image);

  TKContext* ctx = TKBeginDrawing(image);
  if (!ctx) return;
  TKSetAntialias(ctx, false);
  TKSetLineWidth(ctx, 1.0);
  // Each bar gets two frames: an outer one 2 px out in VFColor(1) and an inner one 1 px out in
  // VFColor(5).
  for (const TKRect& bar : bars) {
    TKSetStrokeColor(ctx, VFColor(1));
    TKFrameRect(ctx, Outset(bar, 2));
    TKSetStrokeColor(ctx, VFColor(5));
    TKFrameRect(ctx, Outset(bar, 1));
  }
  const TKColor black{0, 0, 0, 1}, white{1, 1, 1, 1}, grey = TKColorFrom16(33000, 33000, 33000);
  auto at = [&](const TKRect& bar, float v) { return bar.left + LevelsMarkerOffset(r, v); };
  // The input bar gets black, white and gray markers, with gray drawn last so that it lies on top.
  // The output bar gets black and white only; the out-gray value has no marker.
  DrawMarker(ctx, at(bars[0], r->value[kLevelsInBlack]), bars[0].bottom, black, false);
  DrawMarker(ctx, at(bars[0], r->value[kLevelsInWhite]), bars[0].bottom, white, true);
  DrawMarker(ctx, at(bars[0], r->value[kLevelsInGray]), bars[0].bottom, grey, true);
  DrawMarker(ctx, at(bars[1], r->value[kLevelsOutBlack]), bars[1].bottom, black, false);
  DrawMarker(ctx, at(bars[1], r->value[kLevelsOutWhite]), bars[1].bottom, white, true);
  TKEndDrawing(ctx);
}

// Builds two labels, two histogram panes and the marker strip, stacked downward from bounds.top.
// Returns the strip, or null for a null window or offsets, a channel outside 1–4, or a failed
// allocation or strip.
TKControl* CreateLevelsControl(TKWindow* window, const TKRect& bounds, const char*, TKControl* parent,
                               int32_t channel, void* base, const uint32_t offsets[7], int32_t idNumber,
                               TKControl** table) {
  if (!window || !offsets || channel < 1 || channel > 4) return nullptr;
  // Held by a shared_ptr that the pane procedures capture, so the record lives as long as any copy
  // of those procedures.
  auto record = std::shared_ptr<LevelsControl>(new (std::nothrow) LevelsControl);
  if (!record) return nullptr;
  LevelsControl* r = record.get();

  // For a bounds width of 1100, the control is wide: 512 px histograms that are bounds height − 60
  // tall, with columns 536 apart. Narrow controls get 256×200 histograms with columns 280 apart.
  const bool wide = TKRectWidth(bounds) >= kWideBounds;
  const int32_t histWidth = wide ? 512 : 256;
  const int32_t histHeight = wide ? std::max(1, TKRectHeight(bounds) - 60) : 200;
  const int32_t columnStep = wide ? 536 : 280;
  r->scale = wide ? 512.0f : 256.0f;
  r->channel = channel;
  r->window = window;
  r->ramp = kRampColors[channel - 1];
  r->base = static_cast<uint8_t*>(base);
  r->sectionOffset = offsets[0];
  // offsets[0] is the section and offsets[1..6] are the points. Points are read from base only
  // when base is non-null; otherwise the defaults 0, 0.5, 1 stay.
  for (int32_t i = 0; i < 6; ++i) {
    r->offsets[i] = offsets[i + 1];
    if (r->base) std::memcpy(&r->value[i], r->base + offsets[i + 1], sizeof(float));
  }

  // The strip's picture is as wide as the strip, so the markers at 0 and 1
  // show whole: the bars start 8 px in, under the histograms' pictures.
  const int32_t left = bounds.left + kLevelsBarInset - 2;
  TKControl* label = nullptr;
  for (int32_t column = 0; column < 2; ++column) {
    const int32_t x = left + column * columnStep;
    // Each label is 4 px wider than its histogram, matching the pane below it.
    VFCreateLabel(window, TKRect{bounds.top, x, bounds.top + kLabelHeight, x + histWidth + 4}, parent,
                  column == 0 ? "Input" : "Output", &label);
    if (label) TKSetControlID(label, TKControlID{column == 0 ? kSigInputLabel : kSigOutputLabel, idNumber});
  }
  const HistogramPair* pictures = SharedHistograms(histWidth, histHeight);
  r->inputHistogram = pictures ? pictures->input.get() : nullptr;
  r->outputHistogram = pictures ? pictures->output.get() : nullptr;
  const int32_t histTop = bounds.top + kLabelHeight;
  for (int32_t column = 0; column < 2; ++column) {
    const int32_t x = left + column * columnStep;
    TKControl* pane = nullptr;
    // If a pane fails, that column is skipped and the record's pane pointer stays null.
    if (CreateImagePane(window, TKRect{histTop, x, histTop + histHeight + 4, x + histWidth + 4}, &pane) != kQVNoErr)
      continue;
    if (parent) TKEmbedControl(pane, parent);
    // On failure the pane keeps drawing into its window.
    QVIgnoreStatus(SetImagePaneImage(pane, column == 0 ? r->inputHistogram : r->outputHistogram));
    (column == 0 ? r->inputPane : r->outputPane) = pane;
  }

  const int32_t stripTop = histTop + histHeight + 4;
  // The strip spans both columns: columnStep + histWidth + 16. For a narrow control that is 280 +
  // 256 + 16 = 552 px.
  r->bounds = TKRect{stripTop, bounds.left, stripTop + kLevelsStripHeight,
                     bounds.left + columnStep + histWidth + 2 * kLevelsBarInset};
  const int32_t barTop = stripTop + kLevelsBarTop;
  // The input bar starts 8 px into the strip and is as wide as a histogram; the output bar is
  // shifted right by columnStep.
  r->inputBar = TKRect{barTop, bounds.left + kLevelsBarInset, barTop + kLevelsBarHeight,
                       bounds.left + kLevelsBarInset + histWidth};
  r->outputBar = TKRectOffset(r->inputBar, columnStep, 0);
  // If this picture is null, rendering and drawing the strip do nothing.
  r->image = TKImageCreate(TKRectWidth(r->bounds), TKRectHeight(r->bounds));

  TKUserPaneProcs procs;
  // Each procedure captures record, so the pane keeps the record alive.
  procs.draw = [record](TKControl* pane, TKContext* ctx) { DrawStrip(pane, ctx); };
  procs.hitTest = [record](TKControl*, TKPoint where) { return LevelsHitTest(record.get(), where); };
  procs.track = [record](TKControl* pane, TKPoint where, uint32_t) { return LevelsTrack(pane, where); };
  // Stores the activation state and redraws the strip.
  procs.activate = [record](TKControl* pane, bool active) {
    record->active = active ? 1 : 0;
    TKDrawControl(pane);
  };
  TKControl* strip = TKNewUserPane(window, r->bounds, procs);
  // On failure, procs goes out of scope and the record is released with it.
  if (!strip) return nullptr;
  if (parent) TKEmbedControl(strip, parent);
  r->markerPane = strip;
  TKSetControlID(strip, TKControlID{kSigStrip, idNumber});
  VFSetPointerProperty(strip, kPropRecord, r);
  // Registers the strip under all seven offsets, so a lookup by the section or by any point
  // returns the strip.
  for (int32_t i = 0; i < 7; ++i) {
    TKSetControlProperty(strip, kVFCreator, kPropTags[i], &offsets[i], sizeof(uint32_t));
    VFRegisterControl(table, offsets[i], strip);
  }
  LevelsRenderControl(r);
  TKDrawControl(strip);
  return strip;
}

// Each setter updates only the record and the strip's picture.
void LevelsSetInBlack(TKControl* levels, float value, bool redraw) { SetPoint(levels, kLevelsInBlack, value, redraw); }
void LevelsSetInGray(TKControl* levels, float value, bool redraw) { SetPoint(levels, kLevelsInGray, value, redraw); }
void LevelsSetInWhite(TKControl* levels, float value, bool redraw) { SetPoint(levels, kLevelsInWhite, value, redraw); }
void LevelsSetOutBlack(TKControl* levels, float value, bool redraw) {
  SetPoint(levels, kLevelsOutBlack, value, redraw);
}
// The value is stored, but no marker shows it.
void LevelsSetOutGray(TKControl* levels, float value, bool redraw) { SetPoint(levels, kLevelsOutGray, value, redraw); }
void LevelsSetOutWhite(TKControl* levels, float value, bool redraw) {
  SetPoint(levels, kLevelsOutWhite, value, redraw);
}

// Each getter reads the record's copy, not the bound bytes.
void LevelsGetInBlack(TKControl* levels, float* out) { GetPoint(levels, kLevelsInBlack, out); }
void LevelsGetInGray(TKControl* levels, float* out) { GetPoint(levels, kLevelsInGray, out); }
void LevelsGetInWhite(TKControl* levels, float* out) { GetPoint(levels, kLevelsInWhite, out); }
