// Starting output jobs: the record's checks, background tasks with their
// job-list entries and the gate on how many run at once, sequence naming,
// and the DPX, JPEG and TIFF sequence generators.

#include "media/output_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/dpx_frame_writer.h"
#include "media/job_list.h"
#include "media/media_errors.h"
#include "media/media_events.h"
#include "media/output_internal.h"
#include "platform/file_contents.h"
#include "platform/main_thread.h"
#include "platform/mp_task.h"
#include "platform/processes.h"
#include "platform/sync.h"
#include "platform/trusted_path.h"
#include "support/alerts.h"
#include "support/output_file.h"

namespace media {
// Tests make the next task creation fail.
std::atomic<bool> gFailNextJobTask{false};
}  // namespace media

namespace {

// Codec libraries need more than the 64 KB a task could otherwise have.
constexpr size_t kJobTaskStack = 4u << 20;

struct Counters {
  std::mutex lock;
  uint32_t outstanding = 0;
  uint32_t running = 0;
  uint32_t maximum = 1;
  struct Finished {
    MPQueue* queue;
    MPTask* task;
  };
  std::vector<Finished> tasks;  // started tasks, joined once they have ended
};

Counters& Jobs() {
  static Counters* counters = new Counters;
  return *counters;
}

// Joins the tasks that have ended and frees their queues.
void ReapEndedTasks() {
  Counters& c = Jobs();
  std::vector<Counters::Finished> ended;
  {
    std::lock_guard<std::mutex> hold(c.lock);
    for (size_t i = 0; i < c.tasks.size();) {
      intptr_t word = 0;
      if (MPWaitOnQueue(c.tasks[i].queue, &word, nullptr, nullptr, 0) == kQVNoErr) {
        ended.push_back(c.tasks[i]);
        c.tasks.erase(c.tasks.begin() + std::ptrdiff_t(i));
      } else {
        ++i;
      }
    }
  }
  for (const Counters::Finished& f : ended) {
    MPTerminateTask(f.task);
    MPDeleteQueue(f.queue);
  }
}

using Generator = QVMediaErr (*)(QVOutputJobParams*);

QVMediaErr GenerateJPEG(QVOutputJobParams* p) { return QVMediaGenerateImageSequence(p, QVFourCC("JPEG")); }
QVMediaErr GenerateTIFF(QVOutputJobParams* p) { return QVMediaGenerateImageSequence(p, QVFourCC("TIFF")); }

// The generators and task entries by output format.
struct FormatRow {
  uint32_t format;
  Generator generator;
  MPTaskProc task;
};
const FormatRow kFormats[] = {
    {kQVOutputMovie, QVMediaGenerateQuickTime, QVMediaQuickTimeTask},
    {kQVOutputDevice, QVMediaGenerateQuickTime, QVMediaQuickTimeTask},
    {kQVOutputDPXSequence, QVMediaGenerateDPXSequence, QVMediaDPXSequenceTask},
    {kQVOutputJPEGSequence, GenerateJPEG, QVMediaJPEGSequenceTask},
    {kQVOutputTIFFSequence, GenerateTIFF, QVMediaTIFFSequenceTask},
};

const FormatRow* FindFormat(uint32_t format) {
  for (const FormatRow& row : kFormats)
    if (row.format == format) return &row;
  return nullptr;
}

void Complete(QVOutputJobParams* params, uint32_t result) {
  if (params && params->completion) params->completion(params, result);
}

// The body of every task: list entry, the running gate, the generator, the
// completion posted to the main thread.
int32_t RunJobTask(QVOutputJobParams* params, Generator generator) {
  QVOutputJob job{};
  job.kind = kQVJobKindGenerateOutput;
  job.outputFormat = params->outputFormat;
  job.status = kQVJobPending;
  std::snprintf(job.name, sizeof job.name, "%.*s", int(sizeof params->outputName), params->outputName);
  job.params = *params;
  uint32_t id = 0;
  // A job the list cannot hold (no memory for its row) still runs; it is only not shown.
  QVIgnoreStatus(QVJobListAdd(&job, &id));
  // The record's fields are packed: a plain store, then a fence for readers.
  params->job = &job;
  std::atomic_thread_fence(std::memory_order_release);

  Counters& c = Jobs();
  bool slot = false;
  while (!slot) {
    if (__atomic_load_n(&job.cancel, __ATOMIC_ACQUIRE)) break;
    {
      std::lock_guard<std::mutex> hold(c.lock);
      // A maximum of 0 counts as 1, so background jobs run at all.
      if (c.running < std::max<uint32_t>(c.maximum, 1)) {
        ++c.running;
        slot = true;
      }
    }
    if (!slot) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  uint32_t result = QVMediaErr_UserCanceledErr;
  if (slot && !__atomic_load_n(&job.cancel, __ATOMIC_ACQUIRE)) {
    // A job that asks for its place runs once the place is chosen.
    if (!(params->flags & kQVOutputAskLocation)) {
      __atomic_store_n(&job.status, kQVJobRunning, __ATOMIC_RELEASE);
      QVJobListMarkDirty();
    }
    result = generator(params);
  }
  QVIgnoreStatus(QVJobListRemove(id));  // a job that was never listed has no row to take away
  params->job = nullptr;
  std::atomic_thread_fence(std::memory_order_release);
  // The start reserved room for this post. Should the post still fail, the
  // completion runs through the main thread's calls instead: it owns the
  // job, and a completion never run would lose it.
  if (QVMediaPostJobCompletion(params, result) != QVMediaErr_NoErr) {
    struct Ending {
      QVOutputJobParams* params;
      uint32_t result;
    } ending{params, result};
    PLCallOnMainThread(
        [](void* e) -> void* {
          const Ending* end = static_cast<const Ending*>(e);
          Complete(end->params, end->result);
          return nullptr;
        },
        &ending);
  }
  std::lock_guard<std::mutex> hold(c.lock);
  if (slot) --c.running;
  --c.outstanding;
  return int32_t(result);
}

bool ValidRecord(const QVOutputJobParams* params) { return params && params->size == kQVOutputJobParamsSize; }

// Shown on the main thread.
struct ErrorText {
  std::string title, message;
};

std::atomic<QVMediaJobErrorReport> gJobErrorReport{nullptr};

void* ShowErrorOnMain(void* parameter) {
  const ErrorText* t = static_cast<const ErrorText*>(parameter);
  if (const QVMediaJobErrorReport report = gJobErrorReport.load()) report(t->title.c_str(), t->message.c_str());
  return nullptr;
}

}  // namespace

namespace {

// The failures noted for jobs not yet reported, by job record.
struct NotedFailures {
  std::mutex lock;
  std::map<const QVOutputJobParams*, std::string> texts;
};
NotedFailures& Failures() {
  static NotedFailures failures;
  return failures;
}

}  // namespace

namespace {

void noteFailureText(const QVOutputJobParams* params, std::string text) {
  NotedFailures& f = Failures();
  std::lock_guard<std::mutex> hold(f.lock);
  f.texts.emplace(params, std::move(text));  // the first stays
}

}  // namespace

void media::NoteOutputFailure(const QVOutputJobParams* params, const std::string& path, QVStatus status) {
  if (!params || status == kQVNoErr) return;
  noteFailureText(params, QVWriteFailureText(path.c_str(), status));
}

void media::NoteOutputRefusal(const QVOutputJobParams* params, const std::string& path, const char* reason) {
  if (!params) return;
  noteFailureText(params, "Cannot save \"" + path + "\": " + reason);
}

std::string QVOutputTakeFailureText(const QVOutputJobParams* params) {
  NotedFailures& f = Failures();
  std::lock_guard<std::mutex> hold(f.lock);
  const auto at = f.texts.find(params);
  if (at == f.texts.end()) return {};
  std::string text = std::move(at->second);
  f.texts.erase(at);
  return text;
}

namespace media {

void OutputLocationChosen(QVOutputJobParams* params) {
  QVOutputJob* job = params ? params->job : nullptr;
  if (!job) return;
  QVJobListSetOutputName(job, params->outputName);
  uint32_t pending = kQVJobPending;
  // A job set to canceling meanwhile stays so.
  __atomic_compare_exchange_n(&job->status, &pending, uint32_t(kQVJobRunning), false, __ATOMIC_ACQ_REL,
                              __ATOMIC_ACQUIRE);
  QVJobListMarkDirty();
}

}  // namespace media

QVMediaErr QVMediaStartOutputJob(QVOutputJobParams* params) {
  {
    NotedFailures& f = Failures();
    std::lock_guard<std::mutex> hold(f.lock);
    f.texts.erase(params);
  }
  if (!ValidRecord(params)) {
    if (params) Complete(params, QVMediaErr_ParameterError);
    return QVMediaErr_ParameterError;
  }
  const FormatRow* row = FindFormat(params->outputFormat);
  if (!row) {
    Complete(params, QVMediaErr_ParameterError);
    return QVMediaErr_ParameterError;
  }
  params->lastReportedError = 0;
  params->job = nullptr;
  const bool movie = row->format == kQVOutputMovie || row->format == kQVOutputDevice;
  const bool background = (params->flags & kQVOutputBackground) && !(movie && params->writeSettings.synchronous);
  if (!background) {
    const uint32_t result = row->generator(params);
    Complete(params, result);
    return result;
  }
  ReapEndedTasks();
  MPQueue* queue = nullptr;
  MPTask* task = nullptr;
  Counters& c = Jobs();
  {
    std::lock_guard<std::mutex> hold(c.lock);
    ++c.outstanding;
  }
  // Room for the task's completion, so that its post cannot fail.
  const bool reserved = QVMediaReserveCompletion() == QVMediaErr_NoErr;
  bool made = reserved && !media::gFailNextJobTask.exchange(false) && MPCreateQueue(&queue) == kQVNoErr;
  if (made) {
    // Held before the task starts, so the task's end is never missed.
    std::lock_guard<std::mutex> hold(c.lock);
    made = MPCreateTask(row->task, params, kJobTaskStack, queue, 1, &task) == kQVNoErr;
    if (made) c.tasks.push_back({queue, task});
  }
  if (!made) {
    if (reserved) QVMediaReleaseCompletion();
    MPDeleteQueue(queue);
    {
      std::lock_guard<std::mutex> hold(c.lock);
      --c.outstanding;
    }
    Complete(params, QVMediaErr_InsufficientMemory);
    return QVMediaErr_InsufficientMemory;
  }
  return QVMediaErr_NoErr;
}

int32_t QVMediaQuickTimeTask(void* p) { return RunJobTask(static_cast<QVOutputJobParams*>(p), QVMediaGenerateQuickTime); }
int32_t QVMediaDPXSequenceTask(void* p) {
  return RunJobTask(static_cast<QVOutputJobParams*>(p), QVMediaGenerateDPXSequence);
}
int32_t QVMediaJPEGSequenceTask(void* p) { return RunJobTask(static_cast<QVOutputJobParams*>(p), GenerateJPEG); }
int32_t QVMediaTIFFSequenceTask(void* p) { return RunJobTask(static_cast<QVOutputJobParams*>(p), GenerateTIFF); }

uint32_t QVMediaOutstandingJobs() {
  ReapEndedTasks();
  Counters& c = Jobs();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.outstanding;
}

uint32_t QVMediaRunningJobs() {
  Counters& c = Jobs();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.running;
}

void QVMediaSetMaximumRunningJobs(uint32_t maximum) {
  Counters& c = Jobs();
  std::lock_guard<std::mutex> hold(c.lock);
  c.maximum = maximum;
}

void QVMediaCancelOutputJob(QVOutputJob* job) {
  if (!job) return;
  __atomic_store_n(&job->cancel, uint8_t(1), __ATOMIC_RELEASE);
  __atomic_store_n(&job->status, kQVJobCanceling, __ATOMIC_RELEASE);
  QVJobListMarkDirty();
}

uint32_t QVOutputSequenceDigits(int64_t frameCount) {
  if (frameCount < 801) return 3;
  if (frameCount < 9001) return 4;
  if (frameCount < 99001) return 5;
  if (frameCount < 999001) return 6;
  if (frameCount <= 9999000) return 7;
  return 8;
}

bool QVOutputSequenceFileName(const char* outputName, int64_t frame, uint32_t digits, char* out, size_t size) {
  if (!outputName || !out || size == 0 || frame < 0) return false;
  const char* dot = std::strrchr(outputName, '.');
  const int baseLength = dot && dot != outputName ? int(dot - outputName) : int(std::strlen(outputName));
  const char* extension = dot && dot != outputName ? dot : "";
  const int n = std::snprintf(out, size, "%.*s_%0*lld%s", baseLength, outputName, int(digits),
                              static_cast<long long>(frame), extension);
  return n > 0 && size_t(n) < size && !std::strchr(out, '/');
}

QVStatus QVOutputMakeSequenceFolder(const char* parent, const char* name, char* out, size_t size) {
  if (!parent || !name || !*name || std::strchr(name, '/') || !out) return kQVErrParam;
  for (long suffix = 0; suffix < 100000; ++suffix) {
    int n = suffix == 0 ? std::snprintf(out, size, "%s/%s", parent, name)
                        : std::snprintf(out, size, "%s/%s %ld", parent, name, suffix);
    if (n <= 0 || size_t(n) >= size) return kQVErrParam;
    if (mkdir(out, 0777) == 0) return kQVNoErr;  // less the umask, as the frames in it
    if (errno != EEXIST) return PLStatusFromErrno(errno);
  }
  return kQVErrDuplicate;
}

uint32_t QVOutputRemoveStaleFramesIn(int folderFd, const char* outputName, uint32_t digits, int64_t frames) {
  if (folderFd < 0 || !outputName || !*outputName) return 0;
  const char* dot = std::strrchr(outputName, '.');
  const std::string name = outputName;
  const size_t baseLength = dot && dot != outputName ? size_t(dot - outputName) : name.size();
  const std::string head = name.substr(0, baseLength) + "_", tail = name.substr(baseLength);
  const int listed = dup(folderFd);
  DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!dir) {
    if (listed >= 0) close(listed);
    return 0;
  }
  rewinddir(dir);
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    if (file.size() < head.size() + 3 + tail.size() || file.compare(0, head.size(), head) != 0 ||
        file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    const std::string number = file.substr(head.size(), file.size() - head.size() - tail.size());
    if (number.size() < 3 || number.size() > 8 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    // A frame this export wrote has its number, with its digits.
    if (number.size() == digits && std::stoll(number) < frames) continue;
    stale.push_back(file);
  }
  closedir(dir);
  uint32_t removed = 0;
  for (const std::string& file : stale) {
    // Only a regular file of this user carrying the mark of a frame written
    // for this output name: a file merely named like a frame is the user's.
    const int fd = openat(folderFd, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    char mark[NAME_MAX + 1];
    const ssize_t marked = fgetxattr(fd, kQVOutputFrameMark, mark, sizeof mark);
    const bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && marked >= 0 &&
                      name.compare(0, std::string::npos, mark, size_t(marked)) == 0;
    close(fd);
    struct stat now;
    // Still the file looked at, not another put under its name meanwhile.
    if (ours && fstatat(folderFd, file.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
        now.st_ino == st.st_ino && unlinkat(folderFd, file.c_str(), 0) == 0)
      ++removed;
  }
  return removed;
}

uint32_t QVOutputRemoveStaleFrames(const char* folder, const char* outputName, uint32_t digits, int64_t frames) {
  if (!folder) return 0;
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  const uint32_t removed = QVOutputRemoveStaleFramesIn(fd, outputName, digits, frames);
  close(fd);
  return removed;
}

namespace {

// Removes the device-export movies of ended processes from the folder.
void RemoveLeftDeviceMovies(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> left;
  const std::string prefix = kQVOutputDeviceTemporaryPrefix;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".mov") != 0)
      continue;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    unsigned long long number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size() || number / 1000 > uint64_t(INT32_MAX)) continue;
    const int32_t pid = int32_t(number / 1000);
    if (pid != int32_t(getpid()) && PLProcessSerialOf(pid) == 0) left.push_back(folder + "/" + name);
  }
  closedir(dir);
  for (const std::string& path : left) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) unlink(path.c_str());
  }
}

