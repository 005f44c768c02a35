// The hand-over service: the windows of a program without a window system,
// shown here and answered back over the message route.
#include "app/shell/hand_over_service.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/shell/input_script.h"
#include "app/shell/shell_context.h"
#include "platform/log.h"
#include "platform/processes.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_hand_over.h"
#include "platform/ui/ui_headless.h"
#include "support/ui/context_menu.h"
#include "support/ui/small_windows.h"

namespace {

constexpr const char* kLogTag = "Velmora 3 UI";
// The variable's text must be a whole decimal process serial; hostFromEnvironment gives 0 for
// anything else.
constexpr const char* kHostVariable = "VELMORA_HAND_OVER_HOST";
// How often the route is served and the host looked at.
constexpr double kServeSeconds = 0.015;
// Host checks run at most every 0.25 s, so with serving every 0.015 s about one tick in seventeen
// looks at the host.
constexpr double kHostCheckSeconds = 0.25;
// The longest a script of answers may take to run before the route opens.
constexpr double kScriptSeconds = 10.0;

// Marks a window up while it lives (ShellContext::handOverShowing).
struct Showing {
  // While a Showing lives, the serve timer returns at once, so no further request is taken up
  // while a window is up.
  Showing() { ShellCtx().handOverShowing = true; }
  ~Showing() { ShellCtx().handOverShowing = false; }
};

void note(const std::string& text) { PLLogWrite(kLogTag, ("hand-over: " + text).c_str()); }

bool isRecord(const PLMessage& m) { return m.type == kPLTypeBytes; }

// The reply's bytes, released once written.
void releaseBytes(const uint8_t*, void* refcon) { delete static_cast<std::vector<uint8_t>*>(refcon); }
// The bytes move into a heap vector that the reply points into; releaseBytes deletes it once the
// route has written it. If that allocation fails, the bytes are dropped and kQVErrMemory is
// returned.
QVStatus replyWith(std::vector<uint8_t>&& bytes, PLDescriptor* reply) {
  auto* kept = new (std::nothrow) std::vector<uint8_t>(std::move(bytes));
  if (!kept) return kQVErrMemory;
  reply->type = kPLTypeBytes;
  reply->data = kept->data();
  reply->size = kept->size();
  reply->release = releaseBytes;
  reply->releaseRef = kept;
  return kQVNoErr;
}

// Any kind that is neither save nor folder is logged as "open".
const char* kindName(TKPanelKind kind) {
  return kind == kTKPanelSave ? "save" : kind == kTKPanelFolder ? "folder" : "open";
}

// Unset, empty, non-numeric or trailing text all give 0: "123x" stops parsing before its end and
// is refused. The caller treats 0 as no host.
PLProcessSerial hostFromEnvironment() {
  const char* text = std::getenv(kHostVariable);
  if (!text || !*text) return 0;
  PLProcessSerial serial = 0;
  const char* end = text + std::strlen(text);
  auto r = std::from_chars(text, end, serial);
  return r.ec == std::errc() && r.ptr == end ? serial : 0;
}

}  // namespace

QVStatus UIHandOverAbout(const PLMessage& message, PLDescriptor*, void*) {
  std::string picture;
  if (!isRecord(message) || !TKHandOverReadAbout(message.data.data(), message.data.size(), &picture))
    return kQVErrParam;
  if (!TKToolkitRunning()) return kQVErrCancelled;
  // The box takes the picture's size, within the main display.
  TKImagePtr image(TKImageReadPNG(picture.c_str()));
  if (!image) {
    note("about box: the picture " + picture + " cannot be read");
    return kQVErrFileNotFound;
  }
  const TKRect screen = TKGetDisplayBounds(TKGetMainDisplay());
  // The upper bound is at least 1 so that std::clamp's bounds stay ordered even when the display
  // reports no size. A 4000-pixel-wide picture on a 2560-wide display is shown 2560 wide; a width
  // of 0 becomes 1.
  const int32_t width = std::clamp(TKImageWidth(image.get()), 1, std::max(1, TKRectWidth(screen)));
  const int32_t height = std::clamp(TKImageHeight(image.get()), 1, std::max(1, TKRectHeight(screen)));
  note("about box " + picture + " " + std::to_string(width) + "x" + std::to_string(height));
  // The box is marked up until the function returns, on success or failure alike.
  Showing showing;
  if (!QVRunPictureBox(picture.c_str(), width, height)) return kQVErrMemory;
  note("about box closed");
  return kQVNoErr;
}

QVStatus UIHandOverFilePanel(const PLMessage& message, PLDescriptor* reply, void*) {
  TKPanelRequest request;
  if (!isRecord(message) || !TKHandOverReadPanel(message.data.data(), message.data.size(), &request))
    return kQVErrParam;
  if (!TKToolkitRunning()) return kQVErrCancelled;
  TKPanelResult result;
  QVStatus status;
  {
    // The inner scope ends the mark as soon as the panel closes, so serving resumes before the
    // answer is built.
    Showing showing;
    status = TKRunFilePanelWithResult(request, &result);
  }
  const std::string panel = std::string(kindName(request.kind)) + " panel \"" + request.title + "\"";
  // A panel that returns no paths counts as cancelled even when its status is success.
  if (status != kQVNoErr || result.paths.empty()) {
    note(panel + " cancelled");
    return kQVErrCancelled;
  }
  std::vector<uint8_t> bytes;
  if (!TKHandOverWriteResult(result, &bytes)) {
    note(panel + ": the choice does not fit the answer (a path too long, or too many files)");
    return kQVErrParam;
  }
  // Only the first chosen path is logged; the reply carries the whole result.
  note(panel + " chose " + result.paths.front());
  return replyWith(std::move(bytes), reply);
}

