// Loading still images and movie frames from files as the source frame or as
// the reference image, and the gallery's thumbnails.
#include "app/library/reference_images.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/input_linearization.h"
#include "app/library/image_writers.h"
#include "app/library/library_context.h"
#include "app/state/service_hooks.h"
#include "app/state/shell_links.h"
#include "app/state/ui_state.h"
#include "app/views/central_update.h"
#include "app/views/image_pane.h"
#include "core/pixel_transfer.h"
#include "media/frame_cache.h"
#include "platform/ui/ui_draw.h"
#include "settings/file_panels.h"

// The deleter behind FramePtr, so the source frame is disposed of whenever the pointer is reset or
// replaced.
void LibraryContext::FrameDisposer::operator()(FBFrameStruct* frame) const { FBDisposeFrameBuffer(frame); }

namespace {

using FramePtr = std::unique_ptr<FBFrameStruct, LibraryContext::FrameDisposer>;

// Closes an open reference (none: nothing); closing fails only for one that
// is not open.
void Close(QVMediaFileRef** ref) {
  // The close status is ignored, and the pointer is nulled either way, so a second Close on the
  // same slot does nothing.
  if (*ref) QVIgnoreStatus(QVMediaCloseFile(ref));
  *ref = nullptr;
}

// The reference's current frame as a planar float frame at its own size,
// in *frame: kept from the last call when it has that size (a played clip
// reads one frame after another into it, and a new frame of a large
// picture costs more to clear and map than the read itself).
QVStatus ReadFrame(QVMediaFileRef* ref, FramePtr* frame) {
  uint32_t w = 0, h = 0;
  if (QVMediaErr err = QVMediaGetImageSize(ref, &w, &h)) return QVMediaStatusOf(err);
  // The frame is reallocated only when the size changes. For example, every 1920x1080 frame of a
  // clip reuses one buffer, while a 4000x3000 still loaded after it gets a new one.
  if (!*frame || (*frame)->width != w || (*frame)->height != h) {
    // The old frame is freed before the new one is made. If the create fails, the slot is left
    // empty rather than holding a frame of the wrong size.
    frame->reset();
    FBFrameStruct* f = nullptr;
    if (QVStatus status = FBCreateRGBFrameBuffer(w, h, &f, kFBPixFormatPlanarFloat)) return status;
    frame->reset(f);
  }
  return QVMediaStatusOf(QVMediaFetchFrame(ref, frame->get()));
}

QVStatus LoadAsSource(QVMediaFileRef* ref, const uint32_t* linearization) {
  // The source is loaded on the main thread only: one frame serves every load.
  FramePtr& frame = LibraryCtx().references.sourceFrame;
  if (QVStatus status = ReadFrame(ref, &frame)) return status;
  // The missing-hook check comes after the read, so the shared frame already holds the new pixels
  // even when kQVErrUnimplemented is returned.
  if (!UIShell().importSourceFrame) return kQVErrUnimplemented;
  return UIShell().importSourceFrame(frame.get(), linearization);
}

// The media's current frame scaled onto the whole picture, drawn straight
// into its pixels.
QVStatus DrawFrameToPicture(QVMediaFileRef* ref, TKImage* picture) {
  if (!picture) return QVMediaStatusOf(QVMediaErr_ParameterError);
  const int32_t w = TKImageWidth(picture), h = TKImageHeight(picture);
  if (w <= 0 || h <= 0) return QVMediaStatusOf(QVMediaErr_ParameterError);
  // The media draws at the picture's own width, height and row bytes, which is how the frame comes
  // out scaled onto the whole picture whatever the media's size.
  if (QVMediaErr err = QVMediaDrawFrameToPixels(ref, TKImagePixels(picture), w, h, TKImageRowBytes(picture)))
    return QVMediaStatusOf(err);
  // The pixels were written directly, so the picture is marked as changed for whatever draws it
  // next.
  TKImageMarkDirty(picture);
  return kQVNoErr;
}

QVStatus LoadAsReference(QVMediaFileRef* ref, TKImage** picture) {
  // An existing picture is reused at its own size and the frame is scaled into it. Only a null one
  // is made at the media's size. If drawing later fails, a picture made here still stays in
  // *picture for the caller.
  if (!*picture) {
    uint32_t w = 0, h = 0;
    if (QVMediaErr err = QVMediaGetImageSize(ref, &w, &h)) return QVMediaStatusOf(err);
    *picture = TKImageCreate(int32_t(w), int32_t(h));
    if (!*picture) return kQVErrMemory;
  }
  return DrawFrameToPicture(ref, *picture);
}

void RedrawReferencePanes() {
  // Both reference panes are redrawn, then every image pane.
  DrawOrInvalidateImagePane(GetViewPane(kPaneReference), true);
  DrawOrInvalidateImagePane(GetViewPane(kPaneReferenceAnalysis), true);
  RedrawImagePanes(true);
}

// The placeholder of a file that cannot be read: mid grey with a cross.
void DrawPlaceholder(TKImage* picture) {
  TKContext* ctx = TKBeginDrawing(picture);
  const int32_t w = TKImageWidth(picture), h = TKImageHeight(picture);
  TKClear(ctx, TKColor{0.35, 0.35, 0.35, 1});
  TKSetStrokeColor(ctx, TKColorRGB(0.55, 0.55, 0.55));
  TKBeginPath(ctx);
  // The two strokes run corner to corner, making the cross over the grey.
  TKMoveTo(ctx, 0, 0);
  TKLineTo(ctx, w, h);
  TKMoveTo(ctx, w, 0);
  TKLineTo(ctx, 0, h);
  TKStrokePath(ctx);
  TKEndDrawing(ctx);
}

TKImage* FramedCopy(TKImage* picture) {
  const int32_t w = TKImageWidth(picture), h = TKImageHeight(picture);
  TKImage* framed = TKImageCreate(w, h);
  if (!framed) return nullptr;
  TKContext* ctx = TKBeginDrawing(framed);
  // The white fill lies under the picture, then a one-pixel black frame is drawn on the edge. The
  // result is a new picture the caller owns, or null when it cannot be made.
  TKClear(ctx, TKColor{1, 1, 1, 1});
  TKDrawImage(ctx, picture, nullptr, TKMakeRect(0, 0, w, h), true);
  TKSetStrokeColor(ctx, TKColorRGB(0, 0, 0));
  TKFrameRect(ctx, TKMakeRect(0, 0, w, h));
  TKEndDrawing(ctx);
  return framed;
}

}  // namespace

