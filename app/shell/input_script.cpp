#include "app/shell/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/commands/media_services.h"
#include "app/commands/shell_commands.h"
#include "app/library/reference_images.h"
#include "app/shell/host_link.h"
#include "app/shell/shell_context.h"
#include "app/shell/startup.h"
#include "app/state/service_hooks.h"
#include "app/state/ui_state.h"
#include "app/state/undo_ring.h"
#include "app/views/image_pane.h"
#include "app/views/preview_outputs.h"
#include "app/views/rapid_preview.h"
#include "app/views/transport_bar.h"
#include "app/views/views_context.h"
#include "app/window/job_list_window.h"
#include "app/window/shell_window.h"
#include "core/pixel_transfer.h"
#include "media/media_events.h"
#include "media/output_job.h"
#include "platform/file_contents.h"
#include "platform/log.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_headless.h"
#include "settings/prefs.h"

namespace {

constexpr size_t kMaxScriptBytes = size_t(64) << 20;

using Step = InputScriptStep;

// The script's steps and where it stands.
ShellContext::Script& Script() { return ShellCtx().script; }

// FNV-1a over bytes.
uint64_t fingerprint(const uint8_t* bytes, size_t count) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

bool sameGeometry(const FBFrameStruct* f, const CCGeometry& g) {
  return int32_t(f->width) == g.width && int32_t(f->height) == g.height;
}

// "WIDTHxHEIGHT FINGERPRINT" of host pixels: the frame given, or the source
// frame turned back into the exchange's pixel format.
std::string UIFrameSummary(const std::vector<uint8_t>* pixels) {
  CCGeometry g;
  if (!gUIComm.block || CCReadGeometry(gUIComm, &g) || !gSourceFrame) return "none";
  // A frame loaded from a file has its own size, not the exchange's.
  if (!pixels && !sameGeometry(gSourceFrame, g)) return "none";
  std::vector<uint8_t> own;
  if (!pixels) {
    own.assign(g.frameBytes, 0);
    FBTransferFBFrameToPix(gSourceFrame, own.data(), uint32_t(g.rowBytes), g.pixelFormat, 1, nullptr);
    pixels = &own;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%dx%d %016llx", g.width, g.height,
                static_cast<unsigned long long>(fingerprint(pixels->data(), pixels->size())));
  return text;
}

// The same summary of the result frame, turned into the exchange's pixel
// format as OK would hand it back to a render.
std::string UIResultSummary() {
  CCGeometry g;
  if (!gUIComm.block || CCReadGeometry(gUIComm, &g) || !gResultFrame || !sameGeometry(gResultFrame, g))
    return "none";
  std::vector<uint8_t> pixels(g.frameBytes, 0);
  FBTransferFBFrameToPix(gResultFrame, pixels.data(), uint32_t(g.rowBytes), g.pixelFormat, 1, nullptr);
  return UIFrameSummary(&pixels);
}

std::string UIRequestFrameSummary(int32_t time) {
  if (!gUIComm.block) return "none";
  const uint32_t saved = CCGet32(gUIComm, CC_OFFSET(currentTime));
  CCSet32(gUIComm, CC_OFFSET(currentTime), uint32_t(time));
  std::vector<uint8_t> frame;
  const QVStatus status = UICommRequestFrame(&frame);
  CCSet32(gUIComm, CC_OFFSET(currentTime), saved);
  return status || frame.empty() ? std::string("none") : UIFrameSummary(&frame);
}

bool number(const std::string& text, double* value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

struct Verb {
  const char* name;
  size_t arguments;
};
const Verb kVerbs[] = {
    {"wait", 1},   {"wait-exchange", 0}, {"wait-idle", 0}, {"key", 1},  {"click", 2},  {"command", 1}, {"menu", 1},
    {"ok", 0},     {"cancel", 0},        {"undo", 0},      {"redo", 0}, {"quit", 0},
    {"set", 2},    {"print", 1},         {"slot", 2},      {"screenshot", 1}, {"frame-sum", 0}, {"request-frame", 1},
    {"result-pixel", 2}, {"result-color", 2}, {"tab", 1},  {"result-sum", 0}, {"memory", 0}, {"toggle-preview", 0},
    {"request-route", 0},
    {"load-source", 1}, {"load-reference", 1}, {"step", 1}, {"timecode", 0}, {"play", 0},
    {"secondary-monitor", 1}, {"rapid-preview", 1}, {"screenshot-window", 2}, {"wait-preview", 0},
    {"preview-frames", 0}, {"wait-preview-shown", 1}, {"answer-panel", 1}, {"wait-jobs", 0}, {"cancel-job", 0},
    {"cancel-panel", 0}, {"answer-menu", 1}, {"field", 1}, {"answer-alerts", 0}, {"wait-alert", 0},
};

const std::pair<const char*, uint32_t> kNamedCommands[] = {
    {"ok", kUICommandOK},       {"cancel", kUICommandCancel}, {"undo", kUICommandUndo},
    {"redo", kUICommandRedo},   {"quit", kUICommandQuitApp},
};

// Chooses the menu item with the command as a person would: after the enable
// pass, and only when it is enabled.
std::string chooseMenuItem(const std::string& code) {
  if (code.empty() || code.size() > 4) return "missing";
  char text[5] = {' ', ' ', ' ', ' ', '\0'};
  code.copy(text, code.size());
  const uint32_t command = QVFourCC(text);
  TKMenu* menu = nullptr;
  int32_t item = 0;
  if (!TKFindMenuCommand(command, &menu, &item)) return "missing";
  for (TKMenu* m : TKGetMenuBarMenus()) TKUpdateMenuItems(m);
  if (!TKIsMenuItemEnabled(menu, item)) return "disabled";
  // The item was found enabled; what the command does is the script's to check.
  QVIgnoreStatus(TKSendCommand(command));
  return "chosen";
}

void note(const std::string& text) { PLLogWrite("Velmora 3 UI script", text.c_str()); }

// The process's peak resident memory so far, in bytes (0 when unknown).
long long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    long long kib = 0;
    if (line.rfind("VmHWM:", 0) != 0) continue;
    size_t at = line.find_first_of("0123456789");
    if (at == std::string::npos) return 0;
    const char* first = line.c_str() + at;
    if (std::from_chars(first, line.c_str() + line.size(), kib).ec != std::errc()) return 0;
    return kib * 1024;
  }
  return 0;
}

