// The central update during a drag: the values after the stages before the
// one the dragged control changes are kept at the drag's first step, and
// every later step runs the pass only from that stage on. The kept values
// go when the button is let go or the source frame changes.
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/views/central_update.h"
#include "app/views/views_context.h"
#include "core/process_image.h"
#include "core/process_pass.h"
#include "core/stage_changes.h"
#include "platform/input_state.h"
#include "platform/ui/ui_event.h"

namespace {

constexpr uint32_t kPrimaryButton = 1u;
constexpr size_t kBlockAlignment = 64;

bool sameGeometry(const FBFrameStruct& a, const FBFrameStruct& b) {
  return a.baseAddr == b.baseAddr && a.width == b.width && a.height == b.height && a.rowBytes == b.rowBytes &&
         a.planeBytes == b.planeBytes && a.pixelFormat == b.pixelFormat;
}

// Three planes of the source's geometry over the kept block, the block made
// (uncleared: the pass writes it whole) or reused.
bool makePlanes(KeptPassStage& k, const FBFrameStruct& source) {
  const size_t bytes = (size_t(source.planeBytes) * 3 + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
  if (!k.block || k.blockBytes != bytes) {
    k.block.reset(static_cast<uint8_t*>(std::aligned_alloc(kBlockAlignment, bytes)));
    k.blockBytes = k.block ? bytes : 0;
    if (!k.block) return false;
  }
  k.planes = source;
  k.planes.baseAddr = k.block.get();
  k.planes.planeCount = 3;
  k.planes.allocation = nullptr;
  return true;
}

// Keeps the values before `stage` of the source and runs the rest into
// result; false, with nothing kept, when the pass cannot run so.
bool keepAndRun(KeptPassStage& k, const FBFrameStruct* source, FBFrameStruct* result,
                const VL_SettingsStruct& settings, uint32_t stage) {
  if (!k.settings) k.settings.reset(new (std::nothrow) VL_SettingsStruct);
  if (!k.settings || !makePlanes(k, *source) ||
      ProcessImageStages(source, source, &k.planes, 0, stage) != kQVNoErr ||
      ProcessImageStages(source, &k.planes, result, stage, kVLStageEnd) != kQVNoErr) {
    ForgetKeptStage();
    return false;
  }
  *k.settings = settings;
  k.stage = stage;
  k.source = source;
  k.sourceGeometry = *source;
  // The values go as the button is let go.
  TKSetButtonsReleasedProc(ForgetKeptStage);
  return true;
}

}  // namespace

void ForgetKeptStage() {
  KeptPassStage& k = ViewsCtx().keptStage;
  k.block.reset();
  k.blockBytes = 0;
  k.planes = FBFrameStruct{};
  k.stage = 0;
  k.source = nullptr;
}

uint32_t KeptStageInUse() { return ViewsCtx().keptStage.stage; }

bool ProcessFromKeptStage(const FBFrameStruct* source, FBFrameStruct* result, const VL_SettingsStruct* settings) {
  KeptPassStage& k = ViewsCtx().keptStage;
  if (!(PLGetMouseButtons() & kPrimaryButton) || !source || !result || !settings) {
    ForgetKeptStage();
    return false;
  }
  if (k.stage && (k.source != source || !sameGeometry(k.sourceGeometry, *source))) ForgetKeptStage();
  if (k.stage) {
    // Every stage before the kept one is as it was when the values were
    // kept: they stand for this record too.
    const uint32_t stage = VL_FirstStageChanged(*k.settings, *settings);
    if (stage >= k.stage) return ProcessImageStages(source, &k.planes, result, k.stage, kVLStageEnd) == kQVNoErr;
    // The edit reaches further back than the kept values: keep afresh.
    return stage > 0 && keepAndRun(k, source, result, *settings, stage);
  }
  // The drag's first step: the stage it changes, told from the record of the
  // last picture.
  if (!k.last) return false;
  const uint32_t stage = VL_FirstStageChanged(*k.last, *settings);
  return stage > 0 && stage < kVLStageEnd && keepAndRun(k, source, result, *settings, stage);
}

void NoteProcessedRecord(const VL_SettingsStruct* settings) {
  KeptPassStage& k = ViewsCtx().keptStage;
  if (!settings) return;
  if (!k.last) k.last.reset(new (std::nothrow) VL_SettingsStruct);
  if (k.last) *k.last = *settings;
}