QVMediaFileRef* SourceMedia() { return LibraryCtx().references.sourceMedia; }
QVMediaFileRef* ReferenceMedia() { return LibraryCtx().references.referenceMedia; }

void SetSourceMedia(QVMediaFileRef* ref) {
  QVMediaFileRef*& source = LibraryCtx().references.sourceMedia;
  // Passing the reference already held keeps it open. Passing null closes the held one and leaves
  // the slot empty.
  if (source != ref) Close(&source);
  source = ref;
}

void SetReferenceMedia(QVMediaFileRef* ref) {
  QVMediaFileRef*& reference = LibraryCtx().references.referenceMedia;
  if (reference != ref) Close(&reference);
  reference = ref;
}

void CloseLoadedMedia() {
  LibraryContext::References& refs = LibraryCtx().references;
  Close(&refs.sourceMedia);
  Close(&refs.referenceMedia);
}

// The pointer stays valid only until the next load clears or rewrites the message.
const char* LastImageLoadFailure() { return LibraryCtx().references.loadFailure.c_str(); }

std::string ImageLoadFailureText(const char* path, const char* as, QVStatus status) {
  const std::string& failure = LibraryCtx().references.loadFailure;
  // For example, path "/a/b.png", as " as the reference image", no recorded reason and status -43
  // give: Cannot open "/a/b.png" as the reference image: the file could not be read (error -43).
  const char* why = failure.empty() ? "the file could not be read" : failure.c_str();
  return std::string("Cannot open \"") + (path ? path : "") + "\"" + (as ? as : "") + ": " + why + " (error " +
         std::to_string(int32_t(status)) + ").";
}

QVStatus LoadImageFileFromPath(const char* path, TKImage** picture, QVMediaFileRef** mediaSlot, bool asSource,
                               const uint32_t* linearization) {
  // With a slot to keep the reference in, the open mode is 0. Without one, the file is opened as a
  // single uncached image.
  return LoadMediaFileFromPath(path, picture, mediaSlot, asSource, linearization, mediaSlot ? 0 : kReferenceOpenMode);
}