// Without a display nothing can happen once the script has run out: the
// application ends rather than wait for ever, and an exchange still open is
// left unfinished (its host is told by the application's end).
void scriptEnded() {
  if (Script().endHandled || !Script().endsProgram || TKGetBackendKind() != kTKBackendHeadless) return;
  // A quit step has ended the program already, unless the question about
  // an edited correction kept it (its default, Keep Grading, is taken once
  // the script has run out): then the exchange is let go unfinished below.
  if (Script().quitTaken) return;
  Script().endHandled = true;
  if (gUIComm.block) {
    note("the script has ended with the exchange open; the application ends without handing the correction back");
    gUIExchangeUnfinished = true;
    // The quit is asked for; the script ends either way.
    QVIgnoreStatus(AEHandlerQuitApplication());
  } else {
    UIQuitApplication();
  }
}

// Whether the playing movie has shown each of its frames and `count`
// frames in all; a machine too busy to get there within a minute gives up,
// saying so, and the script goes on.
bool previewShown(const std::string& count) {
  constexpr double kGiveUpSeconds = 60;
  double wanted = 0;
  number(count, &wanted);
  if (Script().resumeAt == 0) Script().resumeAt = TKNow() + kGiveUpSeconds;
  std::vector<bool> seen(size_t(std::max<int64_t>(RPFrameCount(), 0)), false);
  for (const RPShownFrame& f : RPShownFrames())
    if (f.frame >= 0 && size_t(f.frame) < seen.size()) seen[size_t(f.frame)] = true;
  const bool done = RPMovieExists() && !seen.empty() && RPShownFrames().size() >= size_t(wanted) &&
                    std::find(seen.begin(), seen.end(), false) == seen.end();
  if (!done && TKNow() < Script().resumeAt) return false;
  if (!done) note("wait-preview-shown gave up");
  Script().resumeAt = 0;
  return true;
}

