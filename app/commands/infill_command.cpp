// The lay-off's task owns its own reference to the clip's file, the open
// serial line and the video output while it runs; the main thread holds
// the application's preview output off that device meanwhile (whatever
// asks it to start) and learns of the end through a posted call.
#include "app/commands/infill_command.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "app/commands/commands_context.h"
#include "app/library/reference_images.h"
#include "app/state/service_hooks.h"
#include "app/views/preview_outputs.h"
#include "app/window/infill_dialog.h"
#include "media/deck_line.h"
#include "media/infill_job.h"
#include "media/media_errors.h"
#include "media/media_file.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_loop.h"
#include "platform/video_output.h"
#include "settings/prefs.h"
#include "support/alerts.h"

namespace {

constexpr const char* kTitle = "Velmora 3 UI";

std::string BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The device's picture: the size chosen with it in the preferences, else
// its first display mode's. False when it has none.
bool DevicePicture(const PLVideoDeviceKind* kind, uint32_t* width, uint32_t* height) {
  if (gPrefsSettings.externalPreviewWidth > 0 && gPrefsSettings.externalPreviewHeight > 0) {
    *width = uint32_t(gPrefsSettings.externalPreviewWidth);
    *height = uint32_t(gPrefsSettings.externalPreviewHeight);
    return true;
  }
  PLVideoDevice* device = nullptr;
  if (kind->open(&device) != kQVNoErr || !device) return false;
  PLVideoDisplayMode mode{};
  const bool found =
      kind->displayModes && kind->displayModes(device, &mode, 1) > 0 && mode.width > 0 && mode.height > 0;
  kind->close(device);
  if (found) *width = uint32_t(mode.width), *height = uint32_t(mode.height);
  return found;
}

// The end, on the main thread: the task is joined, the preview output
// comes back, and a failure is shown with the clip's name.
void JobEnded() {
  CommandsContext::Infill& infill = CommandsCtx().infill;
  if (!infill.running) return;  // shown already, at quitting
  if (infill.task.joinable()) infill.task.join();
  DeckCloseLine(&infill.deck);
  const QVMediaErr result = infill.result;
  logprintf(kTitle, "infill job %s ended %d", infill.clipName.c_str(), int(result));  // under the debug switch only
  HoldVideoOutput(0);
  if (infill.previewWasOpen) UIHooks().startVideoOutput(infill.device.kind);
  infill.running = false;
  if (result == QVMediaErr_NoErr) return;
  char text[256] = {};
  QVMediaGetErrorText(result, nullptr, text, sizeof text);
  char message[2600];
  // The job's own words name the path and the reason where it gave them.
  const char* why = infill.reason.empty() ? text : infill.reason.c_str();
  std::snprintf(message, sizeof message, "Laying \"%s\" off to tape through the deck on %s failed: %s (error %d).",
                infill.clipName.c_str(), infill.lastChoice.line.c_str(), why, int(result));
  QVErrorAlert(kTitle, message, 1);
}

// The task. It writes its result through `result` (the lay-off record's
// field, read on the main thread only after the join) and touches no
// other shared state.
void RunJob(std::string path, uint8_t openFlags, QVInfillDevice device, DeckConnection deck, QVMediaErr* result,
            std::string* reason) {
  QVMediaFileRef* clip = nullptr;
  QVMediaErr err = QVMediaOpenPath(path.c_str(), &clip, openFlags);
  if (!err) err = QVMediaRunInfill(&clip, 1, &device, &deck, 0, reason);
  // Closing fails only for a reference that is not open, and this one is.
  if (clip) QVIgnoreStatus(QVMediaCloseFile(&clip));
  *result = err;
  TKPostCall(JobEnded);
}

// How the task opens the source's file again: as the source was taken (a
// still alone stays alone even with numbered files beside it), and with
// its frames kept out of the frame cache the views use.
uint8_t JobOpenFlags(const QVMediaFileRef* clip) {
  const bool sequence = (clip->flags & kQVMediaSequence) != 0;
  return uint8_t(kQVMediaOpenNotCacheable | (sequence ? 0 : kQVMediaOpenSingleImage));
}

}  // namespace

bool InfillJobRunning() { return CommandsCtx().infill.running; }

QVStatus StartInfillCommand() {
  CommandsContext::Infill& infill = CommandsCtx().infill;
  if (infill.running) {
    QVErrorAlert(kTitle, "A clip is being laid off to tape already; wait for it to end.", 1);
    return kQVErrParam;
  }
  QVMediaFileRef* clip = SourceMedia();
  if (!QVMediaIsValidRef(clip) || !QVMediaHasVideo(clip)) {
    QVErrorAlert(kTitle,
                 "Laying off to tape needs a clip loaded as the source: a movie, an image sequence or a still "
                 "loaded from the gallery or with File > Import Media.",
                 1);
    return kQVErrParam;
  }
  const uint32_t kind = gPrefsSettings.externalPreviewDevice;
  const PLVideoDeviceKind* device = PLVideoFindDevice(kind);
  uint32_t width = 0, height = 0;
  if (!device || !DevicePicture(device, &width, &height)) {
    QVErrorAlert(kTitle,
                 "Laying off to tape needs a video output device: choose one as the External Preview Device in "
                 "the Preferences.",
                 1);
    return kQVErrParam;
  }
  const std::string clipName = BaseName(clip->path);
  char output[256];
  std::snprintf(output, sizeof output, "%s, %u x %u", device->name, width, height);
  InfillDialogChoice choice = infill.lastChoice;
  if (!RunInfillDialog(clipName.c_str(), output, &choice)) return kQVErrCancelled;
  infill.lastChoice = choice;

  char why[1200];
  DeckConnection deck{};
  if (DeckOpenLine(choice.line.c_str(), &deck, why, sizeof why) != QVMediaErr_NoErr) {
    const std::string message = std::string("The deck's serial line cannot be opened: ") + why + ".";
    QVErrorAlert(kTitle, message.c_str(), 1);
    return kQVErrParam;
  }
  const int64_t* leader = choice.leaderFrames;
  QVInfillDevice record{1, kind, width, height, {leader[0], leader[1], leader[2]}};
  // The device shows the lay-off alone until it ends: the preview output
  // stops and does not start on it again meanwhile.
  infill.previewWasOpen = VideoOutputIsOpen();
  if (infill.previewWasOpen) UIHooks().stopVideoOutput(kind);
  HoldVideoOutput(kind);
  infill.deck = deck;
  infill.device = record;
  infill.clipName = clipName;
  infill.result = QVMediaErr_NoErr;
  infill.reason.clear();
  infill.running = true;
  try {
    infill.task = std::thread(RunJob, std::string(clip->path), JobOpenFlags(clip), record, deck, &infill.result,
                              &infill.reason);
  } catch (const std::exception&) {
    infill.running = false;
    DeckCloseLine(&infill.deck);
    HoldVideoOutput(0);
    if (infill.previewWasOpen) UIHooks().startVideoOutput(kind);
    QVErrorAlert(kTitle, "The lay-off to tape cannot be started: there are not enough resources for its task.", 1);
    return kQVErrMemory;
  }
  logprintf(kTitle, "infill job %s started on %s", clipName.c_str(), choice.line.c_str());  // under the debug switch only
  return kQVNoErr;
}

void StopInfillJob() {
  CommandsContext::Infill& infill = CommandsCtx().infill;
  if (!infill.running) return;
  if (infill.task.joinable()) infill.task.join();
  // The posted end runs here; the loop may not come round again.
  JobEnded();
}
