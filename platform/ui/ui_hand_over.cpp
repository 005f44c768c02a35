// The asking side of the hand-over: the request sent to the program the
// target procedure names, the answer waited for and read.
#include <chrono>
#include <string>

#include "platform/alerts.h"
#include "platform/log.h"
#include "platform/message_route.h"
#include "platform/ui/ui_hand_over.h"

namespace {

TKHandOverTargetProc gTarget = nullptr;
constexpr const char* kAlertTitle = "Velmora 3 PI";

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const char* reasonOf(QVStatus status) {
  switch (status) {
    case kPLErrNoProcess: return "the grading application ended, or did not open its message route, before it answered";
    case kQVErrTimeout: return "the grading application did not answer in time";
    case kPLErrConnection: return "the grading application broke off the exchange";
    case kPLErrPermission: return "the program found is not the grading application of this user";
    case kQVErrEventNotHandled: return "the grading application found does not show windows for other programs";
    case kQVErrParam: return "the request does not fit the exchange (a path too long), or the answer could not be read";
    case kQVErrMemory: return "there was not enough memory";
    default: return "it failed";
  }
}

// Says what could not be shown and why; a cancel is no failure.
QVStatus tell(const char* what, QVStatus status) {
  if (status == kQVNoErr || status == kQVErrCancelled) return status;
  const std::string message = std::string("Unable to show the ") + what + " in the grading application";
  const std::string detail = std::string(reasonOf(status)) + " (error " + std::to_string(status) + ")";
  PLLogWrite("hand-over", (message + ": " + detail).c_str());
  PLAlertRequest alert{kPLAlertAlternatives, 1, kAlertTitle, message.c_str(), detail.c_str(), "OK", nullptr};
  PLShowAlert(alert);
  return status;
}

// Sends the request and waits for the answer. A program just started may
// not have its route open yet: the request is sent again while it runs,
// for kTKHandOverStartSeconds. `told` is set when the target procedure has
// told the person already.
QVStatus ask(uint32_t id, const std::vector<uint8_t>& request, PLReply* reply, bool* told) {
  *told = false;
  PLProcessSerial target = 0;
  if (!gTarget) return kPLErrNoProcess;
  if (QVStatus status = gTarget(&target); status != kQVNoErr) {
    *told = true;
    return status;
  }
  PLDescriptor direct;
  direct.type = kPLTypeBytes;
  direct.data = request.data();
  direct.size = request.size();
  const double startBy = now() + kTKHandOverStartSeconds;
  for (;;) {
    const QVStatus status =
        PLRouteSend(target, kTKHandOverClass, id, direct, reply, kTKHandOverAnswerSeconds);
    if (status != kPLErrNoProcess || !PLProcessIsAlive(target) || now() > startBy) return status;
    PLRouteServe(0.05);  // only sleeps while this process has no route
  }
}

}  // namespace

void TKSetHandOverTarget(TKHandOverTargetProc proc) { gTarget = proc; }

QVStatus TKHandOverShowAbout(const std::string& picture) {
  std::vector<uint8_t> request;
  if (!TKHandOverWriteAbout(picture, &request)) return tell("about box", kQVErrParam);
  PLReply reply;
  bool told = false;
  const QVStatus status = ask(kTKHandOverAbout, request, &reply, &told);
  return told ? status : tell("about box", status);
}

QVStatus TKHandOverRunFilePanel(const TKPanelRequest& request, TKPanelResult* result) {
  if (!result) return kQVErrParam;
  std::vector<uint8_t> bytes;
  if (!TKHandOverWritePanel(request, &bytes)) return tell("file panel", kQVErrParam);
  PLReply reply;
  bool told = false;
  QVStatus status = ask(kTKHandOverFilePanel, bytes, &reply, &told);
  if (told) return status;
  TKPanelResult read;
  if (status == kQVNoErr && !TKHandOverReadResult(reply.data.data(), reply.data.size(), &read)) status = kQVErrParam;
  // More than one file where one was asked for is no choice the caller can take.
  if (status == kQVNoErr && !request.multiple && read.paths.size() != 1) status = kQVErrParam;
  if (status == kQVNoErr) *result = std::move(read);
  return tell("file panel", status);
}

QVStatus TKHandOverPopupMenu(const std::vector<TKHandOverMenuItem>& items, uint32_t* chosen) {
  if (!chosen) return kQVErrParam;
  *chosen = 0;
  std::vector<uint8_t> bytes;
  if (!TKHandOverWriteMenu(items, &bytes)) return tell("context menu", kQVErrParam);
  PLReply reply;
  bool told = false;
  QVStatus status = ask(kTKHandOverMenu, bytes, &reply, &told);
  if (told) return status;
  uint32_t item = 0;
  if (status == kQVNoErr && !TKHandOverReadChoice(reply.data.data(), reply.data.size(), &item)) status = kQVErrParam;
  if (status == kQVNoErr && item >= 1 && item <= items.size() && items[item - 1].enabled && !items[item - 1].separator)
    *chosen = item;
  return tell("context menu", status);
}
