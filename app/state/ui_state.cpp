/*
 * Binds each exchange-state name to its member of gUIState. Reading or writing through a name
 * therefore reads or writes the one state object; no storage of its own is kept here.
 */
#include "app/state/ui_state.h"

#include "app/state/app_state.h"

CCView& gUIComm = gUIState.exchange.comm;
int32_t& gUICommSegment = gUIState.exchange.commSegment;
bool& gUICommAttached = gUIState.exchange.commAttached;
bool& gImageLoaded = gUIState.imageLoaded;
VL_SettingsStruct& gUIExchangeSettings = gUIState.exchangeSettings;
// A reference to the whole eight-element array, so its size stays part of the type.
uint32_t (&gUILinearization)[8] = gUIState.linearization;
FBFrameStruct*& gUIArrivedFrame = gUIState.arrivedFrame;
double& gKeepAliveDeadline = gUIState.exchange.keepAliveDeadline;
PLProcessSerial& gUIHostProcess = gUIState.exchange.hostProcess;
bool& gUIExchangeUnfinished = gUIState.exchange.exchangeUnfinished;
TKTimer*& gUICommTimer = gUIState.exchange.commTimer;
bool& gDragInProgress = gUIState.dragInProgress;
bool& gReprocessDeferred = gUIState.reprocessDeferred;
bool& gRedrawRequested = gUIState.redrawRequested;
