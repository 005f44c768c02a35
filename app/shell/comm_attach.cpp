// Attaching the plug-in's block: only a segment this user made and no one
// else may reach, large enough for the header, in one of the two byte
// orders, of version 7, posted by the host process that made it while it
// still runs, and taken by one application only.
#include <cstdio>
#include <string>

#include "app/shell/host_link.h"
#include "app/shell/shell_context.h"
#include "app/state/ui_state.h"
#include "app/views/image_pane.h"
#include "app/views/transport_bar.h"
#include "platform/log.h"
#include "platform/shared_memory.h"
#include "platform/ui/toolkit.h"

namespace {

void wrongVersion(const CCView& v, uint32_t version) {
  char line[160];
  std::snprintf(line, sizeof line,
                "Wrong CCUIComm structure version; received 0x%lx, expected 0x%lx; Mis-matched plug-in and UI versions?\n",
                static_cast<unsigned long>(version), static_cast<unsigned long>(kCCVersion));
  PLLogWrite("Velmora", line);
  // The plug-in reads the state in its own order, which is unknown here.
  CCSet32(v, CC_OFFSET(state), kCCStateFailed);
}

// Said once for each segment: the timer looks for the block ten times a second.
void sayRefused(int32_t id, const std::string& reason) {
  ShellContext& ctx = ShellCtx();
  ctx.said.refusal = reason;
  if (ctx.said.foreignSegment == id) return;
  ctx.said.foreignSegment = id;
  char line[300];
  std::snprintf(line, sizeof line, "the exchange's shared memory (key 0x%08X) %s; it is not used",
                unsigned(CCExchangeKey()), reason.c_str());
  PLLogWrite("Velmora", line);
}

void retryLater() {
  if (gUICommTimer) TKSetTimerNextFire(gUICommTimer, 0.1);
}

}  // namespace

const std::string& UICommRefusal() { return ShellCtx().said.refusal; }

uint64_t UICommHostSerial() {
  if (!gUIComm.block) return 0;
  return uint64_t(CCGet32(gUIComm, CC_OFFSET(hostSerial))) |
         (uint64_t(CCGet32(gUIComm, CC_OFFSET(hostSerial) + 4)) << 32);
}

void UICommSyncReadouts() {
  for (int32_t i = 0; i < ImagePaneRegisteredCount(); ++i) TransportSyncPosition(ImagePaneRegistered(i));
}

uint32_t UICommState() { return gUIComm.block ? CCGet32(gUIComm, CC_OFFSET(state)) : 0; }

void UICommSetState(uint32_t state) {
  if (gUIComm.block) CCSet32(gUIComm, CC_OFFSET(state), state);
}

void UICommDetach(bool remove) {
  if (gUIComm.block) PLShmDetach(gUIComm.block);
  // A segment that will not go is found stale and removed by the next exchange.
  if (remove && gUICommSegment >= 0) QVIgnoreStatus(PLShmRemove(gUICommSegment));
  gUIComm = CCView{};
  gUICommSegment = -1;
}

UIAttachResult UICommAttach() {
  int32_t id = -1;
  PLShmInfo info;
  if (PLShmOpen(CCExchangeKey(), &id) || PLShmStat(id, &info) || info.size < kCCAttachBytes) {
    retryLater();
    return kUINoBlock;
  }
  // Another user may make a segment under the key once the host's is gone,
  // hand it to this user and open it: only a segment this user made and no
  // one else may reach is read.
  std::string reason;
  if (!PLShmIsPrivateToUser(info, &reason)) {
    sayRefused(id, reason);
    retryLater();
    return kUIForeignBlock;
  }
  void* address = PLShmAttach(id);
  if (!address) {
    retryLater();
    return kUINoBlock;
  }
  CCView v{static_cast<CCUIComm*>(address), info.size, false};
  const uint32_t version = CCGet32(v, CC_OFFSET(version));
  if (version == kCCVersionSwapped) {
    v.swapped = true;
  } else if (version != kCCVersion) {
    wrongVersion(v, version);
    PLShmDetach(address);
    return kUIWrongVersion;
  }
  gUIComm = v;
  gUICommSegment = id;
  const uint64_t host = UICommHostSerial();
  if (host == 0 || UICommState() == kCCStateCreated) {
    UICommDetach(false);
    return kUINoBlock;
  }
  if (!PLProcessIsAlive(host)) {
    // Left by a host that ended: removed so that the next host can make its own.
    UICommDetach(true);
    return kUINoBlock;
  }
  // The host posts its block in the segment it made: the serial must name,
  // by id and start time, the live process that created the segment.
  if ((host >> 32) == 0 || PLProcessIDOf(host) != info.creatorPID) {
    char text[160];
    std::snprintf(text, sizeof text, "names a host process (%d) that did not make it",
                  int(PLProcessIDOf(host)));
    UICommDetach(false);
    sayRefused(id, text);
    retryLater();
    return kUIForeignBlock;
  }
  // The block is claimed by turning it from posted to working in one step:
  // of two applications, one takes it and the other finds it taken.
  if (!CCCompareAndSet32(gUIComm, CC_OFFSET(state), kCCStatePosted, kCCStateWorking)) {
    const uint32_t now = UICommState();
    UICommDetach(false);
    const bool worked = now == kCCStateWorking || now == kCCStateWantChunk || now == kCCStateChunkReady;
    return worked ? kUITaken : kUINoBlock;  // done or failed: the host is about to remove it
  }
  return kUIAttached;
}