QVStatus LoadMediaFileFromPath(const char* path, TKImage** picture, QVMediaFileRef** mediaSlot, bool asSource,
                               const uint32_t* linearization, uint8_t openMode) {
  std::string& failure = LibraryCtx().references.loadFailure;
  // The message is cleared on every call, so a reason left over from an earlier load never
  // describes this one.
  failure.clear();
  // A source load needs no picture; a reference load needs somewhere to put one.
  if (!path || (!asSource && !picture)) return kQVErrParam;
  QVMediaFileRef* ref = nullptr;
  const QVMediaErr opened = QVMediaOpenPath(path, &ref, openMode);
  // The reason is taken for any failed open, before the error is mapped to a status.
  if (opened != QVMediaErr_NoErr) failure = QVMediaOpenFailureReason();
  // A missing file and an unsupported kind both come back as kQVErrFileNotFound.
  if (opened == QVMediaErr_FileNotFound || opened == QVMediaErr_UnsupportedMediaType) return kQVErrFileNotFound;
  if (opened != QVMediaErr_NoErr) return QVMediaStatusOf(opened);
  // A file that opens but holds no video is closed and also reported as not found.
  if (!QVMediaHasVideo(ref)) {
    Close(&ref);
    failure = "it holds no picture";
    return kQVErrFileNotFound;
  }
  // The frame's own failure names its file and why (a sequence's first
  // frame of another size than the file chosen, one gone missing, ...).
  auto firstPictureFailure = [ref] {
    // The buffer starts zeroed, so an answer with no text falls back to the shorter message.
    char why[1280] = {};
    return QVMediaGetFrameFailure(ref, why, sizeof why) == QVMediaErr_NoErr && why[0]
               ? std::string("its first picture could not be read: ") + why
               : std::string("its first picture could not be read");
  };
  // Seeking to frame 0 makes the loaded picture the first frame.
  if (const QVMediaErr err = QVMediaSetCurrentFrame(ref, 0)) {
    failure = firstPictureFailure();
    Close(&ref);
    return QVMediaStatusOf(err);
  }
  const QVStatus status = asSource ? LoadAsSource(ref, linearization) : LoadAsReference(ref, picture);
  if (status != kQVNoErr)
    failure = status == kQVErrMemory ? "not enough memory for its picture" : firstPictureFailure();
  // Without a slot, the reference is closed even after a good load, so the load is one-shot.
  if (status != kQVNoErr || !mediaSlot) {
    Close(&ref);
    return status;
  }
  // The slot's older reference is closed unless it is the one just opened, and the new one is
  // kept.
  if (*mediaSlot && *mediaSlot != ref) Close(mediaSlot);
  *mediaSlot = ref;
  // Only reference loads redraw here; a source load hands its frame to the shell hook.
  if (!asSource) RedrawReferencePanes();
  return kQVNoErr;
}

QVStatus LoadImageFileFromFSRef(const QVFileRef* file, TKImage** picture, QVMediaFileRef** mediaSlot,
                                bool asSource, const uint32_t* linearization) {
  // A null file or an empty path fails before anything is opened.
  if (!file || !file->path[0]) return kQVErrFileNotFound;
  return LoadImageFileFromPath(file->path, picture, mediaSlot, asSource, linearization);
}

QVStatus ImportImageFile(TKImage** picture, QVMediaFileRef** mediaSlot, QVFileRef* fileOut, bool asSource) {
  // A single catch-all type with a zero terminator, so the panel offers any file.
  static const QVFileTypeListEntry kImages[] = {
      {QVFourCC("????"), ".*", "Images", nullptr},
      {0, nullptr, nullptr, nullptr},
  };
  QVFileRef file;
  if (QVStatus status = QVGetFileSelectionSingle(&file, "Import Image", "Import", nullptr, int32_t(QVFourCC("LdFi")),
                                                 kImages))
    return status;
  // The chosen file is reported before loading, so the caller gets it even when the load fails.
  if (fileOut) *fileOut = file;
  return LoadImageFileFromFSRef(&file, picture, mediaSlot, asSource, gUILinearization);
}

