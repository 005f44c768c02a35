// The exchange's clip as the source of an output job. The clip has no file:
// each frame is asked of the host at its time over the exchange (on the
// main thread, which owns the block), turned into a planar float frame and
// linearized as the window's frame is, so the render is what the window
// shows. The block's current time is put back after every request: the
// window stays on its frame while the job runs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/commands/app_commands.h"
#include "app/shell/host_link.h"
#include "app/state/service_hooks.h"
#include "app/state/ui_state.h"
#include "app/state/views_hooks.h"
#include "core/pixel_transfer.h"
#include "core/task_pool.h"
#include "media/media_errors.h"
#include "media/output_job.h"
#include "platform/main_thread.h"

namespace {

// What the job's reader needs to know of the exchange it was started in.
struct HostClip {
  uint64_t host;     // the host process
  int32_t timeStep;  // host time of one frame
  CCGeometry geometry;
};

struct FrameRead {
  const HostClip* clip;
  FBFrameStruct* frame;
  int64_t frameNumber;
  char* why;
  size_t whySize;
  uint32_t result;
};

// Whether two readings of the exchange's geometry describe the same frames.
bool SameFrames(const CCGeometry& a, const CCGeometry& b) {
  return a.width == b.width && a.height == b.height && a.pixelFormat == b.pixelFormat && a.rowBytes == b.rowBytes;
}

uint32_t Refuse(FrameRead* read, uint32_t code, const char* why) {
  std::snprintf(read->why, read->whySize, "%s", why);
  return code;
}

uint32_t ReadOnMain(FrameRead* read) {
  const HostClip& clip = *read->clip;
  CCGeometry now;
  if (!gUIComm.block || !gUICommAttached || UICommHostSerial() != clip.host ||
      CCReadGeometry(gUIComm, &now) != kQVNoErr)
    return Refuse(read, QVMediaErr_MediaOffline, "the host's exchange has ended");
  if (!SameFrames(now, clip.geometry)) return Refuse(read, QVMediaErr_MediaOffline, "the host's clip has changed");
  if (int64_t(read->frame->width) != now.width || int64_t(read->frame->height) != now.height)
    return Refuse(read, QVMediaErr_InvalidFrameBuffer, "the frame is not of the clip's size");
  const int64_t time = read->frameNumber * clip.timeStep;
  if (time > INT32_MAX) return Refuse(read, QVMediaErr_ParameterError, "the time is past the host's clock");
  const uint32_t saved = CCGet32(gUIComm, CC_OFFSET(currentTime));
  CCSet32(gUIComm, CC_OFFSET(currentTime), uint32_t(time));
  std::vector<uint8_t> pixels;
  QVStatus status = kQVNoErr;
  try {
    status = UICommRequestFrame(&pixels);
  } catch (const std::bad_alloc&) {
    pixels.clear();
    status = kQVErrMemory;
  }
  CCSet32(gUIComm, CC_OFFSET(currentTime), saved);
  if (status != kQVNoErr) {
    char why[128];
    std::snprintf(why, sizeof why, "the host's message route refused the request (error %d)", int(status));
    return Refuse(read, QVMediaErr_MediaOffline, why);
  }
  if (pixels.size() < now.frameBytes) {
    char why[128];
    std::snprintf(why, sizeof why, "the host gave no frame at time %lld", static_cast<long long>(time));
    return Refuse(read, QVMediaErr_MediaOffline, why);
  }
  FBTransferPixToFBFrame(pixels.data(), uint32_t(now.rowBytes), 0, now.pixelFormat, read->frame, gNumProcessors,
                         &gVLMPMaster);
  UIHooks().applyInputLinearization(read->frame, gUILinearization);
  return QVMediaErr_NoErr;
}

QVMediaErr ReadHostFrame(FBFrameStruct* frame, int64_t frameNumber, void* refcon, char* why, size_t whySize) {
  FrameRead read{static_cast<const HostClip*>(refcon), frame, frameNumber, why, whySize, 0};
  PLCallOnMainThread(
      [](void* p) -> void* {
        auto* r = static_cast<FrameRead*>(p);
        r->result = ReadOnMain(r);
        return nullptr;
      },
      &read);
  return read.result;
}

// The exchanges jobs were started in, each kept for the program's life: a
// job holds a pointer to its own until its end, and jobs started in one
// exchange share it. Stays global: the output jobs run on the job queue's
// thread and outlive a fresh application context (UIDisposeContexts), so the
// clips they point to cannot live in the shell's record.
std::vector<std::unique_ptr<HostClip>> gHostClips;

const HostClip* KeepHostClip(const HostClip& clip) {
  for (const auto& kept : gHostClips)
    if (kept->host == clip.host && kept->timeStep == clip.timeStep && SameFrames(kept->geometry, clip.geometry))
      return kept.get();
  gHostClips.push_back(std::make_unique<HostClip>(clip));
  return gHostClips.back().get();
}

bool HostClipForOutput(QVOutputClip* out) {
  if (!gUIComm.block || !gUICommAttached) return false;
  CCGeometry g;
  if (CCReadGeometry(gUIComm, &g) != kQVNoErr) return false;
  const int32_t step = int32_t(CCGet32(gUIComm, CC_OFFSET(timeStep)));
  const int32_t last = int32_t(CCGet32(gUIComm, CC_OFFSET(lastFrameTime)));
  if (step <= 0 || last < 0) return false;
  const HostClip* kept = nullptr;
  try {
    kept = KeepHostClip(HostClip{UICommHostSerial(), step, g});
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memset(out, 0, sizeof *out);
  out->reader = ReadHostFrame;
  out->refcon = const_cast<HostClip*>(kept);
  out->frameCount = int64_t(last) / step + 1;
  out->width = uint32_t(g.width);
  out->height = uint32_t(g.height);
  // The clip's timecode as the window's readouts count it: from 0 at the
  // host's rate, drop-frame only at the 1000/1001 rates.
  int32_t rate100 = 0, mode = 0, drop = 0, field = 0, perFoot = 0;
  ViewsHooksInForce().hostTimecodeFormat(&rate100, &mode, &drop, &field, &perFoot);
  if (rate100 <= 0) {
    const int64_t scale = int64_t(CCGet32(gUIComm, CC_OFFSET(timeScale)));
    rate100 = int32_t(std::clamp<int64_t>(scale * 100 / step, 1, 100000));
  }
  out->rate100 = uint32_t(rate100);
  out->dropFrame = drop != 0 && (rate100 == 2997 || rate100 == 5994);
  out->timecodeStart = 0;
  std::snprintf(out->name, sizeof out->name, "Host Clip");
  return true;
}

}  // namespace

void UIInstallHostClipOutput() { AppServices().hostClipForOutput = HostClipForOutput; }
