/*
 * Runs the effect's render paths: Render for the classic call, SmartRender for the smart call, and
 * GetCurrentTimeFrameBuffer for a float copy of the current input frame. Both render paths lock
 * the global data and build a settings record from the arbitrary-data parameter, or from defaults,
 * and then overlay the slider values onto it. CheckProcessingTableValidity then rebuilds the
 * engine's shared processing tables, unless the same sequence, code address and settings were the
 * last ones built. ProcessPixelBuffer copies the clipped area into a planar float frame, runs the
 * pass in place on it, and writes colour and alpha back. The engine lock and the process-wide pool
 * settings are taken before the tables or the pass are touched.
 */
#include "plugin/render.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/engine_lock.h"
#include "core/process_image.h"
#include "core/pixel_transfer.h"
#include "core/processing_tables.h"
#include "core/task_pool.h"
#include "platform/host/host_signatures.h"
#include "plugin/host_calls.h"
#include "plugin/params.h"
#include "plugin/plugin_preferences.h"
#include "plugin/sequence.h"
#include "plugin/settings_value.h"
#include "support/alerts.h"
#include "support/threads.h"

namespace {

constexpr const char* kAlertTitle = "Velmora 3 PI";

// The linearization gamma written for hosts whose pixels are adjusted: 1.8 /
// 2.2 (a 1.8 display's gamma over video's), one float step below the nearest
// float, as records made before have always held it; set by its bits so that
// they compare equal.
constexpr uint32_t kAdjustedHostGammaBits = 0x3F51745C;

// Without the world suite the processed area's left edge moves out to a
// multiple of this many pixels, where such hosts start their tiles.
constexpr int32_t kLeftEdgeStep = 16;

// The global data keeps the pool master as an untyped pointer; this reads it as the engine's
// master type.
VLMPMaster* masterOf(VLGlobalData* g) { return reinterpret_cast<VLMPMaster*>(g->master); }

// The engine's process-wide pool settings follow the plug-in's.
void usePool(VLGlobalData* g) {
  // These are process-wide values shared by every render, and both callers set them only after
  // taking the engine lock.
  gNumProcessors = g->processorCount;
  gVLMPMaster = *masterOf(g);
}

// Adapter with the frame buffer allocator's signature: the name, globals and input pointers passed
// through FBCreateRGBFrameBufferWithAllocator come back here untyped and are cast to the host
// allocator's types.
void* allocate(size_t size, void* name, void* globals, void* in) {
  return AllocateMemoryPointer(size, static_cast<const char*>(name), static_cast<const VLGlobalData*>(globals),
                               static_cast<const HIInData*>(in));
}

// Counterpart of allocate; blocks made through it must be released through this one.
void deallocate(void* block, void* globals, void* in) {
  DeallocateMemoryPointer(block, static_cast<const VLGlobalData*>(globals), static_cast<const HIInData*>(in));
}

// The record a render works on: the settings value itself when it holds a
// whole record, else a default record of its own (the short value is left alone).
struct RenderSettings {
  // Owns the default record, and only when the value does not hold a whole record; otherwise it is
  // null.
  std::unique_ptr<VL_SettingsStruct> local;
  // Points into the locked value handle or at local, so it is valid only while both the lock and
  // this struct live.
  VL_SettingsStruct* record = nullptr;
};

// When the record points into the locked handle, the later in-place steps (native order and the
// slider overlay) write into the handle's own memory. Returns false only when the default record
// cannot be allocated.
bool useSettingsValue(const HIInData* in, HIHandle value, VLLockedHandle* locked, RenderSettings* settings) {
  if (VLIsWholeSettingsValue(in, value) && locked->data()) {
    settings->record = static_cast<VL_SettingsStruct*>(locked->data());
    return true;
  }
  // With nothrow, a failed allocation gives null and becomes kHIErrOutOfMemory instead of an
  // exception.
  settings->local.reset(new (std::nothrow) VL_SettingsStruct);
  if (!settings->local) return false;
  VLDefaultSettings(settings->local.get());
  settings->record = settings->local.get();
  return true;
}

// Rows and columns of `area` that lie inside both worlds (the area is given
// with the same origin in both).
bool clipToWorlds(const HIWorld& a, const HIWorld& b, HIRect* area) {
  // Example: the area {-3, 0, 200, 100}, with an input 150 wide and an output 180 wide, becomes
  // {0, 0, 150, 100}.
  area->left = std::max(area->left, 0);
  area->top = std::max(area->top, 0);
  area->right = std::min({area->right, a.width, b.width});
  area->bottom = std::min({area->bottom, a.height, b.height});
  // An empty result means there is nothing to process; both callers then return success.
  return area->right > area->left && area->bottom > area->top;
}

bool worldUsable(const HIWorld& w, int32_t bytesPerPixel) {
  // The product is taken in 64 bits so that a large width cannot overflow. Example: width 100 at 4
  // bytes per pixel needs a row_bytes of at least 400.
  return w.data && w.width >= 0 && w.height >= 0 && int64_t(w.row_bytes) >= int64_t(w.width) * bytesPerPixel;
}

bool sameRect(const HIRect& a, const HIRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The host's memory comes as it is, not cleared: the transfer in writes
// every pixel of each plane but not the columns that pad a row out to four
// pixels, which the pass reads too, so those start at zero.
void clearRowPadding(FBFrameStruct* f) {
  // The bytes of real pixels per plane row. Example: width 10 gives 40 bytes, so with rowBytes 48
  // the last 8 bytes of every row in every plane are zeroed.
  const size_t used = size_t(f->width) * sizeof(float);
  if (f->rowBytes <= used) return;
  for (uint32_t p = 0; p < f->planeCount; ++p)
    for (uint32_t y = 0; y < f->height; ++y)
      std::memset(f->baseAddr + size_t(p) * f->planeBytes + size_t(y) * f->rowBytes + used, 0, f->rowBytes - used);
}

}  // namespace

HIError CheckProcessingTableValidity(const HIInData* in, HIHandle sequenceData, VL_SettingsStruct* s,
                                  VLGlobalData* g) {
  // Held for the whole call, because the tables being checked and rebuilt belong to the engine,
  // not to this plug-in instance.
  VL_EngineLockGuard engine;
  CheckPreferencesValidity();
  // Hosts whose pixels arrive adjusted always get linearization on with the fixed gamma and a full
  // 0 to 255 log range. Other hosts always get linearization off, whatever the record held.
  if (VLHostPixelsAdjusted(g->hostCreator)) {
    s->linearizationOn = 1;
    s->linearizeVideoGamma = 0;
    s->linearizeLog = 0;
    s->linearizeSelector3 = 0;
    s->linearizeSelector4 = 0;
    // Copied as bits rather than written as a float literal, so that the record compares equal to
    // stored records.
    std::memcpy(&s->linearizationGamma, &kAdjustedHostGammaBits, 4);
    s->logBlackPoint = 0;
    s->logWhitePoint = 255;
  } else {
    s->linearizationOn = 0;
  }
  VLSettingsToNativeOrder(s);

  // The cache key also holds Render's own address, so a build made by the code loaded at another
  // address is not taken as current.
  const uint64_t sequence = uint64_t(reinterpret_cast<uintptr_t>(sequenceData));
  const uint64_t code = uint64_t(reinterpret_cast<uintptr_t>(&Render));
  VLLockedHandle seqLock(in, sequenceData);
  auto* seq = static_cast<VLSeqData*>(seqLock.data());
  // The last-built settings copy lives in the sequence data. When the data is too short or holds
  // no copy, last is null and the tables are rebuilt on every call.
  HIHandle copy = seq && seqLock.size() >= kVLSeqDataSize ? VLSequenceSettingsCopy(seq) : nullptr;
  VLLockedHandle copyLock(in, copy);
  auto* last = static_cast<VL_SettingsStruct*>(copyLock.data());
  // The rebuild is skipped only when sequence, code address and every setting all match.
  if (last && g->lastBuildSequence == sequence && g->lastBuildCode == code && VL_SettingsAreSame(s, last))
    return kHINoErr;
  // A build that fails leaves nothing marked as built, so the next render tries again.
  g->lastBuildSequence = 0;
  // A memory failure maps to out-of-memory and any other failure to damaged data; either way
  // lastBuildSequence stays 0.
  if (QVStatus status = VL_UpdateProcessingTables(s))
    return status == kQVErrMemory ? kHIErrOutOfMemory : kHIErrInternalStructDamaged;
  g->lastBuildSequence = sequence;
  // Without a stored copy the record is not saved, and the early return above cannot fire on the
  // next call.
  if (last) {
    std::memcpy(last, s, sizeof *last);
    g->lastBuildCode = code;
  }
  return kHINoErr;
}

HIError ProcessPixelBuffer(const uint8_t* source, int32_t sourceRowBytes, uint8_t* destination,
                           int32_t destinationRowBytes, int32_t width, int32_t height, int32_t sourceLeft,
                           int32_t sourceTop, int32_t destinationLeft, int32_t destinationTop, FBPixFormat format,
                           int32_t bytesPerPixel, const VL_SettingsStruct* settings, VLGlobalData* g,
                           const HIInData* in) {
  (void)settings;  // the tables built from it are what the pass reads
  // An empty area is success, and neither world is touched.
  if (width <= 0 || height <= 0) return kHINoErr;
  FBFrameStruct* frame = nullptr;
  // These two hosts get the frame from the host's allocator through the adapters above; all others
  // use the engine's own allocator.
  const bool hostMemory = g->hostCreator == kHIHostAfterEffects || g->hostCreator == kHIHostPremiere;
  QVStatus status;
  if (hostMemory) {
    status = FBCreateRGBFrameBufferWithAllocator(uint32_t(width), uint32_t(height), &frame, kFBPixFormatPlanarFloat,
                                                 allocate, const_cast<char*>("Frame Buffer"), g,
                                                 const_cast<HIInData*>(in), deallocate, g, const_cast<HIInData*>(in));
  } else {
    status = FBCreateRGBFrameBuffer(uint32_t(width), uint32_t(height), &frame, kFBPixFormatPlanarFloat);
  }
  if (status != kQVNoErr || !frame) {
    QVErrorAlert(kAlertTitle, "Frame buffer allocation failed in Render", 1);
    return kHIErrOutOfMemory;
  }
  // A misaligned pointer only raises an alert; processing goes on.
  if (reinterpret_cast<uintptr_t>(frame->baseAddr) % 16 != 0) {
    QVAlternativesAlert(kAlertTitle, "Host allocator returned unaligned pixel pointer",
                        "Memory allocations must be aligned to 16-byte boundaries", 1, "OK", nullptr);
  }
  // Offsets are in pixels. Example: top 2, rowBytes 800, left 16 at 4 bytes per pixel starts 2 ×
  // 800 + 16 × 4 = 1664 bytes in.
  const uint8_t* src = source + size_t(sourceTop) * size_t(sourceRowBytes) + size_t(sourceLeft) * size_t(bytesPerPixel);
  uint8_t* dst = destination + size_t(destinationTop) * size_t(destinationRowBytes) +
                 size_t(destinationLeft) * size_t(bytesPerPixel);
  VLMPMaster* master = masterOf(g);
  // Must come before the transfer, which fills only the real pixels.
  clearRowPadding(frame);
  FBTransferPixToFBFrame(src, uint32_t(sourceRowBytes), 0, format, frame, g->processorCount, master);
  // A pass that fails writes nothing back: the output keeps what it held.
  const QVStatus processed = ProcessImage(frame, frame, 0, 0);
  if (processed == kQVNoErr) {
    FBTransferFBFrameToPix(frame, dst, uint32_t(destinationRowBytes), format, g->processorCount, master);
    // Alpha goes straight from source to destination and never passes through the float frame.
    FBTransferPixAlphaToPixAlpha(src, uint32_t(sourceRowBytes), dst, uint32_t(destinationRowBytes),
                                 uint32_t(width), uint32_t(height), format, g->processorCount, master);
  }
  // Disposed the same way it was made, on both the success path and the failure path.
  if (hostMemory) {
    FBDisposeFrameBufferWithDeallocator(frame, deallocate, g, const_cast<HIInData*>(in));
  } else {
    FBDisposeFrameBuffer(frame);
  }
  if (processed == kQVErrMemory) return kHIErrOutOfMemory;
  return processed == kQVNoErr ? kHINoErr : kHIErrInternalStructDamaged;
}

HIError Render(const HIInData* in, HIOutData*, HIParamDef* params[], HIWorld* output) {
  // params[0] is the input layer, so a null entry cannot be rendered.
  if (!in || !output || !params || !params[0]) return kHIErrBadCallbackParam;
  VLLockedHandle globalsLock(in, in->global_data);
  auto* g = static_cast<VLGlobalData*>(globalsLock.data());
  // The size check ensures the handle holds the whole global structure before any field is read.
  if (!g || globalsLock.size() < kVLGlobalDataSize) return kHIErrInternalStructDamaged;
  // The region is made at setup; one that refuses means damaged global data.
  if (QVEnterCriticalSection(&g->renderRegion) != kQVNoErr) return kHIErrInternalStructDamaged;
  // Leaves the region on every return after a successful entry.
  struct Leave {
    VLGlobalData* g;
    ~Leave() { QVIgnoreStatus(QVLeaveCriticalSection(&g->renderRegion)); }  // held by this thread: cannot fail
  } leave{g};
  // Taken inside the render region; SmartRender takes only this engine lock.
  VL_EngineLockGuard engine;
  usePool(g);

  FBPixFormat format = 0;
  int32_t bytesPerPixel = 0;
  HIError err = GetPixelFormatAndSize(output, g, g->basicSuite, &format, &bytesPerPixel);
  if (err) return err;
  const HIWorld& input = params[0]->u.layer;
  if (!worldUsable(input, bytesPerPixel) || !worldUsable(*output, bytesPerPixel)) return kHIErrBadCallbackParam;

  // With the world suite the whole output is processed; otherwise the host's extent hint decides
  // the area.
  HIRect area{0, 0, output->width, output->height};
  if (!g->hasWorldSuite) {
    // When the output's hint differs from the input's, the output's hint area is handed to the
    // host's fill callback before processing.
    if (!sameRect(output->extent_hint, in->extent_hint) && in->utils && in->utils->fill) {
      HIRect hint = output->extent_hint;
      in->utils->fill(in->effect_ref, nullptr, &hint, output);
    }
    const int32_t hintLeft = in->extent_hint.left;
    // Rounds toward negative infinity to a multiple of 16. Examples: 37 becomes 32, -5 becomes
    // -16, and -16 stays -16.
    int32_t left = hintLeft >= 0 ? hintLeft / kLeftEdgeStep * kLeftEdgeStep
                                 : -((-hintLeft + kLeftEdgeStep - 1) / kLeftEdgeStep * kLeftEdgeStep);
    area = HIRect{left, in->extent_hint.top, in->extent_hint.right, in->extent_hint.bottom};
  }
  if (!clipToWorlds(input, *output, &area)) return kHINoErr;

  HIParamDef* settingsParam = VLParamById(params, g, kVLParamIdSettings);
  HIHandle value = settingsParam && settingsParam->param_type == kHIParamArbitraryData ? settingsParam->u.arb.value
                                                                                       : nullptr;
  VLLockedHandle valueLock(in, value);
  RenderSettings settings;
  // This fails only when the default record cannot be allocated.
  if (!useSettingsValue(in, value, &valueLock, &settings)) return kHIErrOutOfMemory;
  VLSettingsToNativeOrder(settings.record);
  UpdateVLSettingsFromControls(settings.record, params, g);

  // Without sequence data there is only an alert; the pass then runs on the tables as they were
  // last built.
  if (in->sequence_data) {
    if (HIError built = CheckProcessingTableValidity(in, in->sequence_data, settings.record, g)) return built;
    VLLockedHandle seqLock(in, in->sequence_data);
    // The change flag is cleared only after a successful build check.
    if (auto* seq = static_cast<VLSeqData*>(seqLock.data()); seq && seqLock.size() >= kVLSeqDataSize)
      seq->changeFlag = 0;
  } else {
    QVErrorAlert(kAlertTitle, "Sequence data is not allocated in Render", 1);
  }
  // Source and destination offsets are the same because both worlds share one origin.
  return ProcessPixelBuffer(static_cast<const uint8_t*>(input.data), input.row_bytes,
                            static_cast<uint8_t*>(output->data), output->row_bytes, area.right - area.left,
                            area.bottom - area.top, area.left, area.top, area.left, area.top, format, bytesPerPixel,
                            settings.record, g, in);
}

HIError SmartRender(const HIInData* in, HIOutData*, HISmartRenderExtra* extra) {
  if (!in || !extra || !extra->cb || !extra->cb->checkout_layer_pixels || !extra->cb->checkout_output)
    return kHIErrBadCallbackParam;
  HIWorld* input = nullptr;
  HIWorld* output = nullptr;
  // Layer index 1 is checked out as the input pixels.
  HIError err = extra->cb->checkout_layer_pixels(in->effect_ref, 1, &input);
  if (err) return err;
  err = extra->cb->checkout_output(in->effect_ref, &output);
  if (err) return err;
  if (!input || !output) return kHIErrBadCallbackParam;

  VLLockedHandle globalsLock(in, in->global_data);
  auto* g = static_cast<VLGlobalData*>(globalsLock.data());
  if (!g || globalsLock.size() < kVLGlobalDataSize) return kHIErrInternalStructDamaged;
  if (!in->utils || !in->utils->checkout_param || !in->utils->checkin_param) return kHIErrInvalidCallback;
  // The parameter index comes from the identifier table that setup filled in.
  const int32_t settingsIndex = int32_t(g->idToIndex[kVLParamIdSettings]);
  HIParamDef settingsParam{};
  err = in->utils->checkout_param(in->effect_ref, settingsIndex, in->current_time, in->time_step, in->time_scale,
                                  &settingsParam);
  if (err) return err;

  HIError result = kHINoErr;
  {
    VL_EngineLockGuard engine;
    usePool(g);
    FBPixFormat format = 0;
    int32_t bytesPerPixel = 0;
    result = GetPixelFormatAndSize(input, g, g->basicSuite, &format, &bytesPerPixel);
    HIRect area{0, 0, output->width, output->height};
    if (!result && (!worldUsable(*input, bytesPerPixel) || !worldUsable(*output, bytesPerPixel)))
      result = kHIErrBadCallbackParam;
    // When clipping leaves nothing, result stays success and nothing is processed.
    if (!result && clipToWorlds(*input, *output, &area)) {
      HIHandle value = settingsParam.param_type == kHIParamArbitraryData ? settingsParam.u.arb.value : nullptr;
      VLLockedHandle valueLock(in, value);
      RenderSettings settings;
      if (!useSettingsValue(in, value, &valueLock, &settings)) {
        result = kHIErrOutOfMemory;
      } else {
        // Native order first, so that the sliders land in a record that stays readable.
        VLSettingsToNativeOrder(settings.record);
        // Reads each mapped slider at the command's time into the record.
        VLReadControlsByCheckout(in, settings.record, g);
        if (in->sequence_data) result = CheckProcessingTableValidity(in, in->sequence_data, settings.record, g);
        // The area here starts at 0, 0, so it is processed with no offsets.
        if (!result)
          result = ProcessPixelBuffer(static_cast<const uint8_t*>(input->data), input->row_bytes,
                                    static_cast<uint8_t*>(output->data), output->row_bytes, area.right - area.left,
                                    area.bottom - area.top, 0, 0, 0, 0, format, bytesPerPixel, settings.record, g, in);
      }
    }
  }
  // Runs on every path once the parameter checkout has succeeded. Its error is returned only when
  // rendering itself succeeded.
  HIError checkin = in->utils->checkin_param(in->effect_ref, &settingsParam);
  if (extra->cb->checkin_layer_pixels) extra->cb->checkin_layer_pixels(in->effect_ref, 1);
  return result ? result : checkin;
}

// Returns a frame the caller owns, made by FBCreateRGBFrameBuffer, or null on any failure. The
// transfer uses one processor and no pool master.
FBFrameStruct* GetCurrentTimeFrameBuffer(const HIInData* in, const VLGlobalData* globals) {
  if (!in || !in->utils || !in->utils->checkout_param || !in->utils->checkin_param) return nullptr;
  HIParamDef layer{};
  if (in->utils->checkout_param(in->effect_ref, 0, in->current_time, in->time_step, in->time_scale, &layer))
    return nullptr;
  FBFrameStruct* frame = nullptr;
  const HIWorld& w = layer.u.layer;
  // The frame is made before the pixel format is known, and is disposed again when the format or
  // the world proves unusable.
  if (w.data && w.width > 0 && w.height > 0 &&
      FBCreateRGBFrameBuffer(uint32_t(w.width), uint32_t(w.height), &frame, kFBPixFormatPlanarFloat) == kQVNoErr &&
      frame) {
    FBPixFormat format = 0;
    int32_t bytesPerPixel = 0;
    if (GetPixelFormatAndSize(&w, globals, globals ? globals->basicSuite : nullptr, &format, &bytesPerPixel) ||
        !worldUsable(w, bytesPerPixel)) {
      FBDisposeFrameBuffer(frame);
      frame = nullptr;
    } else {
      FBTransferPixToFBFrame(w.data, uint32_t(w.row_bytes), 0, format, frame, 1, nullptr);
    }
  }
  // The layer is checked back in whether or not a frame was made.
  in->utils->checkin_param(in->effect_ref, &layer);
  return frame;
}