QVStatus ReloadCurrentSourceFrame() {
  QVMediaFileRef* source = SourceMedia();
  // Without a held source there is nothing to reload. The hook receives a null linearization.
  if (!source) return kQVErrParam;
  return LoadAsSource(source, nullptr);
}

QVStatus ReloadReferenceFrame() {
  QVMediaFileRef* reference = ReferenceMedia();
  // Both the held reference and the reference picture are needed, and the panes are redrawn only
  // after a good draw.
  if (!reference || !gReferenceGWorld) return kQVErrParam;
  const QVStatus status = DrawFrameToPicture(reference, gReferenceGWorld);
  if (status == kQVNoErr) RedrawReferencePanes();
  return status;
}

QVStatus ImportMediaFrameToGWorld(QVMediaFileRef* ref, TKImage* picture, FBFrameStruct* frame, TKControl* pane) {
  if (!frame) return kQVErrParam;
  // Without a reference, the frame is used as it stands.
  if (ref) {
    if (QVStatus status = QVMediaStatusOf(QVMediaFetchFrame(ref, frame))) return status;
  }
  // The picture is filled only when its size matches the frame's; otherwise it is left untouched
  // and no error is returned.
  if (picture && TKImageWidth(picture) == int32_t(frame->width) && TKImageHeight(picture) == int32_t(frame->height)) {
    FBTransferFBFrameToPix(frame, TKImagePixels(picture), uint32_t(TKImageRowBytes(picture)), kFBPixFormat32ARGB, 1,
                           nullptr);
    TKImageMarkDirty(picture);
  }
  // The linearization comes after the transfer, so the picture shows the frame as read, not as
  // linearized.
  ApplyInputLinearizationWords(frame, gUILinearization);
  if (pane) DrawOrInvalidateImagePane(pane, true);
  return kQVNoErr;
}

void ThumbnailSize(uint32_t w, uint32_t h, int32_t boxHeight, int32_t boxWidth, int32_t* height, int32_t* width) {
  // Multiplying in 64 bits keeps a box side times a large media side from overflowing. Example:
  // 1920x1080 into a 160-wide, 100-high box gives width 160 and height 160*1080/1920 = 90.
  if (w > h) {
    *width = boxWidth;
    *height = int32_t(int64_t(boxWidth) * h / w);
  } else if (w == h) {
    *width = *height = boxWidth < boxHeight ? boxWidth : boxHeight;
  } else {
    *height = boxHeight;
    *width = int32_t(int64_t(boxHeight) * w / h);
  }
  // Extreme proportions can round a side to 0; for example, 10000x1 into width 160 gives
  // 160*1/10000 = 0, which becomes 1.
  if (*width < 1) *width = 1;
  if (*height < 1) *height = 1;
}

