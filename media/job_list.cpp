// The job list: singly linked nodes in order of addition under one lock, a
// counter handing out ids and a dirty flag for the list control. Rows are
// added after the lock is released and removed before it is taken, by a
// blocking call on the main thread, so a job never holds the lock while it
// waits for the main thread.

#include "media/job_list.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "media/output_job.h"
#include "platform/main_thread.h"

namespace {

struct Node {
  uint32_t id;
  QVOutputJob* job;
  Node* next;
};

// Two locks: lock guards the chain, the counter and the job fields that QVJobListItemData and
// QVJobListSetOutputName touch, while browserLock guards only the browser. dirty is atomic, so
// QVJobListMarkDirty and QVJobListTakeDirty take neither lock.
struct JobList {
  std::mutex lock;
  Node* head = nullptr;
  uint32_t counter = 0;
  std::atomic<bool> dirty{false};
  std::mutex browserLock;
  QVJobListBrowser browser{};
  bool hasBrowser = false;
};

JobList& List() {
  static JobList* list = new JobList;  // background tasks may outlive static destruction
  return *list;
}

struct RowCall {
  bool add;
  uint32_t id;
};

// The browser is copied under browserLock and called after it is released, so a row callback that
// calls QVJobListSetBrowser does not block on that lock. With no browser installed the call does
// nothing.
void* RowOnMain(void* parameter) {
  const RowCall* call = static_cast<const RowCall*>(parameter);
  JobList& l = List();
  QVJobListBrowser b;
  {
    std::lock_guard<std::mutex> hold(l.browserLock);
    if (!l.hasBrowser) return nullptr;
    b = l.browser;
  }
  if (call->add && b.addRow) b.addRow(b.context, call->id);
  if (!call->add && b.removeRow) b.removeRow(b.context, call->id);
  return nullptr;
}

// snprintf truncates to size - 1 bytes and always terminates; a null source gives an empty text.
void CopyText(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from ? from : ""); }