// Whether the name is a sequence folder made for `name`: it, or it followed
// by a space and a number (QVOutputMakeSequenceFolder's names).
bool IsSequenceFolderName(const std::string& entry, const std::string& name) {
  if (entry == name) return true;
  if (entry.size() <= name.size() + 1 || entry.compare(0, name.size(), name) != 0 || entry[name.size()] != ' ')
    return false;
  return std::all_of(entry.begin() + long(name.size()) + 1, entry.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void QVOutputRemoveLeftFiles(const char* folder, const char* sequenceName) {
  if (!folder || !*folder) return;
  PLRemoveLeftReplacementsIn(folder);
  RemoveLeftDeviceMovies(folder);
  if (!sequenceName || !*sequenceName) return;
  DIR* dir = opendir(folder);
  if (!dir) return;
  std::vector<std::string> sequences;
  while (const dirent* entry = readdir(dir))
    if (IsSequenceFolderName(entry->d_name, sequenceName)) sequences.push_back(std::string(folder) + "/" + entry->d_name);
  closedir(dir);
  for (const std::string& sequence : sequences) {
    struct stat st;
    if (lstat(sequence.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) PLRemoveLeftReplacementsIn(sequence.c_str());
  }
}

void QVOutputClipWholeRate(uint32_t rate100, uint32_t* rate, uint8_t* dropRate) {
  *rate = (rate100 + 50) / 100;
  *dropRate = rate100 != 0 && rate100 != *rate * 100;
}

namespace {

// Shows the job's error once per job (the code is remembered in the record),
// titled with the source's or the clip's name.
void ShowJobError(QVOutputJobParams* params, const std::string& message, uint32_t code) {
  if (!params || code == 0 || params->lastReportedError == code) return;
  params->lastReportedError = code;
  // A job told to stop says nothing more: a frame it can no longer read
  // (the program ending, its host gone) is no news to whoever stopped it.
  if (media::JobCancelRequested(params, nullptr)) return;
  const QVFileRef* source = params->source.ref;
  const char* slash = source ? std::strrchr(source->path, '/') : nullptr;
  std::string name = slash ? slash + 1 : (source ? source->path : "");
  if (const QVOutputClip* clip = params->clip) name.assign(clip->name, strnlen(clip->name, sizeof clip->name));
  ErrorText text;
  char buffer[1400];
  std::snprintf(buffer, sizeof buffer, "Zrn Render of \"%s\"", name.c_str());
  text.title = buffer;
  text.message = message;
  PLCallOnMainThread(ShowErrorOnMain, &text);
}

}  // namespace

void QVMediaInstallJobErrorReport(QVMediaJobErrorReport report) { gJobErrorReport.store(report); }

namespace {
std::atomic<QVMediaSaveAsk> gSaveAsk{nullptr};
}  // namespace

void QVMediaInstallSaveQuestion(QVMediaSaveAsk ask) { gSaveAsk.store(ask); }

QVStatus media::AskSavePlace(const QVMediaSaveQuestion& question, QVFileRef* folder, std::string* name,
                             bool* replacing) {
  *replacing = false;
  const QVMediaSaveAsk ask = gSaveAsk.load();
  return ask ? ask(&question, folder, name, replacing) : kQVErrCancelled;
}

void QVMediaShowRenderError(QVOutputJobParams* params, const char* context, uint32_t code) {
  char message[256] = {};
  QVMediaGetErrorText(code, nullptr, message, sizeof message);
  ShowJobError(params, std::string(context ? context : "") + " - " + message, code);
}

void QVMediaShowRenderFailure(QVOutputJobParams* params, const char* text, uint32_t code) {
  ShowJobError(params, text ? text : "", code);
}

namespace {

// Where the sequence's frames go: a folder inside `parent`. Asked for, it
// is the one the user names in the save panel and the frames take that
// name; otherwise a new folder named after the output name.
struct SequencePlace {
  std::string parent, name;
  bool chosen = false;
  bool replacing = false;  // the panel asked about the folder of that name and was told to replace it
};

QVMediaErr SequencePlaceOf(QVOutputJobParams* params, SequencePlace* place) {
  if (params->flags & kQVOutputAskLocation) {
    std::string base = params->outputName, extension;
    if (const size_t dot = base.find_last_of('.'); dot != std::string::npos && dot > 0) {
      extension = base.substr(dot);
      base.resize(dot);
    }
    struct Ask {
      QVMediaSaveQuestion question;
      QVFileRef parent;
      std::string name;
      QVStatus status;
      bool replacing;
    } ask{{"Save Sequence As", "The frames go into a folder of this name.", int32_t(QVFourCC("QVof")), nullptr,
           base.c_str(), true},
          {},
          {},
          kQVNoErr,
          false};
    PLCallOnMainThread(
        [](void* a) -> void* {
          Ask* q = static_cast<Ask*>(a);
          q->status = media::AskSavePlace(q->question, &q->parent, &q->name, &q->replacing);
          return nullptr;
        },
        &ask);
    if (ask.status != kQVNoErr) return QVMediaErr_UserCanceledErr;
    if (ask.name.empty() || ask.name.find('/') != std::string::npos ||
        ask.name.size() + extension.size() >= sizeof params->outputName)
      return QVMediaErr_ParameterError;
    std::snprintf(params->outputName, sizeof params->outputName, "%s%s", ask.name.c_str(), extension.c_str());
    place->parent = ask.parent.path;
    place->name = ask.name;
    place->chosen = true;
    place->replacing = ask.replacing;
    media::OutputLocationChosen(params);
    return QVMediaErr_NoErr;
  }
  const QVFileRef* parent = params->outputFolder.ref;
  if (!parent) return QVMediaErr_ParameterError;
  struct stat st;
  if (stat(parent->path, &st) != 0 || !S_ISDIR(st.st_mode)) return QVMediaErr_FileNotFound;
  place->parent = parent->path;
  place->name = params->outputName;
  if (const size_t dot = place->name.find_last_of('.'); dot != std::string::npos && dot > 0) place->name.resize(dot);
  return QVMediaErr_NoErr;
}

// Asks, on the main thread, whether the sequence replaces the folder of
// its name that is there already; false when the new frames go into a new
// folder instead.
bool AskReplaceSequenceFolder(const SequencePlace& place, const char* outputName) {
  const std::string message = "\xE2\x80\x9C" + place.name + "\xE2\x80\x9D already exists. Do you want to replace it?";
  char example[600];
  if (!QVOutputSequenceFileName(outputName, 0, 3, example, sizeof example)) example[0] = 0;
  const std::string detail =
      std::string("Replacing it removes the frames of the earlier export (") + example +
      " and on) that the new frames do not write over, once every new frame is written; the folder's other files "
      "stay. Keep Both puts the new frames in a new folder.";
  return QVAlternativesAlert("Save Sequence As", message.c_str(), detail.c_str(), 1, "Replace", "Keep Both");
}

// Makes the place's folder. A made-up name gets " 1", " 2", ... when taken;
// so does a chosen one whose folder is there already unless the user
// agreed to replace it (in the panel, or asked here), in which case the
// frames go into it and *replacing is set: the earlier frames that the new
// ones do not write over are removed once the sequence is whole.
// *made says whether the folder is new (and so is removed again when the
// sequence ends before its first frame); *why gives a failure's status.
QVMediaErr MakeSequenceFolder(const SequencePlace& place, const char* outputName, std::string* folder, bool* made,
                              bool* replacing, QVStatus* why) {
  *made = false;
  *replacing = false;
  if (place.chosen) {
    *folder = place.parent + "/" + place.name;
    struct stat st;
    if (mkdir(folder->c_str(), 0777) == 0) {
      *made = true;
      return QVMediaErr_NoErr;
    }
    const int failed = errno;
    *why = PLStatusFromErrno(failed);
    if (failed == EEXIST && stat(folder->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (place.replacing || AskReplaceSequenceFolder(place, outputName)) {
        *replacing = true;
        return QVMediaErr_NoErr;
      }
      // Kept both: the frames go into a new folder beside it.
    } else {
      if (failed == EEXIST) *why = kQVErrNotAFile;  // a file of that name is in the way
      return QVMediaErr_ExportFailed;
    }
  }
  char path[1024];
  *why = QVOutputMakeSequenceFolder(place.parent.c_str(), place.name.c_str(), path, sizeof path);
  if (*why != kQVNoErr) return QVMediaErr_ExportFailed;
  *folder = path;
  *made = true;
  return QVMediaErr_NoErr;
}

// Marks the frame just written as one of this output name's (see
// kQVOutputFrameMark). A file system without extended attributes takes
// none: such a frame is then never removed as stale.
void MarkFrame(int folderFd, const char* name, const char* outputName) {
  const int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  fsetxattr(fd, kQVOutputFrameMark, outputName, std::strlen(outputName), 0);
  close(fd);
}

// The DPX name pattern of the frames: the name's '%' doubled, then the number.
std::string DPXNameFormat(const char* outputName, uint32_t digits) {
  const char* dot = std::strrchr(outputName, '.');
  const std::string name = outputName;
  const size_t baseLength = dot && dot != outputName ? size_t(dot - outputName) : name.size();
  std::string format;
  auto escaped = [&](const std::string& s) {
    for (char ch : s) {
      format += ch;
      if (ch == '%') format += '%';
    }
  };
  escaped(name.substr(0, baseLength));
  format += "_%0" + std::to_string(digits) + "lld";
  escaped(name.substr(baseLength));
  return format;
}

QVMediaErr GenerateSequence(QVOutputJobParams* params, uint32_t kind) {
  if (!ValidRecord(params)) return QVMediaErr_ParameterError;
  if (!params->outputName[0] || std::memchr(params->outputName, 0, sizeof params->outputName) == nullptr ||
      std::strchr(params->outputName, '/'))
    return QVMediaErr_ParameterError;
  SequencePlace place;
  if (uint32_t err = SequencePlaceOf(params, &place)) return err;

  media::OutputRender r;
  const bool dpx = kind == QVFourCC("dpx ");
  if (uint32_t err = media::OutputBegin(&r, params)) return err;
  // What a killed export left where this one goes is removed first.
  QVOutputRemoveLeftFiles(place.parent.c_str(), place.name.c_str());
  std::string folderPath;
  bool madeFolder = false, replacing = false;
  QVStatus why = kQVNoErr;
  if (uint32_t err = MakeSequenceFolder(place, params->outputName, &folderPath, &madeFolder, &replacing, &why)) {
    media::NoteOutputFailure(params, place.parent + "/" + place.name, why);
    media::OutputEnd(&r);
    return err;
  }
  const char* folder = folderPath.c_str();
  // Every frame is written by name within the folder opened here, once, so
  // a folder swapped for another or for a link during the export can't
  // redirect a frame. A folder we made must still be ours; one the user
  // chose to replace is reached through no link another user owns.
  std::string refused;
  const int folderFd = PLOpenWritableFolder(folder, false, madeFolder || !place.chosen, &refused);
  if (folderFd < 0) {
    media::NoteOutputFailure(params, folderPath, errno == EPERM ? kQVErrPermission : PLStatusFromErrno(errno));
    media::OutputEnd(&r);
    if (madeFolder) rmdir(folder);
    return QVMediaErr_ExportFailed;
  }
  // Only now, the question about a folder of that name answered, does the
  // progress window open: one opened before would stand over the question.
  media::OutputShowProgress(&r, dpx ? "Generating DPX Sequence" : "Generating Image Sequence", "Exporting %s...");
  const uint32_t digits = QVOutputSequenceDigits(r.frameCount);
  QVDPXWriteSettings dpxSettings{};
  const QVOutputWriteSettings& w = params->writeSettings;
  dpxSettings.pixels = DPXWriteParams{10, 50, 0.0f, w.dpxGamma > 0 ? w.dpxGamma : 1.0f, w.dpxLogarithmic != 0,
                                      w.dpxWhiteCode ? w.dpxWhiteCode : 1023, w.dpxBlackCode};
  if (const QVOutputClip* clip = r.clip) {
    // A clip without a file gives its own rate and first timecode.
    uint32_t rate = 0;
    uint8_t drop = 0;
    QVOutputClipWholeRate(clip->rate100, &rate, &drop);
    dpxSettings.clipRate = drop ? float(rate / 1.001) : float(rate);
    dpxSettings.clipTimecodeRate100 = int32_t(clip->rate100);
    dpxSettings.clipTimecodeDrop = clip->dropFrame;
    dpxSettings.clipTimecodeStart = clip->timecodeStart;
  }
  const std::string nameFormat = DPXNameFormat(params->outputName, digits);
  const int quality = w.spatialQuality ? int(std::min<uint32_t>(w.spatialQuality, 1023) * 100 / 1023) : 90;

  uint32_t result = QVMediaErr_NoErr;
  int64_t framesWritten = 0;
  for (int64_t index = 0;; ++index) {
    bool more = false;
    result = media::OutputNextFrame(&r, index, &more);
    if (result || !more) break;
    char name[512], path[1600];
    if (!QVOutputSequenceFileName(params->outputName, index, digits, name, sizeof name) ||
        std::snprintf(path, sizeof path, "%s/%s", folder, name) >= int(sizeof path)) {
      result = QVMediaErr_ParameterError;
    } else if (dpx) {
      const QVStatus written =
          QVMediaWriteDPXFrame(index, r.source, r.output, folder, nameFormat.c_str(), &dpxSettings, folderFd);
      if (written != kQVNoErr) {
        media::NoteOutputFailure(params, path, written);
        result = QVMediaErr_ExportFailed;
      }
    } else {
      QVStatus written = kQVNoErr;
      result = media::WriteStillImage(r.output, path, kind, quality, &written, folderFd);
      if (result) media::NoteOutputFailure(params, path, written);
    }
    if (result) break;
    MarkFrame(folderFd, name, params->outputName);
    framesWritten = index + 1;
    media::OutputFrameDone(&r, index);
  }
  if (!result && media::OutputCancelled(&r)) result = QVMediaErr_UserCanceledErr;
  // The whole sequence is written: the earlier one it replaces leaves no
  // frame behind. A sequence that stopped short keeps the earlier frames
  // it did not reach, as nothing is lost on a failed write.
  if (!result && replacing) QVOutputRemoveStaleFramesIn(folderFd, params->outputName, digits, framesWritten);
  close(folderFd);
  media::OutputEnd(&r);
  // A sequence that ended before its first frame leaves no empty folder.
  if (result && madeFolder) rmdir(folder);
  return result;
}

}  // namespace

QVMediaErr QVMediaGenerateDPXSequence(QVOutputJobParams* params) { return GenerateSequence(params, QVFourCC("dpx ")); }

QVMediaErr QVMediaGenerateImageSequence(QVOutputJobParams* params, uint32_t kind) {
  if (kind != QVFourCC("JPEG") && kind != QVFourCC("TIFF")) return QVMediaErr_ParameterError;
  return GenerateSequence(params, kind);
}
