// Laying the source clip off to tape: File > Export > "Lay Off to Tape..."
// plays the clip, after a leader of test patterns and with linear timecode
// as its sound, out to the video output device chosen as the External
// Preview Device, while the tape deck on the serial line the dialog names
// records it.
#pragma once

#include "platform/status.h"

// Asks for the deck's line and the leader, opens the line and starts the
// job on a task of its own; its end is shown when it comes (an alert when
// it fails). kQVErrParam (after an alert) without a clip loaded as the
// source, without a video output device, while a lay-off runs or when the
// line cannot be opened; kQVErrCancelled when the dialog is cancelled.
QVStatus StartInfillCommand();

// True while a lay-off runs, until its end has been shown.
bool InfillJobRunning();

// Waits for a lay-off under way to end (the application is about to quit):
// the deck is told to hold still at the end of the clip as ever.
void StopInfillJob();