QVStatus UIHandOverMenu(const PLMessage& message, PLDescriptor* reply, void*) {
  std::vector<TKHandOverMenuItem> items;
  if (!isRecord(message) || !TKHandOverReadMenu(message.data.data(), message.data.size(), &items))
    return kQVErrParam;
  uint32_t chosen = 0;
  // Without a toolkit nothing is shown and chosen stays 0, so the reply says nothing was chosen
  // rather than refusing the request as cancelled.
  if (TKToolkitRunning()) {
    // The items as the context menus take them: tag n for the n-th item.
    std::vector<CTMMenuItem> menu;
    // Tags start at 1 so that 0 can mean nothing chosen. With three items, picking the second
    // gives tag 2 and the log reads items[1]. Separators are shown as "-" and are never enabled.
    for (size_t i = 0; i < items.size(); ++i)
      menu.push_back({items[i].separator ? "-" : items[i].title.c_str(), int32_t(i + 1),
                      uint8_t(items[i].enabled && !items[i].separator), items[i].checked ? 1 : 0});
    // An entry with a null title ends the list.
    menu.push_back({nullptr, 0, 0, 0});
    // Only the chosen message is recorded, and a negative tag becomes 0.
    auto record = [](int32_t, int32_t kind, int32_t tag, TKMenu*, void* chosenItem) {
      if (kind == kCTMMessageChosen) *static_cast<uint32_t*>(chosenItem) = uint32_t(std::max(0, tag));
    };
    Showing showing;
    QVIgnoreStatus(CTMDoContextualMenu(menu.data(), record, &chosen));  // the items are never null here
  }
  note("context menu of " + std::to_string(items.size()) + " items: " +
       (chosen ? "chose \"" + items[chosen - 1].title + "\"" : std::string("nothing chosen")));
  std::vector<uint8_t> bytes;
  TKHandOverWriteChoice(chosen, &bytes);
  return replyWith(std::move(bytes), reply);
}

void UIInstallHandOverHandlers() {
  // Each install opens the route when it is not open; one that fails is
  // seen by the caller as a route that is not open.
  QVIgnoreStatus(PLRouteInstallHandler(kTKHandOverClass, kTKHandOverAbout, UIHandOverAbout, nullptr));
  QVIgnoreStatus(PLRouteInstallHandler(kTKHandOverClass, kTKHandOverFilePanel, UIHandOverFilePanel, nullptr));
  QVIgnoreStatus(PLRouteInstallHandler(kTKHandOverClass, kTKHandOverMenu, UIHandOverMenu, nullptr));
}

// The order matters: the host is checked first, then the script's answers are queued, then the
// handlers are installed, the route's opening is checked, and only then does serving start.
int UIRunHandOverService(const UIOptions& options) {
  const PLProcessSerial host = hostFromEnvironment();
  if (!host || !PLProcessIsAlive(host)) {
    std::fprintf(stderr, "velmora-ui: --hand-over serves the effect that starts it; %s names no running process\n",
                 kHostVariable);
    TKShutdownToolkit();
    return 2;
  }
  UIInstallQuitSignals();
  // A script's answers are queued before any request can come in.
  if (!options.script.empty()) {
    UIStartInputScript(false);
    // The service waits for the script until nothing is pending or kScriptSeconds pass, whichever
    // comes first.
    TKRunUntil([] { return !UIInputScriptPending(); }, kScriptSeconds);
  }
  UIInstallHandOverHandlers();
  if (!PLRouteIsOpen()) {
    std::fprintf(stderr, "velmora-ui: --hand-over: the message route cannot be opened (see the log)\n");
    TKShutdownToolkit();
    return 1;
  }
  // Starting at 0 makes the first served tick check the host at once. The lambda holds this
  // variable by reference, so the timer is removed before the function returns.
  double nextHostCheck = 0;
  TKTimer* timer = TKInstallTimer(0, kServeSeconds, [host, &nextHostCheck](TKTimer*) {
    // While a window is shown, both serving and the host check are skipped.
    if (ShellCtx().handOverShowing) return;
    PLRouteServe(0);
    if (TKNow() < nextHostCheck) return;
    nextHostCheck = TKNow() + kHostCheckSeconds;
    if (!PLProcessIsAlive(host)) TKQuitLoop();
  });
  TKRunLoop();
  // Teardown runs in reverse: the timer goes first so nothing serves a closed route, then the
  // route is closed, then the toolkit is shut down.
  TKRemoveTimer(timer);
  PLRouteClose();
  TKShutdownToolkit();
  return 0;
}
