// Progress windows on the window toolkit: a modal window with the message,
// a bar (a user pane) and an optional Cancel button; a window asked to wait
// stays hidden until its delay passes; an indeterminate bar is animated.

#include "app/views/progress_window.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

#include "app/views/views_context.h"
#include "media/job_list.h"
#include "media/progress_protocol.h"
#include "platform/ui/toolkit.h"

namespace {

// The state behind each opaque handle that Create returns and Close frees.
struct ProgressWindow {
  TKWindow* window = nullptr;
  TKControl* text = nullptr;
  TKControl* bar = nullptr;
  bool indeterminate = false;
  int32_t phase = 0;  // the animation's offset
  // Each window holds its own timers, so closing one never stops another's.
  TKTimer* showTimer = nullptr;
  TKTimer* animationTimer = nullptr;
};

// Indeterminate bars draw 10-pixel stripes every 20 pixels, shifted by phase modulo 20. They start
// 20 pixels left so a partial stripe slides in. Determinate bars fill width times value over
// maximum, so width 200, maximum 1000 and value 250 fill 50. A maximum of 0 or less leaves the bar
// empty.
void DrawBar(ProgressWindow* pw, TKControl* bar, TKContext* ctx) {
  const TKRect r = TKGetControlBounds(bar);
  TKSetFillColor(ctx, TKColorRGB(0.85, 0.85, 0.85));
  TKFillRect(ctx, r);
  TKSetFillColor(ctx, TKColorRGB(0.25, 0.45, 0.85));
  const int32_t width = r.right - r.left;
  if (pw->indeterminate) {
    for (int32_t x = r.left - 20 + pw->phase % 20; x < r.right; x += 20) {
      TKRect stripe{r.top, std::max(x, r.left), r.bottom, std::min(x + 10, r.right)};
      if (stripe.right > stripe.left) TKFillRect(ctx, stripe);
    }
  } else {
    const int32_t maximum = TKGetControlMaximum(bar);
    const int32_t value = std::clamp(TKGetControlValue(bar), 0, std::max(maximum, 0));
    const int32_t filled = maximum > 0 ? int32_t(int64_t(width) * value / maximum) : 0;
    TKFillRect(ctx, TKRect{r.top, r.left, r.bottom, r.left + filled});
  }
  TKSetStrokeColor(ctx, TKColorRGB(0.4, 0.4, 0.4));
  TKFrameRect(ctx, r);
}

TKRect ToRect(const QVProgressRect& r) { return TKRect{r.top, r.left, r.bottom, r.right}; }

void* Create(void*, const QVProgressWindowSetup* setup) {
  auto* pw = new ProgressWindow;
  const QVProgressLayout& l = setup->layout;
  pw->window = TKCreateWindow(kTKWindowModal, TKRect{0, 0, l.contentHeight, l.contentWidth}, setup->title);
  if (!pw->window) {
    delete pw;
    return nullptr;
  }
  TKCenterWindow(pw->window, nullptr);
  pw->text = TKNewStaticText(pw->window, ToRect(l.text), setup->message);
  // The text and bar controls are stored as properties of the root control, so other code can find
  // them by creator and tag.
  TKSetControlProperty(TKGetRootControl(pw->window), kQVProgressPropertyCreator, kQVProgressTextProperty, &pw->text,
                       sizeof pw->text);
  TKUserPaneProcs procs;
  // The draw callback captures pw, which Close deletes only after disposing the window that owns
  // the pane.
  procs.draw = [pw](TKControl* c, TKContext* ctx) { DrawBar(pw, c, ctx); };
  pw->indeterminate = setup->indeterminate;
  pw->bar = TKNewUserPane(pw->window, ToRect(l.bar), procs);
  TKSetControlMinimum(pw->bar, 0);
  TKSetControlMaximum(pw->bar, setup->maximum);
  TKSetControlValue(pw->bar, 0);
  TKSetControlProperty(TKGetRootControl(pw->window), kQVProgressPropertyCreator, kQVProgressBarProperty, &pw->bar,
                       sizeof pw->bar);
  if (setup->showCancel) {
    TKControl* cancel = TKNewPushButton(pw->window, ToRect(l.cancel), "Cancel", kQVProgressCancelCommand);
    TKSetCancelButton(pw->window, cancel);
  }
  const uint32_t id = setup->id;
  // The handler captures only the id and reports Cancel through QVProgressCancelHit. Returning not
  // handled lets the toolkit go on with the event.
  TKInstallWindowHandler(pw->window, [id](TKEvent& e) {
    if ((e.kind == kTKEventCommand || e.kind == kTKEventControlHit) &&
        (e.command == kQVProgressCancelCommand || (e.control && TKGetControlCommand(e.control) == kQVProgressCancelCommand)))
      QVProgressCancelHit(id);
    return kQVErrNotHandled;  // passed on
  });
  if (setup->showDelay > 0) {
    // The timer clears showTimer when it fires, so Close does not remove a timer that has already
    // run.
    pw->showTimer = TKInstallTimer(setup->showDelay, 0, [pw](TKTimer*) {
      pw->showTimer = nullptr;
      if (TKWindowExists(pw->window)) {
        TKShowWindow(pw->window);
        TKSelectWindow(pw->window);
      }
    });
  } else {
    TKShowWindow(pw->window);
    TKSelectWindow(pw->window);
  }
  if (pw->indeterminate)
    pw->animationTimer = TKInstallTimer(0.032, 0.032, [pw](TKTimer*) {
      if (TKWindowExists(pw->window) && TKIsWindowVisible(pw->window)) {
        ++pw->phase;
        TKDrawControl(pw->bar);
      }
    });
  return pw;
}

void SetText(void*, void* window, const char* text) {
  auto* pw = static_cast<ProgressWindow*>(window);
  TKSetEditText(pw->text, text);
  TKDrawControl(pw->text);
}

void SetValue(void*, void* window, int16_t value, bool changed) {
  auto* pw = static_cast<ProgressWindow*>(window);
  // The bar is redrawn only when the caller says the value changed.
  TKSetControlValue(pw->bar, value);
  if (changed) TKDrawControl(pw->bar);
}

void Close(void*, void* window) {
  auto* pw = static_cast<ProgressWindow*>(window);
  // The timers are removed before the window and pw go, because their callbacks use pw.
  if (pw->showTimer) TKRemoveTimer(pw->showTimer);
  if (pw->animationTimer) TKRemoveTimer(pw->animationTimer);
  TKDisposeWindow(pw->window);
  delete pw;
}

void DispatchPending(void*) { TKRunPending(); }

// Event draining is posted onto the toolkit's queue rather than run by the caller.
void Wake(void*) { TKPostCall([] { QVProgressDrainEvents(); }); }

// The job list's rows on a list control: the one attached, while it lives.
TKControl* LiveJobList() {
  TKControl* list = ViewsCtx().jobList;
  return list && TKIsControlAlive(list) ? list : nullptr;
}

std::string Cell(uint32_t id, uint32_t property) {
  QVJobItemData data;
  if (QVJobListItemData(id, property, &data, false) != kQVNoErr || !data.hasData) return "";
  if (property == kQVJobPropertyProgress) {
    char text[16];
    // The progress value is in tenths of a percent, so 457 shows "45%".
    std::snprintf(text, sizeof text, "%d%%", data.value / 10);
    return text;
  }
  return data.text;
}

// Column order, matching the columns set in QVJobListAttachControl.
const uint32_t kColumns[] = {kQVJobPropertyProgress, kQVJobPropertyTask, kQVJobPropertyType, kQVJobPropertyStatus};

std::vector<std::string> Cells(uint32_t id) {
  std::vector<std::string> cells;
  for (uint32_t p : kColumns) cells.push_back(Cell(id, p));
  return cells;
}

void AddRow(void*, uint32_t id) {
  TKControl* list = LiveJobList();
  if (!list) return;
  // Rows are scanned until an ID of 0 or less ends the list, and an ID already listed is not added
  // twice.
  for (int32_t row = 0;; ++row) {
    const int32_t rowID = TKListRowID(list, row);
    if (rowID <= 0) break;
    if (uint32_t(rowID) == id) return;  // listed when the control came
  }
  TKListAddRow(list, int32_t(id), Cells(id));
}

void RemoveRow(void*, uint32_t id) {
  TKControl* list = LiveJobList();
  if (!list) return;
  // The list has no single-row removal: keep every other row.
  std::vector<uint32_t> ids;
  // Every other row is added back with freshly read cells.
  for (int32_t row = 0;; ++row) {
    const int32_t rowID = TKListRowID(list, row);
    if (rowID <= 0) break;
    if (uint32_t(rowID) != id) ids.push_back(uint32_t(rowID));
  }
  TKListRemoveAll(list);
  for (uint32_t keep : ids) TKListAddRow(list, int32_t(keep), Cells(keep));
}

}  // namespace

