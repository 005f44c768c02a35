#include "app/window/job_list_window.h"

#include <vector>

#include "app/views/progress_window.h"
#include "app/window/window_context.h"
#include "media/job_list.h"
#include "media/progress_protocol.h"
#include "platform/ui/toolkit.h"

namespace {

void Build() {
  WindowContext::JobList& jobs = WindowCtx().jobs;
  // Made where dialogs sit, clear of the menu bar at the top of the screen;
  // a Close button (and Escape) for displays without a window manager, where
  // the window has no title bar and no close box.
  jobs.window = TKCreateWindow(kTKWindowPlain, TKCenteredRect(540, 220, nullptr), "Output Jobs");
  if (!jobs.window) return;
  jobs.list = TKNewList(jobs.window, TKRect{12, 12, 170, 528});
  TKControl* close = TKNewPushButton(jobs.window, TKRect{182, 306, 206, 406}, "Close", kJobListCloseCommand);
  TKSetCancelButton(jobs.window, close);
  TKControl* cancel = TKNewPushButton(jobs.window, TKRect{182, 418, 206, 528}, "Cancel Job", kJobListCancelCommand);
  // The list keeps the button that cancels its chosen job.
  TKSetControlProperty(jobs.list, kQVProgressPropertyCreator, kQVJobButtonProperty, &cancel, sizeof cancel);
  QVJobListAttachControl(jobs.list);
  TKInstallWindowHandler(jobs.window, [](TKEvent& e) -> QVStatus {
    if (e.kind == kTKEventWindowClose || (e.kind == kTKEventCommand && e.command == kJobListCloseCommand)) {
      TKHideWindow(WindowCtx().jobs.window);
      return kQVNoErr;  // kept, to be shown again
    }
    if (e.kind == kTKEventCommand && e.command == kJobListCancelCommand) {
      JobListCancelSelected();
      return kQVNoErr;
    }
    return kQVErrNotHandled;
  });
  // Progress and status change on the jobs' own threads; the rows follow.
  // One timer serves every build of the window: it reads the list afresh.
  if (!jobs.refresh)
    jobs.refresh = TKInstallTimer(0.25, 0.25, [](TKTimer*) {
      TKControl* list = WindowCtx().jobs.list;
      if (list && TKIsControlAlive(list)) QVJobListRefresh(list);
    });
}

}  // namespace

void ShowJobListWindow() {
  const WindowContext::JobList& jobs = WindowCtx().jobs;
  if (!jobs.window || !TKWindowExists(jobs.window)) Build();
  if (!jobs.window) return;
  TKShowWindow(jobs.window);
  TKSelectWindow(jobs.window);
  QVJobListRefresh(jobs.list);
}

TKWindow* JobListWindow() { return WindowCtx().jobs.window; }
TKControl* JobListControl() { return WindowCtx().jobs.list; }

bool JobListCancelSelected() {
  TKControl* list = WindowCtx().jobs.list;
  if (!list || !TKIsControlAlive(list)) return false;
  const std::vector<int32_t> rows = TKListSelectedRows(list);
  if (rows.size() != 1) return false;
  const int32_t id = TKListRowID(list, rows[0]);
  return id > 0 && QVJobListCancel(uint32_t(id));
}
