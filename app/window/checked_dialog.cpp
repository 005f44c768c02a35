/*
 * Helpers for modal dialogs whose OK button is gated by a check. AddCheckedDialogControls lays out
 * the problem line and the two buttons, AddCheckedDialogLabel aligns labels with their fields, and
 * the trim and parse helpers turn field text into numbers for a check callback. RunCheckedDialog
 * runs the loop: OK asks check for a reason, and a non-empty reason is written into the problem
 * line while the dialog stays open. Callers build every control and show the window before calling
 * RunCheckedDialog.
 */
#include "app/window/checked_dialog.h"

#include <charconv>
#include <cmath>

#include "platform/ui/toolkit.h"

CheckedDialogControls AddCheckedDialogControls(TKWindow* w, int32_t width, int32_t height, int32_t problemTop,
                                               const char* okTitle) {
  CheckedDialogControls c;
  // Rects here are {top, left, bottom, right}: the problem line is 18 px high, starts 2 px below
  // problemTop and is inset 20 px at each side.
  c.problem = TKNewStaticText(w, TKRect{problemTop + 2, 20, problemTop + 20, width - 20}, "");
  // Both buttons are 22 px high and end 16 px above the bottom. For width 460, Cancel spans 264 to
  // 344 and OK spans 356 to 444, leaving a 12 px gap.
  c.cancel = TKNewPushButton(w, TKRect{height - 38, width - 196, height - 16, width - 116}, "Cancel",
                             kCheckedDialogCancel);
  c.ok = TKNewPushButton(w, TKRect{height - 38, width - 104, height - 16, width - 16}, okTitle, kCheckedDialogOK);
  TKSetDefaultButton(w, c.ok);
  TKSetCancelButton(w, c.cancel);
  TKCenterWindow(w, nullptr);
  return c;
}

TKControl* AddCheckedDialogLabel(TKWindow* w, int32_t top, int32_t left, int32_t right, const char* text) {
  // The label starts 4 px below top and is 18 px high, so its text lines up with a 24 px edit
  // field placed at the same top.
  return TKNewStaticText(w, TKRect{top + 4, left, top + 22, right}, text);
}

std::string CheckedDialogTrim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  // first was found, so find_last_not_of cannot return npos here. For "  12 \t", first is 2 and
  // last is 3, which gives substr(2, 2) = "12".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool CheckedDialogParseWhole(const std::string& text, int64_t least, int64_t most, int64_t* value) {
  const std::string t = CheckedDialogTrim(text);
  const char* end = t.data() + t.size();
  int64_t v = 0;
  const auto [stop, error] = std::from_chars(t.data(), end, v);
  // stop != end rejects trailing text such as "12x". from_chars reports overflow as an error and
  // does not accept a leading '+'. An empty string fails in any case.
  if (t.empty() || error != std::errc() || stop != end || v < least || v > most) return false;
  if (value) *value = v;
  return true;
}

bool CheckedDialogParseNumber(const std::string& text, double* value) {
  const std::string t = CheckedDialogTrim(text);
  const char* end = t.data() + t.size();
  double v = 0;
  const auto [stop, error] = std::from_chars(t.data(), end, v);
  // from_chars accepts "inf" and "nan"; isfinite turns both away.
  if (t.empty() || error != std::errc() || stop != end || !std::isfinite(v)) return false;
  if (value) *value = v;
  return true;
}

bool RunCheckedDialog(TKWindow* w, TKControl* problem, const std::function<std::string()>& check,
                      const std::function<void(TKControl*)>& changed) {
  // The handler captures w, problem, check and changed by reference, and it is only used while
  // TKRunModal runs inside this call.
  TKInstallWindowHandler(w, [&](TKEvent& e) -> QVStatus {
    if (e.kind == kTKEventControlHit || e.kind == kTKEventValueChanged) {
      // Clicks and value changes go to changed and are then reported as not handled.
      if (changed) changed(e.control);
      return kQVErrNotHandled;
    }
    if (e.kind != kTKEventCommand || (e.command != kCheckedDialogOK && e.command != kCheckedDialogCancel))
      return kQVErrNotHandled;
    if (e.command == kCheckedDialogOK) {
      const std::string why = check();
      // With a reason, the handler writes it into the problem line, redraws that line and swallows
      // the command, so the loop keeps running.
      if (!why.empty()) {
        TKSetEditText(problem, why.c_str());
        TKDrawControl(problem);
        return kQVNoErr;
      }
    }
    // OK with an empty reason ends the loop with 1 and Cancel ends it with 0; only 1 counts as
    // true below.
    TKEndModal(w, e.command == kCheckedDialogOK ? 1 : 0);
    return kQVNoErr;
  });
  return TKRunModal(w) == 1;
}