// The control after the label "<label>:" in the front window (a dialog),
// in the order the window holds its controls; null when there is none.
TKControl* labelledControl(const std::string& label) {
  TKWindow* w = TKFrontWindow();
  TKControl* root = w ? TKGetRootControl(w) : nullptr;
  const int32_t count = root ? TKCountChildren(root) : 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    TKControl* c = TKGetChild(root, i);
    if (TKGetControlKind(c) == kTKControlStaticText && TKGetEditText(c) == label + ":") return TKGetChild(root, i + 1);
  }
  return nullptr;
}

// Fills a dialog's field as a person would: the text typed into a text
// field, the item of that text chosen in a popup, a check box set to 0 or
// 1; the window hears of the change as it would of the person's.
std::string fillField(const std::string& line) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return "unreadable";
  std::string value = line.substr(colon + 1);
  value.erase(0, value.find_first_not_of(' '));
  TKControl* c = labelledControl(line.substr(0, colon));
  if (!c) return "missing";
  switch (TKGetControlKind(c)) {
    case kTKControlEditText:
      TKSetEditText(c, value.c_str());
      break;
    case kTKControlPopupButton: {
      TKMenu* menu = TKGetControlMenu(c);
      int32_t item = 0;
      for (int32_t i = 1; menu && i <= TKCountMenuItems(menu) && !item; ++i)
        if (TKGetMenuItemText(menu, i) == value) item = i;
      if (!item) return "has no item " + value;
      TKSetControlValue(c, item);
      break;
    }
    case kTKControlCheckBox:
      TKSetControlValue(c, value == "1" ? 1 : 0);
      break;
    default:
      return "is not a field";
  }
  TKEvent e;
  e.kind = kTKEventControlHit;
  e.window = TKGetControlWindow(c);
  e.control = c;
  QVIgnoreStatus(TKSendEvent(e));  // a window that does not listen keeps the value all the same
  return "set";
}