// The last component of a path.
const char* FileName(const char* path) {
  // "/a/b/clip.mov" gives "clip.mov"; a path with no slash comes back whole.
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

void QVJobListSetBrowser(const QVJobListBrowser* browser) {
  JobList& l = List();
  std::lock_guard<std::mutex> hold(l.browserLock);
  l.hasBrowser = browser != nullptr;
  l.browser = browser ? *browser : QVJobListBrowser{};
}

QVStatus QVJobListAdd(QVOutputJob* job, uint32_t* outId) {
  JobList& l = List();
  // The node is allocated before the lock is taken, so a failed allocation returns without using
  // an id or touching the list.
  Node* node = new (std::nothrow) Node{0, job, nullptr};
  if (!node) return kQVErrMemory;
  {
    std::lock_guard<std::mutex> hold(l.lock);
    // Pre-increment makes the first id 1, then 2, 3 and so on in order of addition.
    node->id = ++l.counter;
    Node** tail = &l.head;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    l.dirty = true;
  }
  const uint32_t id = node->id;
  if (outId) *outId = id;
  // call lives on this stack; this is safe only because PLCallOnMainThread blocks until RowOnMain
  // has run.
  RowCall call{true, id};
  PLCallOnMainThread(RowOnMain, &call);
  return kQVNoErr;
}

QVStatus QVJobListRemove(uint32_t id) {
  JobList& l = List();
  // The row goes before the node, so the browser never shows a row whose node is already gone.
  RowCall call{false, id};
  PLCallOnMainThread(RowOnMain, &call);
  std::lock_guard<std::mutex> hold(l.lock);
  // Walking the links rather than the nodes unlinks the head and inner nodes the same way; only
  // the first match is removed, and an unknown id still returns kQVNoErr.
  for (Node** link = &l.head; *link; link = &(*link)->next) {
    if ((*link)->id != id) continue;
    Node* gone = *link;
    *link = gone->next;
    delete gone;
    l.dirty = true;
    break;
  }
  return kQVNoErr;
}

bool QVJobListCancel(uint32_t id) {
  JobList& l = List();
  // Under the lock: a job leaves the list before its record goes away.
  std::lock_guard<std::mutex> hold(l.lock);
  for (Node* node = l.head; node; node = node->next) {
    if (node->id != id) continue;
    if (node->job) QVMediaCancelOutputJob(node->job);
    // A listed node whose job is null answers false, as an unknown id does.
    return node->job != nullptr;
  }
  return false;
}

void QVJobListMarkDirty() { List().dirty = true; }

void QVJobListSetOutputName(QVOutputJob* job, const char* name) {
  if (!job || !name) return;
  JobList& l = List();
  {
    std::lock_guard<std::mutex> hold(l.lock);
    // Both copies are written under lock because QVJobListItemData reads them under the same lock.
    CopyText(job->name, sizeof job->name, name);
    CopyText(job->params.outputName, sizeof job->params.outputName, name);
  }
  l.dirty = true;
}

bool QVJobListTakeDirty() { return List().dirty.exchange(false); }

size_t QVJobListIds(uint32_t* ids, size_t capacity) {
  JobList& l = List();
  std::lock_guard<std::mutex> hold(l.lock);
  size_t n = 0;
  // Every node is counted, even past capacity, so a caller can size its array. For example, five
  // nodes with capacity 3 fill three ids and return 5; null ids returns the count alone.
  for (Node* node = l.head; node; node = node->next, ++n)
    if (ids && n < capacity) ids[n] = node->id;
  return n;
}

void QVJobListFreeAll() {
  JobList& l = List();
  std::lock_guard<std::mutex> hold(l.lock);
  // Only nodes are freed; no removeRow is sent, so any rows the browser holds stay.
  while (Node* node = l.head) {
    l.head = node->next;
    delete node;
  }
}

const char* QVJobKindText(uint32_t kind, uint32_t outputFormat) {
  static const char* const kKinds[] = {"Primary Backup", "Secondary Backup", "Tertiary Backup", "Project Backup",
                                       "Primary Verify", "Secondary Verify", "Tertiary Verify", "Project Verify"};
  static const char* const kFormats[] = {"", "QuickTime", "Apple Device", "DPX Sequence", "JPEG Sequence",
                                         "TIFF Sequence"};
  // Kinds 1 to 8 index the table from zero: kind 5 gives "Primary Verify". For generate-output
  // jobs, outputFormat 2 gives "QuickTime".
  if (kind >= 1 && kind <= 8) return kKinds[kind - 1];
  if (kind != kQVJobKindGenerateOutput) return "";
  if (outputFormat >= 1 && outputFormat <= 6) return kFormats[outputFormat - 1];
  return "Generate Output";
}

const char* QVJobStatusText(uint32_t status) {
  switch (status) {
    case kQVJobRunning: return "Running";
    case kQVJobFinalizing: return "Finalizing";
    case kQVJobCanceling: return "Canceling";
    case kQVJobPaused: return "Paused";
    default: return "Pending";
  }
}

QVStatus QVJobListItemData(uint32_t id, uint32_t property, QVJobItemData* data, bool setValue) {
  // The cell is cleared first, so hasData stays false on every early return that does not set it.
  if (setValue || !data) return kQVErrPropertyNotSupported;
  *data = QVJobItemData{};
  switch (property) {
    case kQVJobPropertyProgress:
    case kQVJobPropertyTask:
    case kQVJobPropertyType:
    case kQVJobPropertyStatus:
      break;
    // These answers do not depend on the id, so no lookup or lock is needed.
    case kQVJobPropertyIsActive:
      data->flag = true;
      data->hasData = true;
      return kQVNoErr;
    case kQVJobPropertyIsEditable:
      data->flag = false;
      data->hasData = true;
      return kQVNoErr;
    case kQVJobPropertyIsContainer:
      return kQVNoErr;
    default:
      return kQVErrPropertyNotSupported;
  }
  JobList& l = List();
  std::lock_guard<std::mutex> hold(l.lock);
  const Node* node = l.head;
  while (node && node->id != id) node = node->next;
  // An unknown id or a node without a job returns kQVNoErr with hasData false.
  if (!node || !node->job) return kQVNoErr;
  const QVOutputJob& job = *node->job;
  data->hasData = true;
  switch (property) {
    case kQVJobPropertyProgress: {
      const float p = job.progress;
      data->minimum = 0;
      data->maximum = 1000;
      // Progress is clamped to 0..1 and scaled. For example, 0.4567 gives 456.7, which rounds to
      // 457; 1.5 gives 1000; NaN or infinity gives 0.
      data->value = std::isfinite(p) ? int32_t(std::lround(std::fmin(std::fmax(p, 0.0f), 1.0f) * 1000)) : 0;
      break;
    }
    case kQVJobPropertyTask:
      // Backup and verify kinds show the job's name; other kinds show the chosen output name, else
      // the output folder's last path component.
      if (job.kind >= 1 && job.kind <= 8) {
        CopyText(data->text, sizeof data->text, job.name);
      } else {
        // The output's name: the file of a movie, the sequence's base name.
        const QVFileRef* folder = job.params.outputFolder.ref;
        if (job.params.outputName[0]) CopyText(data->text, sizeof data->text, job.params.outputName);
        else if (folder) CopyText(data->text, sizeof data->text, FileName(folder->path));
      }
      break;
    case kQVJobPropertyType:
      CopyText(data->text, sizeof data->text, QVJobKindText(job.kind, job.outputFormat));
      break;
    // Only the status property reaches here, because the first switch let just four properties
    // through.
    default:
      CopyText(data->text, sizeof data->text, QVJobStatusText(__atomic_load_n(&job.status, __ATOMIC_ACQUIRE)));
      break;
  }
  return kQVNoErr;
}
