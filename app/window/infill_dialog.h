// The dialog that starts laying a clip off to tape: it names the clip and
// the video output the frames go to, and asks for the tape deck's serial
// line and the lengths of the leader's three test-pattern segments.
#pragma once

#include <cstdint>
#include <string>

struct TKControl;
struct TKWindow;

struct InfillDialogChoice {
  std::string line = "/dev/ttyS0";  // the deck's serial line
  // Frames of colour bars, multiburst and sweep before the clip (0 leaves
  // a segment out).
  int64_t leaderFrames[3] = {48, 24, 24};
};

struct InfillDialog {
  TKWindow* window = nullptr;
  TKControl* line = nullptr;
  TKControl* leader[3] = {};
  TKControl* problem = nullptr;  // says why the job does not start
  TKControl* ok = nullptr;
  TKControl* cancel = nullptr;
};

// The most frames a leader segment may have: ten minutes at 60 a second.
constexpr int64_t kInfillLeaderMostFrames = 36000;

// Runs the modal dialog "Lay Off to Tape" for the clip and output named,
// starting from *choice. True with the choice on "Lay Off", false on
// Cancel. A field that cannot be taken (no line, a length that is not a
// whole number from 0 to kInfillLeaderMostFrames) keeps the dialog open and
// says why in it.
bool RunInfillDialog(const char* clipName, const char* outputName, InfillDialogChoice* choice);

// The choice the dialog's fields give; empty *problem when they can be taken.
InfillDialogChoice InfillDialogRead(const InfillDialog& dialog, std::string* problem);

// Called with the dialog just before its modal loop starts (tests choose
// there); null removes it.
void SetInfillDialogOpenedHook(void (*hook)(InfillDialog* dialog));
