// The media library answers the shell, the panes and the commands.
#include "app/commands/media_services.h"

#include "app/commands/app_commands.h"
#include "app/commands/commands_context.h"
#include "app/library/gallery_pane.h"
#include "app/library/reference_images.h"
#include "app/state/service_hooks.h"
#include "app/state/ui_state.h"
#include "app/state/views_hooks.h"
#include "app/views/central_update.h"
#include "app/views/image_pane.h"
#include "app/views/transport_bar.h"
#include "media/media_file.h"
#include "media/media_worker.h"
#include "media/output_job.h"
#include "platform/ui/ui_loop.h"
#include "settings/file_panels.h"
#include "support/alerts.h"

namespace {

// The media's playback timer on the toolkit's loop.
void PostToLoop(void (*call)()) { TKPostCall(call); }
void* InstallPlaybackTimer(double first, double interval) {
  return TKInstallTimer(first, interval, [](TKTimer*) { QVMediaPrefetchStep(); });
}
void RemovePlaybackTimer(void* timer) { TKRemoveTimer(static_cast<TKTimer*>(timer)); }
void FirePlaybackTimerAfter(void* timer, double delay) { TKSetTimerNextFire(static_cast<TKTimer*>(timer), delay); }

bool AskImageSequence(const char*) {
  return QVAlternativesAlert("Velmora 3 UI", "Do you wish to import this file as part of an image sequence?", "", 1,
                             "Yes", "No");
}

void ShowJobError(const char* title, const char* message) { QVErrorAlert(title, message, 1); }

// Where an output job's file or sequence folder goes, chosen in a save panel.
QVStatus AskOutputPlace(const QVMediaSaveQuestion* question, QVFileRef* folder, std::string* name, bool* replacing) {
  QVPutFileReply reply;
  const QVStatus status =
      question->newFolder
          ? QVPutNewFolderSelection(folder, name, &reply, question->title, "Save", question->message,
                                    question->dialogID, question->suggestedName)
          : QVPutFileSelection(folder, name, &reply, question->title, "Save", question->message, question->dialogID,
                               question->extension, question->suggestedName);
  *replacing = reply.replacing;
  QVPutFileComplete(&reply);
  return status;
}

QVStatus StartMedia() { return QVMediaInitialize() == QVMediaErr_NoErr ? kQVNoErr : kQVErrMemory; }

bool ClipPosition(void* clip, int64_t* frame, int64_t* count) {
  auto* ref = static_cast<QVMediaFileRef*>(clip);
  if (!QVMediaIsValidRef(ref) || QVMediaGetCurrentFrame(ref, frame) || QVMediaGetFrameCount(ref, count)) return false;
  if (*frame < 0) *frame = 0;
  return true;
}

void ClipSetPosition(void* clip, int64_t frame) {
  auto* ref = static_cast<QVMediaFileRef*>(clip);
  // A frame past the end leaves the clip at its last one, as the transport
  // wants; a wait on the clip that ran out leaves it where it was.
  if (QVMediaIsValidRef(ref)) QVIgnoreStatus(QVMediaSetCurrentFrame(ref, frame));
}

// The clip's current frame into the picture it feeds.
bool ClipReloadFrame(void* clip) {
  if (!clip) return false;
  if (clip == SourceMedia()) return ReloadCurrentSourceFrame() == kQVNoErr;
  if (clip == ReferenceMedia()) return ReloadReferenceFrame() == kQVNoErr;
  return false;
}

// While a clip plays the worker prefetches the frames after its current one
// into the cache, at the size the source frame reads them. Prefetching only
// speeds playing: when the worker refuses a step (it is not running) the
// steps after it are not asked, and each frame is read as it is shown.
void ClipPlayback(void* clip, bool playing) {
  auto* ref = static_cast<QVMediaFileRef*>(clip);
  if (!QVMediaIsValidRef(ref)) return;
  if (!playing) {
    // A worker that is not running has no playback to stop.
    QVIgnoreStatus(QVMediaWorkerRequest(kQVMediaWorkerStopPlayback, ref));
    return;
  }
  for (int32_t request : {kQVMediaWorkerStartPlayback, kQVMediaWorkerMakePrefetchBuffer, kQVMediaWorkerBeginPrefetch})
    if (QVMediaWorkerRequest(request, ref) != QVMediaErr_NoErr) break;
}

void PlaybackWork() {
  TransportMediaPlaybackTick();
  if (const auto other = CommandsCtx().otherPlaybackWork) other();
}

// A saved reference image joins the gallery, which is stored at once.
QVStatus SaveReference(TKImage* image, const char* suggestedName) {
  QVFileRef file{};
  const QVStatus status = SaveReferenceImage(image, &file, suggestedName);
  if (status == kQVNoErr && file.path[0]) {
    AddGalleryFileItem(GalleryPane(), &file, "Saved ref image", 0);
    PFSaveGallery(GalleryPane());
  }
  return status;
}

// An image or movie applied from the gallery becomes the reference picture.
QVStatus ApplyGalleryReference(const QVFileRef* file, int32_t, int32_t, bool redraw) {
  const QVStatus status = MediaLoadReferenceFile(file->path);
  if (status == kQVNoErr && redraw) RedrawImagePanes(true);
  return status;
}

// An image, movie or sequence from the gallery becomes the source.
QVStatus ApplyGallerySource(const QVFileRef* file) { return MediaLoadSourceFile(file->path); }

// Gives every pane of the given role the clip (role 1 the main image panes,
// 0 the two reference panes).
void SetPanesClip(bool mainPanes, QVMediaFileRef* ref) {
  if (mainPanes) {
    for (int32_t i = 0; i < ImagePaneRegisteredCount(); ++i)
      if (ImagePaneIsMainImage(ImagePaneRegistered(i))) ImagePaneSetClipRef(ImagePaneRegistered(i), ref);
  } else {
    ImagePaneSetClipRef(GetViewPane(kPaneReference), ref);
    ImagePaneSetClipRef(GetViewPane(kPaneReferenceAnalysis), ref);
  }
}

}  // namespace

