// velmora-ui --hand-over: the application's small mode, which shows the
// windows a program without a window system hands to it (the 32-bit
// effect's about box, file panels and context menus; records and events in
// platform/ui/ui_hand_over.h) and answers with what the person chose. It
// serves the one host process named by VELMORA_HAND_OVER_HOST (its serial
// number) and ends when that process ends, or on SIGTERM or SIGINT. Each
// window shown is said in the log ("hand-over: ...").
#pragma once

#include "app/shell/startup.h"
#include "platform/message_route.h"

// Runs the service; the exit status (2 without a host to serve, 1 when the
// window system or the message route cannot be had).
int UIRunHandOverService(const UIOptions& options);

// The route's handlers for the three requests; installing them opens the
// route. A request that is not one whole record of its kind is refused
// (kQVErrParam) before anything is shown; without a running toolkit nothing
// is shown and the answer is "cancelled" (kQVErrCancelled).
void UIInstallHandOverHandlers();
QVStatus UIHandOverAbout(const PLMessage& message, PLDescriptor* reply, void* refcon);
QVStatus UIHandOverFilePanel(const PLMessage& message, PLDescriptor* reply, void* refcon);
QVStatus UIHandOverMenu(const PLMessage& message, PLDescriptor* reply, void* refcon);
