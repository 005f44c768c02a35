// The media event queue: posts from job tasks, drained on the main thread.

#include "media/media_events.h"

#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "media/output_internal.h"

namespace media {
// Tests make room for events fail while set.
std::atomic<bool> gFailEventRoom{false};
}  // namespace media

namespace {

// The events in posting order. There is always room for the completions
// reserved (capacity >= size + reserved), so their posts never allocate.
struct EventQueue {
  std::mutex lock;
  std::vector<QVMediaEvent> events;
  size_t reserved = 0;
  QVMediaWakeProc wake = nullptr;
};

EventQueue& Queue() {
  static EventQueue* queue = new EventQueue;  // tasks may post after static destruction begins
  return *queue;
}

// Makes room for `more` events beyond those queued and reserved; the queue's
// lock is held.
bool MakeRoom(EventQueue& q, size_t more) {
  if (media::gFailEventRoom.load()) return false;
  try {
    q.events.reserve(q.events.size() + q.reserved + more);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Queues the event, into a reserved room when `reserved`, and wakes the
// main thread.
QVMediaErr Post(const QVMediaEvent& e, bool reserved) {
  EventQueue& q = Queue();
  QVMediaWakeProc wake;
  {
    std::lock_guard<std::mutex> hold(q.lock);
    if (reserved && q.reserved > 0) {
      --q.reserved;
    } else if (!MakeRoom(q, 1)) {
      return QVMediaErr_InsufficientMemory;
    }
    q.events.push_back(e);  // within the capacity: does not allocate
    wake = q.wake;
  }
  if (wake) wake();
  return QVMediaErr_NoErr;
}

}  // namespace

QVMediaErr QVMediaReserveCompletion() {
  EventQueue& q = Queue();
  std::lock_guard<std::mutex> hold(q.lock);
  if (!MakeRoom(q, 1)) return QVMediaErr_InsufficientMemory;
  ++q.reserved;
  return QVMediaErr_NoErr;
}

void QVMediaReleaseCompletion() {
  EventQueue& q = Queue();
  std::lock_guard<std::mutex> hold(q.lock);
  if (q.reserved > 0) --q.reserved;
}

void QVMediaInstallEventHandler(QVMediaWakeProc wake) {
  EventQueue& q = Queue();
  std::lock_guard<std::mutex> hold(q.lock);
  q.wake = wake;
}

QVMediaErr QVMediaPostJobCompletion(QVOutputJobParams* params, uint32_t result) {
  return Post(QVMediaEvent{kQVMediaEventClass, kQVMediaEventCompletion, params, result, nullptr, nullptr}, true);
}

QVMediaErr QVMediaPostPlaceFile(QVOutputJobParams* params, QVMediaExportState* state, int32_t* statusWord) {
  return Post(QVMediaEvent{kQVMediaEventClass, kQVMediaEventPlaceFile, params, 0, state, statusWord}, false);
}

int QVMediaDrainEvents() {
  EventQueue& q = Queue();
  int count = 0;
  for (;;) {
    QVMediaEvent e;
    {
      std::lock_guard<std::mutex> hold(q.lock);
      if (q.events.empty()) break;
      e = q.events.front();
      q.events.erase(q.events.begin());
    }
    // Every queued event is of this class; its handler answers nothing the queue needs.
    QVIgnoreStatus(QVMediaEventHandler(&e));
    ++count;
  }
  return count;
}

uint32_t QVMediaPendingEvents() {
  EventQueue& q = Queue();
  std::lock_guard<std::mutex> hold(q.lock);
  return uint32_t(q.events.size());
}

QVStatus QVMediaEventHandler(const QVMediaEvent* e) {
  if (!e || e->eventClass != kQVMediaEventClass) return kQVErrNotHandled;
  if (e->kind == kQVMediaEventCompletion) {
    if (e->params && e->params->completion) e->params->completion(e->params, e->result);
    return kQVNoErr;
  }
  if (e->kind == kQVMediaEventPlaceFile) {
    const int32_t status = e->params && e->state ? QVMediaRequestSaveFile(e->params, e->state) : kQVErrParam;
    if (e->statusWord) *e->statusWord = status;
    return kQVNoErr;
  }
  return kQVErrNotHandled;
}

int32_t QVMediaRequestSaveFile(QVOutputJobParams* params, QVMediaExportState* state) {
  std::string suggested = params->outputName;
  const size_t dot = suggested.find_last_of('.');
  std::string extension;
  if (dot != std::string::npos && dot > 0) {
    extension = suggested.substr(dot + 1);
    suggested.resize(dot);
  }
  const QVMediaSaveQuestion question{"Save Output As", "", int32_t(QVFourCC("QVso")),
                                     extension.empty() ? nullptr : extension.c_str(), suggested.c_str(), false};
  QVFileRef folder{};
  std::string name;
  bool replacing = false;  // a movie's panel asks before replacing a file; the writer replaces it whole
  const QVStatus status = media::AskSavePlace(question, &folder, &name, &replacing);
  if (status != kQVNoErr) return status;
  if (name.size() >= sizeof params->outputName) return kQVErrParam;
  state->folder = folder;
  std::snprintf(state->name, sizeof state->name, "%s", name.c_str());
  std::snprintf(params->outputName, sizeof params->outputName, "%s", name.c_str());
  params->outputFolder.ref = &state->folder;
  return kQVNoErr;
}
