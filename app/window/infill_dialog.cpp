/*
 * Builds and runs the "Lay Off to Tape" dialog on the checked-dialog helpers. RunInfillDialog lays
 * out one row per item, fills the fields from *choice, calls the opened hook, and runs the dialog
 * with a check that calls InfillDialogRead. InfillDialogRead trims the line and parses the three
 * leader lengths. *choice is written only when OK is accepted.
 */
#include "app/window/infill_dialog.h"

#include <string>

#include "app/window/checked_dialog.h"
#include "app/window/window_context.h"
#include "platform/ui/toolkit.h"

namespace {

const char* const kLeaderLabels[3] = {"Colour bars:", "Multiburst:", "Sweep:"};

}  // namespace

// Stored in the window context; passing null clears it.
void SetInfillDialogOpenedHook(void (*hook)(InfillDialog*)) { WindowCtx().hooks.infillOpened = hook; }

InfillDialogChoice InfillDialogRead(const InfillDialog& d, std::string* problem) {
  problem->clear();
  InfillDialogChoice c;
  c.line = CheckedDialogTrim(TKGetEditText(d.line));
  // Only the first problem is reported: the line first, then the leader fields in order. The loop
  // stops at the first reason found.
  if (c.line.empty()) *problem = "Name the serial line the deck is connected to, such as /dev/ttyS0.";
  // A field that fails to parse keeps that slot's default from InfillDialogChoice.
  for (int i = 0; i < 3 && problem->empty(); ++i)
    if (!CheckedDialogParseWhole(TKGetEditText(d.leader[i]), 0, kInfillLeaderMostFrames, &c.leaderFrames[i]))
      *problem = "The leader's lengths are whole numbers of frames from 0 to " +
                 std::to_string(kInfillLeaderMostFrames) + ".";
  return c;
}

bool RunInfillDialog(const char* clipName, const char* outputName, InfillDialogChoice* choice) {
  InfillDialog d;
  constexpr int32_t kRow = 34, kWidth = 460;
  // 16 px top margin, seven 34 px rows (clip, output, line, three leaders, problem line) and 44 px
  // for the buttons, giving 298.
  const int32_t height = 16 + 7 * kRow + 44;
  d.window = TKCreateWindow(kTKWindowModal, TKMakeRect(0, 0, kWidth, height), "Lay Off to Tape");
  TKWindow* w = d.window;
  int32_t top = 16;
  AddCheckedDialogLabel(w, top, 20, 136, "Clip:");
  AddCheckedDialogLabel(w, top, 140, kWidth - 20, clipName);
  top += kRow;
  AddCheckedDialogLabel(w, top, 20, 136, "Video output:");
  AddCheckedDialogLabel(w, top, 140, kWidth - 20, outputName);
  top += kRow;
  AddCheckedDialogLabel(w, top, 20, 136, "Deck line:");
  d.line = TKNewEditText(w, TKRect{top, 140, top + 24, kWidth - 20}, choice->line.c_str());
  top += kRow;
  for (int i = 0; i < 3; ++i) {
    AddCheckedDialogLabel(w, top, 20, 136, kLeaderLabels[i]);
    d.leader[i] = TKNewEditText(w, TKRect{top, 140, top + 24, 210}, std::to_string(choice->leaderFrames[i]).c_str());
    AddCheckedDialogLabel(w, top, 218, kWidth - 20, "frames");
    top += kRow;
  }
  // After the loop top is 16 + 6 × 34 = 220, so the problem line sits in the seventh row.
  const CheckedDialogControls buttons = AddCheckedDialogControls(w, kWidth, height, top, "Lay Off");
  d.problem = buttons.problem;
  d.ok = buttons.ok;
  d.cancel = buttons.cancel;
  // Each OK overwrites read, so once the loop ends with OK it holds the last accepted reading.
  InfillDialogChoice read = *choice;
  TKShowWindow(w);
  // The hook sees the shown, filled dialog just before the modal loop starts.
  if (void (*opened)(InfillDialog*) = WindowCtx().hooks.infillOpened) opened(&d);
  const bool ok = RunCheckedDialog(w, d.problem, [&] {
    std::string problem;
    read = InfillDialogRead(d, &problem);
    return problem;
  });
  // On Cancel, *choice is left as the caller gave it.
  if (ok) *choice = read;
  TKDisposeWindow(w);
  return ok;
}