QVStatus MediaLoadSourceFile(const char* path, uint8_t openMode) {
  QVMediaFileRef* slot = nullptr;  // the one held now is closed when the new one is taken
  StopAllPreviewPlayback();
  const QVStatus status = LoadMediaFileFromPath(path, nullptr, &slot, true, nullptr, openMode);
  if (status != kQVNoErr) return status;
  SetSourceMedia(slot);
  SetPanesClip(true, slot);
  for (int32_t i = 0; i < ImagePaneRegisteredCount(); ++i) TransportSyncPosition(ImagePaneRegistered(i));
  RedrawImagePanes(true);
  return kQVNoErr;
}

QVStatus MediaLoadReferenceFile(const char* path) {
  QVMediaFileRef* slot = nullptr;
  StopAllPreviewPlayback();
  const QVStatus status = LoadImageFileFromPath(path, &gReferenceGWorld, &slot, false, nullptr);
  if (status != kQVNoErr) return status;
  SetReferenceMedia(slot);
  SetPanesClip(false, slot);
  TransportSyncPosition(GetViewPane(kPaneReference));
  TransportSyncPosition(GetViewPane(kPaneReferenceAnalysis));
  return kQVNoErr;
}

void MediaInstallServices() {
  // The media library shows nothing itself: its timer, questions and
  // errors go through the application's loop, panels and alerts.
  QVMediaInstallPlaybackTimer({PostToLoop, InstallPlaybackTimer, RemovePlaybackTimer, FirePlaybackTimerAfter});
  QVMediaInstallSequenceQuestion(AskImageSequence);
  QVMediaInstallJobErrorReport(ShowJobError);
  QVMediaInstallSaveQuestion(AskOutputPlace);
  UIServiceHooks& hooks = UIHooks();
  hooks.mediaInitialize = StartMedia;
  if (hooks.deferredPlaybackWork != PlaybackWork) CommandsCtx().otherPlaybackWork = hooks.deferredPlaybackWork;
  hooks.deferredPlaybackWork = PlaybackWork;
  ViewsHooks& views = ViewsHooksInForce();
  views.clipPosition = ClipPosition;
  views.clipSetPosition = ClipSetPosition;
  views.clipReloadFrame = ClipReloadFrame;
  views.clipPlayback = ClipPlayback;
  AppServices().saveReferenceImage = SaveReference;
  GalleryMedia().applyReference = ApplyGalleryReference;
  GalleryMedia().applySource = ApplyGallerySource;
}
