// Scripted answers for the toolkit's dialogs, and what the dialogs share.
#include <cmath>

#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_internal.h"

// Answers are queued in order, and each scripted dialog takes the oldest one.
void TKQueueDialogAnswer(const TKDialogAnswer& answer) { TKState().dialogAnswers.push_back(answer); }

// Clears queued answers, recorded requests and queued menu choices together, so a new script
// starts with nothing left from the last.
void TKClearDialogScript() {
  TKToolkitState& st = TKState();
  st.dialogAnswers.clear();
  st.dialogRequests.clear();
  st.menuChoices.clear();
}

std::vector<TKDialogRequest> TKScriptedDialogRequests() { return TKState().dialogRequests; }

// Hands the oldest answer to a dialog and records its request. With no answer queued it returns
// false, leaves *answer untouched and records nothing.
bool TKTakeScriptedAnswer(const TKDialogRequest& request, TKDialogAnswer* answer) {
  TKToolkitState& st = TKState();
  if (st.dialogAnswers.empty()) return false;
  *answer = st.dialogAnswers.front();
  st.dialogAnswers.pop_front();
  st.dialogRequests.push_back(request);
  return true;
}

namespace {
// Optional callback reporting whether scripted input is still to come; null means there is none.
bool (*gScriptedInputPending)() = nullptr;
}  // namespace

void TKSetScriptedInputPending(bool (*pending)()) { gScriptedInputPending = pending; }

// True with no backend at all. Also true with a headless backend that has no next input time, an
// empty input queue and no pending scripted input.
bool TKNoInputCanArrive() {
  TKBackend* backend = TKBackendPtr();
  return !backend || (backend->Kind() == kTKBackendHeadless && std::isinf(backend->NextInputTime()) &&
                      TKState().input.empty() && !(gScriptedInputPending && gScriptedInputPending()));
}

// Lays buttons out right to left from 16 pixels inside the content's bottom-right corner. Each is
// 26 tall and 10 apart, with its title width plus 28 and at least 84 wide, so the first listed is
// rightmost. The result keeps the listed order.
std::vector<TKControl*> TKAddDialogButtons(TKWindow* w, const std::vector<std::pair<std::string, uint32_t>>& buttons) {
  std::vector<TKControl*> made;
  TKRect content = TKGetWindowContentRect(w);
  int32_t right = content.right - 16;
  int32_t top = content.bottom - 16 - 26;
  for (const auto& [title, command] : buttons) {
    int32_t width = std::max(84, int32_t(TKMeasureText(TKSystemFont(), title.c_str()).width) + 28);
    made.push_back(TKNewPushButton(w, TKMakeRect(right - width, top, width, 26), title.c_str(), command));
    right -= width + 10;
  }
  return made;
}
