#include "app/window/checked_dialog.h"

#include "platform/ui/toolkit.h"

CheckedDialogControls AddCheckedDialogControls(TKWindow* w, int32_t width, int32_t height, int32_t problemTop,
                                               const char* okTitle) {
  CheckedDialogControls c;
  c.problem = TKNewStaticText(w, TKRect{problemTop + 2, 20, problemTop + 20, width - 20}, "");
  c.cancel = TKNewPushButton(w, TKRect{height - 38, width - 196, height - 16, width - 116}, "Cancel",
                             kCheckedDialogCancel);
  c.ok = TKNewPushButton(w, TKRect{height - 38, width - 104, height - 16, width - 16}, okTitle, kCheckedDialogOK);
  TKSetDefaultButton(w, c.ok);
  TKSetCancelButton(w, c.cancel);
  TKCenterWindow(w, nullptr);
  return c;
}

bool RunCheckedDialog(TKWindow* w, TKControl* problem, const std::function<std::string()>& check,
                      const std::function<void(TKControl*)>& changed) {
  TKInstallWindowHandler(w, [&](TKEvent& e) -> QVStatus {
    if (e.kind == kTKEventControlHit || e.kind == kTKEventValueChanged) {
      if (changed) changed(e.control);
      return kQVErrNotHandled;
    }
    if (e.kind != kTKEventCommand || (e.command != kCheckedDialogOK && e.command != kCheckedDialogCancel))
      return kQVErrNotHandled;
    if (e.command == kCheckedDialogOK) {
      const std::string why = check();
      if (!why.empty()) {
        TKSetEditText(problem, why.c_str());
        TKDrawControl(problem);
        return kQVNoErr;
      }
    }
    TKEndModal(w, e.command == kCheckedDialogOK ? 1 : 0);
    return kQVNoErr;
  });
  return TKRunModal(w) == 1;
}
