// What the library remembers between calls: the gallery's item tree, pane
// and icons, the reference chart's levels, the media files open as source
// and reference pictures, and the hooks through which it reaches pictures
// and the media services. One record, held by the application state.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "app/library/chart_match.h"
#include "app/library/gallery_model.h"
#include "app/library/gallery_pane.h"

struct FBFrameStruct;
struct QVMediaFileRef;
struct TKControl;
struct TKImage;

struct LibraryContext {
  // Chart matching: the reference chart's levels and how pictures are had.
  struct Chart {
    ChartLevels reference{};
    ChartImageHooks images = ChartFileImages();
  } chart;

  // The gallery's item tree and what it calls outside the library.
  struct Items {
    GalleryModel model;
    GalleryMediaHooks media;
    GallerySavePresetProc savePreset = nullptr;
    // The source of new item IDs, made on first use.
    std::unique_ptr<std::random_device> idSource;
    // The folder and preset icons every row shares while any row shows them.
    std::weak_ptr<TKImage> folderIcon;
    std::weak_ptr<TKImage> presetIcon;
  } gallery;

  // The gallery pane of the main window.
  struct Pane {
    TKControl* pane = nullptr;
    TKControl* list = nullptr;
    TKControl* buttons[kGalleryButtonCount] = {};
    int32_t reopened = 0;  // open sub-folders shown again during one opening
    bool reloading = false;
  } galleryPane;

  // The media files open as the source and the reference picture, why the
  // last image could not be loaded, and the frame a source's pictures are
  // read into (kept from one load to the next: a played clip loads one a
  // frame, and a new frame of that size costs more to clear and map than
  // the read itself).
  struct FrameDisposer {
    void operator()(FBFrameStruct* frame) const;
  };
  struct References {
    QVMediaFileRef* sourceMedia = nullptr;
    QVMediaFileRef* referenceMedia = nullptr;
    std::string loadFailure;
    std::unique_ptr<FBFrameStruct, FrameDisposer> sourceFrame;
  } references;
};

LibraryContext& LibraryCtx();