// Carries out one step; false when it must be tried again later.
bool run(const Step& s) {
  if (s.verb == "wait") {
    double seconds = 0;
    number(s.args[0], &seconds);
    if (Script().resumeAt == 0) {
      Script().resumeAt = TKNow() + seconds;
      return false;
    }
    if (TKNow() < Script().resumeAt) return false;
    Script().resumeAt = 0;
    return true;
  }
  if (s.verb == "wait-exchange") return gUIComm.block != nullptr && gUICommAttached;
  if (s.verb == "wait-idle") return gUIComm.block == nullptr;
  // An alert that comes up on its own (a background job's) waits for the
  // script to answer it: this step waits for it to come.
  if (s.verb == "wait-alert") return ShellCtx().alertsShowing > 0;
  if (s.verb == "wait-jobs") {
    // Done once every job's completion has run, not only its task.
    if (QVMediaOutstandingJobs() > 0 || QVMediaPendingEvents() > 0) return false;
    note("jobs done");
    return true;
  }
  if (s.verb == "cancel-job") {
    // As a person would: the last row of the "Output Jobs" window selected,
    // then its Cancel Job button.
    TKControl* list = JobListControl();
    const int32_t rows = list ? TKListRowCount(list) : 0;
    if (rows <= 0) return false;
    TKListSelectRow(list, rows - 1);
    std::string cells;
    for (int32_t c = 0; c < 4; ++c) cells += (c ? " | " : "") + TKListGetCell(list, rows - 1, c);
    note("cancel-job " + cells + (JobListCancelSelected() ? " cancelled" : " not cancelled"));
    return true;
  }
  if (s.verb == "wait-preview") return !ViewsCtx().transport.rapidPreviewRendering;
  if (s.verb == "wait-preview-shown") return previewShown(s.args[0]);
  for (const auto& [name, command] : kNamedCommands) {
    if (s.verb == name) {
      // What the command does is the script's to check.
      QVIgnoreStatus(TKSendCommand(command));
      // The exchange is let go when the quit goes ahead; still open, the
      // person's answer (a later step's) kept the program.
      if (command == kUICommandQuitApp) Script().quitTaken = gUIComm.block == nullptr;
      return true;
    }
  }
  if (s.verb == "command" && s.args[0].size() == 4) {
    const char code[5] = {s.args[0][0], s.args[0][1], s.args[0][2], s.args[0][3], '\0'};
    // What the command does is the script's to check.
    QVIgnoreStatus(TKSendCommand(QVFourCC(code)));
  } else if (s.verb == "menu") {
    note("menu " + s.args[0] + " " + chooseMenuItem(s.args[0]));
  } else if (s.verb == "key") {
    // "ctrl+" before the key holds the Command (Ctrl) modifier with it.
    const bool command = s.args[0].size() > 5 && s.args[0].rfind("ctrl+", 0) == 0;
    const std::string k = command ? s.args[0].substr(5) : s.args[0];
    const uint32_t c = k == "return" ? kTKKeyReturn : k == "escape" ? kTKKeyEscape : uint32_t(uint8_t(k[0]));
    TKInjectKey(c, command ? uint32_t(kTKModCommand) : 0u);
  } else if (s.verb == "click") {
    double x = 0, y = 0;
    number(s.args[0], &x);
    number(s.args[1], &y);
    if (UIMainWindow()) TKPostClick(UIMainWindow(), TKPoint{int32_t(x), int32_t(y)});
  } else if (s.verb == "set") {
    if (!UIEditSettingsField(s.args[0].c_str(), s.args[1].c_str()))
      note("line " + std::to_string(s.line) + ": cannot set " + s.args[0]);
  } else if (s.verb == "print") {
    char value[64];
    UIFormatSettingsField(s.args[0].c_str(), value, sizeof value);
    note(s.args[0] + "=" + value);
  } else if (s.verb == "slot") {
    double n = 0;
    number(s.args[1], &n);
    const bool done = SavedSettingsSlot(int32_t(n), s.args[0] == "store");
    note(std::string("slot ") + s.args[0] + " " + s.args[1] + (done ? " done" : " refused"));
  } else if (s.verb == "frame-sum") {
    note("frame " + (Script().arrivedSummary.empty() ? UIFrameSummary(nullptr) : Script().arrivedSummary));
  } else if (s.verb == "memory") {
    note("memory peak " + std::to_string(PeakResidentBytes()));
  } else if (s.verb == "result-sum") {
    note("result " + UIResultSummary());
  } else if (s.verb == "request-frame") {
    double time = 0;
    number(s.args[0], &time);
    note("request " + s.args[0] + " " + UIRequestFrameSummary(int32_t(time)));
  } else if (s.verb == "request-route") {
    note(std::string("request-route ") +
         (!gUIComm.block ? "none" : CCGet32(gUIComm, CC_OFFSET(requestsByMessage)) ? "message" : "block"));
  } else if (s.verb == "toggle-preview") {
    note("toggle-preview " + std::to_string(UICommToggleVideoPreview()));
  } else if (s.verb == "result-pixel") {
    double x = 0, y = 0;
    number(s.args[0], &x);
    number(s.args[1], &y);
    char text[48];
    std::snprintf(text, sizeof text, "result %d %d %08x", int(x), int(y),
                  gResultGWorld ? TKImageGetPixel(gResultGWorld, int32_t(x), int32_t(y)) : 0u);
    note(text);
  } else if (s.verb == "result-color") {
    double x = 0, y = 0;
    number(s.args[0], &x);
    number(s.args[1], &y);
    float rgb[4] = {0, 0, 0, 0};
    const int32_t px = int32_t(x), py = int32_t(y);
    const bool inside = gResultFrame && px >= 0 && py >= 0 && px < int32_t(gResultFrame->width) &&
                        py < int32_t(gResultFrame->height);
    if (inside) FBGetRGBPixel(gResultFrame, px, py, rgb);
    const size_t at = inside ? size_t(py) * gResultFrame->width + size_t(px) : 0;
    const float alpha = inside && at < gSourceAlpha.size() ? gSourceAlpha[at] : 1.0f;
    char text[128];
    std::snprintf(text, sizeof text, "result-color %d %d %.6f %.6f %.6f %.6f", px, py, double(rgb[0]), double(rgb[1]),
                  double(rgb[2]), double(alpha));
    note(text);
  } else if (s.verb == "field") {
    note("field " + s.args[0] + " " + fillField(s.args[0]));
  } else if (s.verb == "answer-alerts") {
    Script().alertsTakeDefault = true;
  } else if (s.verb == "answer-panel") {
    TKDialogAnswer answer;
    answer.path = s.args[0];
    TKQueueDialogAnswer(answer);
  } else if (s.verb == "cancel-panel") {
    TKDialogAnswer answer;
    answer.status = kQVErrCancelled;
    TKQueueDialogAnswer(answer);
  } else if (s.verb == "answer-menu") {
    double item = 0;
    number(s.args[0], &item);
    TKQueueMenuChoice(int32_t(item));
  } else if (s.verb == "load-source" || s.verb == "load-reference") {
    const QVStatus status = s.verb == "load-source" ? MediaLoadSourceFile(s.args[0].c_str())
                                                    : MediaLoadReferenceFile(s.args[0].c_str());
    note(s.verb + " " + s.args[0] +
         (status == kQVNoErr ? " done" : " failed " + std::to_string(status) + " (" + LastImageLoadFailure() + ")"));
  } else if (s.verb == "step" || s.verb == "timecode" || s.verb == "play") {
    TKControl* bar = ImagePaneGetLinkedControl(gCurrentImagePane);
    if (s.verb == "step") {
      double n = 0;
      number(s.args[0], &n);
      note("step " + s.args[0] + " " + std::to_string(TransportStep(bar, int32_t(n))));
    } else if (s.verb == "play") {
      TransportTogglePlay(bar);
    }
    note(std::string("timecode ") + TransportGetTimecodeText(bar));
  } else if (s.verb == "secondary-monitor") {
    double n = 0;
    number(s.args[0], &n);
    gPrefsSettings.secondaryPreviewMonitor = int32_t(n);
    UIHooks().openSecondaryPreview(int32_t(n));
    UIHooks().updateSecondaryPreview(true);
    note(std::string("secondary-monitor ") + (SecondaryPreviewWindow() ? "open" : "none"));
  } else if (s.verb == "rapid-preview") {
    // As the current pane's 'Rpvw' button would, with the option key for "full".
    TKControl* bar = ImagePaneGetLinkedControl(gCurrentImagePane);
    RapidPreviewButton(bar, s.args[0] != "off", s.args[0] == "full");
    note("rapid-preview " + s.args[0] + (RapidPreviewBar() ? " on" : " off"));
  } else if (s.verb == "preview-frames") {
    note("preview movie " + std::to_string(RPFrameCount()) + " " + RPMoviePath());
    // Each frame, the clock that chose it and the clock when it went up,
    // in microseconds from when the movie began to play.
    const std::vector<RPShownFrame>& shown = RPShownFrames();
    for (const RPShownFrame& f : shown) {
      char text[96];
      std::snprintf(text, sizeof text, "preview shown %lld %lld %lld", static_cast<long long>(f.frame),
                    static_cast<long long>(std::llround((f.decided - RPShownFramesStart()) * 1e6)),
                    static_cast<long long>(std::llround((f.time - RPShownFramesStart()) * 1e6)));
      note(text);
    }
  } else if (s.verb == "screenshot-window") {
    // The secondary monitor's window, the full-screen preview's or the
    // front window (a dialog that is open).
    TKWindow* w = s.args[0] == "secondary"     ? SecondaryPreviewWindow()
                  : s.args[0] == "full-screen" ? RapidPreviewFullScreenWindow()
                  : s.args[0] == "front"       ? TKFrontWindow()
                                               : nullptr;
    TKRunOnce(0);
    TKImage* shot = w ? TKCaptureWindow(w) : nullptr;
    if (!shot || TKImageWritePNG(shot, s.args[1].c_str()) != kQVNoErr) note("cannot write " + s.args[1]);
    if (shot) TKImageDispose(shot);
  } else if (s.verb == "tab") {
    if (!UIHooks().selectTabNamed(s.args[0].c_str())) note("line " + std::to_string(s.line) + ": no tab " + s.args[0]);
  } else if (s.verb == "screenshot") {
    // The window as it is on the screen (headless, a fresh rendering of it).
    TKWindow* w = UIMainWindow();
    TKRunOnce(0);
    TKImage* shot = w ? TKCaptureWindow(w) : nullptr;
    if (!shot || TKImageWritePNG(shot, s.args[0].c_str()) != kQVNoErr) note("cannot write " + s.args[0]);
    if (shot) TKImageDispose(shot);
  }
  return true;
}

}  // namespace

