#include "app/window/infill_dialog.h"

#include <charconv>
#include <cstdio>

#include "app/window/checked_dialog.h"
#include "app/window/window_context.h"
#include "platform/ui/toolkit.h"

namespace {

const char* const kLeaderLabels[3] = {"Colour bars:", "Multiburst:", "Sweep:"};

TKControl* Label(TKWindow* w, int32_t top, int32_t left, int32_t right, const char* text) {
  return TKNewStaticText(w, TKRect{top + 4, left, top + 22, right}, text);
}

// The field's text as a whole number, spaces around it allowed.
bool ReadWhole(TKControl* field, int64_t most, int64_t* value) {
  const std::string text = TKGetEditText(field);
  const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  const auto r = std::from_chars(text.data() + first, text.data() + last + 1, *value);
  return r.ec == std::errc() && r.ptr == text.data() + last + 1 && *value >= 0 && *value <= most;
}

}  // namespace

void SetInfillDialogOpenedHook(void (*hook)(InfillDialog*)) { WindowCtx().hooks.infillOpened = hook; }

InfillDialogChoice InfillDialogRead(const InfillDialog& d, std::string* problem) {
  problem->clear();
  InfillDialogChoice c;
  c.line = TKGetEditText(d.line);
  const size_t first = c.line.find_first_not_of(' '), last = c.line.find_last_not_of(' ');
  c.line = first == std::string::npos ? std::string() : c.line.substr(first, last - first + 1);
  if (c.line.empty()) *problem = "Name the serial line the deck is connected to, such as /dev/ttyS0.";
  for (int i = 0; i < 3 && problem->empty(); ++i)
    if (!ReadWhole(d.leader[i], kInfillLeaderMostFrames, &c.leaderFrames[i]))
      *problem = "The leader's lengths are whole numbers of frames from 0 to " +
                 std::to_string(kInfillLeaderMostFrames) + ".";
  return c;
}

bool RunInfillDialog(const char* clipName, const char* outputName, InfillDialogChoice* choice) {
  InfillDialog d;
  constexpr int32_t kRow = 34, kWidth = 460;
  const int32_t height = 16 + 7 * kRow + 44;
  d.window = TKCreateWindow(kTKWindowModal, TKMakeRect(0, 0, kWidth, height), "Lay Off to Tape");
  TKWindow* w = d.window;
  int32_t top = 16;
  Label(w, top, 20, 136, "Clip:");
  Label(w, top, 140, kWidth - 20, clipName);
  top += kRow;
  Label(w, top, 20, 136, "Video output:");
  Label(w, top, 140, kWidth - 20, outputName);
  top += kRow;
  Label(w, top, 20, 136, "Deck line:");
  d.line = TKNewEditText(w, TKRect{top, 140, top + 24, kWidth - 20}, choice->line.c_str());
  top += kRow;
  for (int i = 0; i < 3; ++i) {
    Label(w, top, 20, 136, kLeaderLabels[i]);
    d.leader[i] = TKNewEditText(w, TKRect{top, 140, top + 24, 210}, std::to_string(choice->leaderFrames[i]).c_str());
    Label(w, top, 218, kWidth - 20, "frames");
    top += kRow;
  }
  const CheckedDialogControls buttons = AddCheckedDialogControls(w, kWidth, height, top, "Lay Off");
  d.problem = buttons.problem;
  d.ok = buttons.ok;
  d.cancel = buttons.cancel;
  InfillDialogChoice read = *choice;
  TKShowWindow(w);
  if (void (*opened)(InfillDialog*) = WindowCtx().hooks.infillOpened) opened(&d);
  const bool ok = RunCheckedDialog(w, d.problem, [&] {
    std::string problem;
    read = InfillDialogRead(d, &problem);
    return problem;
  });
  if (ok) *choice = read;
  TKDisposeWindow(w);
  return ok;
}
