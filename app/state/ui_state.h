// The names the grading application reads its exchange state by: the
// attached block and its segment, what the exchange brought (the
// correction, the input linearization, the frame as it arrived), the host
// and keeping it alive between exchanges, the exchange timer, and the edit
// flags. Each refers into the one state object (app/state/app_state.h),
// which holds them beside the correction, the frames and the pictures.
#pragma once

#include <cstdint>

#include "app/state/view_state.h"
#include "core/frame_buffer.h"
#include "core/settings_record.h"
#include "platform/processes.h"
#include "settings/comm_block.h"

struct TKImage;
struct TKTimer;

// The attached block (block null while no exchange is attached) and the
// segment it came from.
extern CCView& gUIComm;
extern int32_t& gUICommSegment;
// Set once the first block was attached; playback steps only while set.
extern bool& gUICommAttached;
// Set by the first frame imported whole; until then Cut, Copy, Paste and
// the timing test are refused.
extern bool& gImageLoaded;

// The correction as the exchange brought it (after holding its values to
// their ranges): leaving the exchange without OK asks first once the
// working correction differs from it.
extern VL_SettingsStruct& gUIExchangeSettings;

// The application's copy of the input linearization record.
extern uint32_t (&gUILinearization)[8];
// The source frame as it last arrived, before the input linearization
// changed it (planar float, the source frame's size), so that a new record
// is applied to the arriving values and never on top of an earlier one.
extern FBFrameStruct*& gUIArrivedFrame;

// Keep-alive: the clock time (TKNow) until which the application waits for
// the next exchange, and the host process of the last one.
extern double& gKeepAliveDeadline;
extern PLProcessSerial& gUIHostProcess;
// Set when an exchange ended without being finished (its host ended or
// withdrew it, or the application could not go on): the program's exit
// status is then 1.
extern bool& gUIExchangeUnfinished;

// The exchange timer.
extern TKTimer*& gUICommTimer;
// Whether an edit should reprocess at once or after the drag (set by controls).
extern bool& gDragInProgress;
extern bool& gReprocessDeferred;
extern bool& gRedrawRequested;