QVStatus UILoadInputScript(const std::string& path, std::string* error) {
  // Read whole and without waiting: a named pipe or a device is refused.
  std::string text;
  if (const QVStatus status = PLReadFileContents(path.c_str(), kMaxScriptBytes, &text); status != kQVNoErr) {
    *error = path + ": cannot be read (" + PLReadFailureReason(status) + ")";
    return status;
  }
  std::istringstream in(text);
  Script().steps.clear();
  Script().next = 0;
  Script().arrivedSummary.clear();
  UISetFrameArrivalObserver([] { Script().arrivedSummary = UIFrameSummary(nullptr); });
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::istringstream words(line);
    Step s;
    s.line = n;
    if (!(words >> s.verb) || s.verb[0] == '#') continue;
    for (std::string w; words >> w;) s.args.push_back(w);
    // A tab's name and a field's label and value may hold spaces: the
    // rest of the line is one argument.
    if ((s.verb == "tab" || s.verb == "field") && s.args.size() > 1) {
      for (size_t i = 1; i < s.args.size(); ++i) s.args[0] += " " + s.args[i];
      s.args.resize(1);
    }
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs)
      if (s.verb == v.name) verb = &v;
    double ignored = 0;
    const bool numeric = ((s.verb != "wait" && s.verb != "wait-preview-shown" && s.verb != "answer-menu") ||
                          number(s.args.empty() ? "" : s.args[0], &ignored)) &&
                         ((s.verb != "click" && s.verb != "result-pixel") ||
                          (s.args.size() == 2 && number(s.args[0], &ignored) && number(s.args[1], &ignored)));
    // The line itself is not quoted: the file may be anything but a script.
    const std::string where = path + ":" + std::to_string(n) + ": ";
    if (!verb) {
      *error = where + "not a script step";
      return kQVErrParam;
    }
    if (s.args.size() != verb->arguments || !numeric ||
        (s.verb == "slot" && s.args[0] != "store" && s.args[0] != "recall")) {
      *error = where + "\"" + verb->name + "\" " +
               (s.args.size() != verb->arguments
                    ? "takes " + std::to_string(verb->arguments) + (verb->arguments == 1 ? " argument" : " arguments")
                    : std::string("cannot take these arguments"));
      return kQVErrParam;
    }
    Script().steps.push_back(s);
  }
  return kQVNoErr;
}

bool UIInputScriptPending() { return Script().started && Script().next < Script().steps.size(); }

void UIStartInputScript(bool endsProgram) {
  Script().started = true;
  Script().endsProgram = endsProgram;
  TKSetScriptedInputPending(UIInputScriptPending);
  TKInstallTimer(0.05, 0.01, [](TKTimer* timer) {
    // A step may open an alert or a dialog whose loop runs this timer again:
    // the steps after it then carry on there (they may answer it).
    while (Script().next < Script().steps.size()) {
      // Keys and clicks a step gave are handled before the next step runs.
      if (TKPendingInputCount() > 0) return;
      const size_t step = Script().next++;
      if (!run(Script().steps[step])) {
        Script().next = step;
        return;
      }
    }
    // The last step's keys and clicks are handled before the script ends
    // (they may answer an alert that is up).
    if (TKPendingInputCount() > 0) return;
    TKRemoveTimer(timer);
    scriptEnded();
  });
}