void QVProgressInstallToolkitView() {
  // The final null leaves that entry of the view unset.
  static const QVProgressView view{Create, SetText, SetValue, Close, DispatchPending, nullptr};
  QVProgressSetView(&view);
  QVProgressSetWakeHook(Wake, nullptr);
}

void QVJobListAttachControl(TKControl* list) {
  ViewsCtx().jobList = list;
  TKListSetColumns(list, {{"Progress", 70, false, true, kQVJobPropertyProgress},
                          {"Task", 220, false, false, kQVJobPropertyTask},
                          {"Type", 120, false, false, kQVJobPropertyType},
                          {"Status", 90, false, false, kQVJobPropertyStatus}});
  static const QVJobListBrowser browser{AddRow, RemoveRow, nullptr};
  QVJobListSetBrowser(&browser);
  // The jobs listed before the control came.
  TKListRemoveAll(list);
  // At most 256 jobs are listed; the min guards against a count larger than the buffer.
  uint32_t ids[256];
  const size_t count = std::min(QVJobListIds(ids, std::size(ids)), std::size(ids));
  for (size_t i = 0; i < count; ++i) AddRow(nullptr, ids[i]);
  // Marks the list dirty so the next refresh fills every cell.
  QVJobListMarkDirty();
}

void QVJobListUpdateButtons(TKControl* list) {
  TKControl* button = nullptr;
  if (TKGetControlProperty(list, kQVProgressPropertyCreator, kQVJobButtonProperty, &button, sizeof button,
                           nullptr) !=
          kQVNoErr ||
      !button || !TKIsControlAlive(button))
    return;
  // The button is active only when exactly one row is selected; a missing or dead button is left
  // alone.
  TKSetControlActive(button, TKListSelectedRows(list).size() == 1);
}

void QVJobListRefresh(TKControl* list) {
  if (!list || !TKIsControlVisible(list)) return;
  QVJobListUpdateButtons(list);
  // Buttons update on every visible refresh, but cells are rewritten only when the dirty flag is
  // taken.
  if (!QVJobListTakeDirty()) return;
  for (int32_t row = 0;; ++row) {
    const int32_t rowID = TKListRowID(list, row);
    if (rowID <= 0) break;
    const std::vector<std::string> cells = Cells(uint32_t(rowID));
    for (size_t c = 0; c < cells.size(); ++c) TKListSetCell(list, row, int32_t(c), cells[c].c_str());
  }
  TKDrawControl(list);
}