QVStatus CreateMediaThumbnail(const QVFileRef* file, QVMediaFileRef* ref, int32_t boxHeight, int32_t boxWidth,
                              bool movie, int32_t* heightOut, int32_t* widthOut, TKImage** picture,
                              TKImage** framed, MediaThumbnailInfo* info) {
  // Both box sides must lie within 1 to 4096.
  if (boxHeight <= 0 || boxWidth <= 0 || boxHeight > 4096 || boxWidth > 4096) return kQVErrParam;
  MediaThumbnailInfo localInfo{};
  MediaThumbnailInfo& about = info ? *info : localInfo;
  // The info is reset whether it is the caller's or local, so no field from an earlier thumbnail
  // survives.
  about = MediaThumbnailInfo{};
  // The outputs are nulled first, so any failure return leaves them null.
  if (picture) *picture = nullptr;
  if (framed) *framed = nullptr;
  QVMediaFileRef* opened = nullptr;
  if (!ref && file) {
    const uint8_t mode = movie ? kQVMediaOpenNotCacheable : kQVMediaOpenNotCacheable | kQVMediaOpenSingleImage;
    // A file that opens without video stays in `opened` only to be closed below.
    if (QVMediaOpenFile(file, &opened, mode) == QVMediaErr_NoErr && QVMediaHasVideo(opened)) ref = opened;
  }
  uint32_t w = 0, h = 0;
  // No reference, a failed size query or a zero side all give the placeholder, and the call still
  // returns kQVNoErr.
  if (!ref || QVMediaGetImageSize(ref, &w, &h) != QVMediaErr_NoErr || w == 0 || h == 0) {
    Close(&opened);
    TKImagePtr placeholder(TKImageCreate(boxWidth, boxHeight));
    if (!placeholder) return kQVErrMemory;
    DrawPlaceholder(placeholder.get());
    std::snprintf(about.name, sizeof about.name, "Unsupported Media Format");
    about.unsupported = about.unsupportedFormat = true;
    if (heightOut) *heightOut = boxHeight;
    if (widthOut) *widthOut = boxWidth;
    // A framed copy that cannot be made is left null while the call still succeeds.
    if (framed) *framed = FramedCopy(placeholder.get());
    if (picture) *picture = placeholder.release();
    return kQVNoErr;
  }
  about.width = w;
  about.height = h;
  int32_t tw = 0, th = 0;
  ThumbnailSize(w, h, boxHeight, boxWidth, &th, &tw);
  TKImagePtr thumb(TKImageCreate(tw, th));
  QVStatus status = thumb ? kQVNoErr : kQVErrMemory;
  if (status == kQVNoErr) {
    // The poster frame is sought only for a file opened here. A caller's reference is drawn at its
    // current frame and left where it was.
    if (opened) {
      // Without its poster frame the thumbnail shows the frame the clip
      // opened at.
      int64_t poster = 0;
      if (QVMediaGetPosterFrame(opened, &poster) == QVMediaErr_NoErr)
        QVIgnoreStatus(QVMediaSetCurrentFrame(opened, poster));
    }
    status = DrawFrameToPicture(ref, thumb.get());
  }
  Close(&opened);
  // On failure the thumbnail is freed by TKImagePtr and the outputs stay null.
  if (status != kQVNoErr) return status;
  if (heightOut) *heightOut = th;
  if (widthOut) *widthOut = tw;
  if (framed) *framed = FramedCopy(thumb.get());
  if (picture) *picture = thumb.release();
  return kQVNoErr;
}

QVStatus SaveReferenceImage(TKImage* picture, QVFileRef* fileOut, const char* defaultName) {
  if (!picture) return kQVErrParam;
  size_t count = 0;
  const ImageFileKind* kinds = ImageFileKinds(&count);
  std::vector<std::string> extensions;
  std::vector<QVFileTypeListEntry> types;
  // All the extensions are built before any type entry points into them, so later growth of the
  // vector cannot move the strings whose c_str the entries hold.
  for (size_t i = 0; i < count; ++i) extensions.push_back(std::string(".") + kinds[i].extension);
  for (size_t i = 0; i < count; ++i)
    types.push_back({kinds[i].subtype, extensions[i].c_str(), kinds[i].name, nullptr});
  types.push_back({0, nullptr, nullptr, nullptr});
  QVFileRef folder;
  std::string name;
  QVPutFileReply reply;
  int32_t typeIndex = 0;
  QVStatus status = QVPutFileSelectionWithTypeList(&folder, &name, &reply, &typeIndex, "Save Reference Image",
                                                   "Save", nullptr, int32_t(QVFourCC("SVIm")), types.data(),
                                                   defaultName && *defaultName ? defaultName : "Untitled Ref Image");
  if (status != kQVNoErr) return status;
  // The name's own extension decides; the popup's choice otherwise.
  const ImageFileKind* kind = ImageFileKindOfName(name.c_str());
  // A popup index outside the list falls back to the first kind.
  if (!kind) kind = &kinds[size_t(typeIndex) < count ? size_t(typeIndex) : 0];
  // The new file replaces an old one of that name in one step.
  status = ExportGWorldToImageFile(picture, &folder, name.c_str(), kind->subtype, kind->codec, 24, 1023, nullptr);
  // The reply is completed whether the export succeeded or not.
  QVPutFileComplete(&reply);
  if (status == kQVNoErr && fileOut) {
    // The new file's path is the chosen folder, a slash, then the name as typed.
    const std::string path = std::string(folder.path) + "/" + name;
    // The file was just written at this path: naming it cannot fail.
    QVIgnoreStatus(PLFileRefFromPath(path.c_str(), fileOut));
  }
  return status;
}
