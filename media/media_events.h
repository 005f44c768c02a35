// Media events of class 'QVMe' posted to the main thread: a job's
// completion ('MEcm'), and a request for an output file ('MEpl') for
// posters that ask through an event rather than a call.
#pragma once

#include <cstdint>

#include "media/media_errors.h"
#include "media/output_job.h"
#include "platform/fourcc.h"

enum : uint32_t {
  kQVMediaEventClass = QVFourCC("QVMe"),
  kQVMediaEventCompletion = QVFourCC("MEcm"),
  kQVMediaEventPlaceFile = QVFourCC("MEpl"),
};

// Where a movie job's output goes: the chosen folder and file name.
struct QVMediaExportState {
  QVFileRef folder;
  char name[256];
};

struct QVMediaEvent {
  uint32_t eventClass;
  uint32_t kind;
  QVOutputJobParams* params;
  uint32_t result;            // 'MEcm'
  QVMediaExportState* state;  // 'MEpl'
  int32_t* statusWord;        // 'MEpl': the dialog's status is written here
};

// Called on the posting thread after each post, so that the main thread's
// loop drains the events (QVMediaDrainEvents) at its next turn.
using QVMediaWakeProc = void (*)();
// Installs the handler: every post then calls wake (null: posts wait for
// the main thread's next QVMediaDrainEvents).
void QVMediaInstallEventHandler(QVMediaWakeProc wake);
// Makes room for one job's completion to be posted later, so that the post
// cannot fail for memory (a failed post would lose the completion, which owns
// the job): QVMediaErr_InsufficientMemory when there is none. A room not
// used (the job never ran) is given back with QVMediaReleaseCompletion.
QVMediaErr QVMediaReserveCompletion();
void QVMediaReleaseCompletion();
// Any thread. A completion takes a room reserved for it; without one it
// makes room, which may fail for memory.
QVMediaErr QVMediaPostJobCompletion(QVOutputJobParams* params, uint32_t result);
QVMediaErr QVMediaPostPlaceFile(QVOutputJobParams* params, QVMediaExportState* state, int32_t* statusWord);
// Main thread: handles the events posted so far; returns how many.
int QVMediaDrainEvents();
// Events posted and not yet handled. A job task posts its completion
// before it stops counting as outstanding, so no outstanding jobs and no
// pending events means every completion has run.
uint32_t QVMediaPendingEvents();
// kQVErrNotHandled for another class.
QVStatus QVMediaEventHandler(const QVMediaEvent* event);
// Main thread: asks the installed save question (QVMediaInstallSaveQuestion)
// "Save Output As", suggesting the output name without its extension; on
// acceptance the folder and name go into the state and the record. The
// answer's status (-128 when cancelled or when no question is installed).
int32_t QVMediaRequestSaveFile(QVOutputJobParams* params, QVMediaExportState* state);
