// Output jobs: render the frames of a source clip, optionally through the
// caller's frame callbacks (the colour correction), into a DPX, JPEG or TIFF
// sequence, a movie, or a movie for small devices. A job runs on the
// caller's thread or as its own background task; background jobs appear in
// the job list, report progress through the progress protocol and tell the
// caller the outcome through the completion callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/frame_buffer.h"
#include "media/media_errors.h"
#include "media/media_file.h"
#include "platform/file_ref.h"
#include "platform/fourcc.h"

struct QVOutputJobParams;
struct QVOutputJob;

// Flags.
enum : uint32_t {
  kQVOutputShowProgress = 0x2,
  kQVOutputBackground = 0x4,
  kQVOutputFillFrame = 0x8,       // fill the output size keeping proportions (else fit inside)
  kQVOutputAskLocation = 0x10,    // a folder for sequences, a file for movies
  kQVOutputNoCompressionSession = 0x40,
};

// Output formats.
enum : uint32_t {
  kQVOutputMovie = 2,
  kQVOutputDevice = 3,
  kQVOutputDPXSequence = 4,
  kQVOutputJPEGSequence = 5,
  kQVOutputTIFFSequence = 6,
};

// Codec types of a movie: MJPEG, ProRes 422, H.264, PNG and uncompressed RGB.
enum : uint32_t {
  kQVCodecJPEG = QVFourCC("jpeg"),
  kQVCodecProRes422 = QVFourCC("apcn"),
  kQVCodecH264 = QVFourCC("avc1"),
  kQVCodecPNG = QVFourCC("png "),
  kQVCodecRaw = QVFourCC("raw "),
  kQVExporterMPEG4 = QVFourCC("mpg4"),
};

// Job kinds and states shown by the job list.
enum : uint32_t {
  kQVJobKindGenerateOutput = 9,
  kQVJobPending = 1,
  kQVJobRunning = 2,
  kQVJobFinalizing = 3,
  kQVJobCanceling = 4,
  kQVJobPaused = 5,
};

// A file reference inside the record: the caller's reference, kept alive
// with the record, in an 80-byte field.
#pragma pack(push, 4)
struct QVOutputFileSlot {
  const QVFileRef* ref;
  uint8_t reserved[72];
};
static_assert(sizeof(QVOutputFileSlot) == 80);

// Format-specific settings, 132 bytes.
struct QVOutputWriteSettings {
  uint32_t frameRate;        // whole frames per second of the output
  uint8_t dropRate;          // the rate is frameRate / 1.001
  uint8_t multiPass;
  uint8_t synchronous;       // a movie job runs on the caller's thread even with the background flag
  uint8_t reserved0;
  uint32_t codec;            // kQVCodec...
  uint32_t exporterType;     // the device export's container
  uint32_t averageDataRate;  // bytes per second, 0 the codec's choice
  uint32_t depth;
  uint32_t spatialQuality;   // 0 to 1,023
  uint32_t temporalQuality;
  uint32_t keyFrameInterval;
  uint32_t dpxBits;
  uint8_t dpxLogarithmic;
  uint8_t reserved1[3];
  uint32_t dpxWhiteCode;
  uint32_t dpxBlackCode;
  float dpxGamma;
  float scale;
  uint8_t reserved2[72];
};
static_assert(sizeof(QVOutputWriteSettings) == 132);
static_assert(offsetof(QVOutputWriteSettings, dropRate) == 4);
static_assert(offsetof(QVOutputWriteSettings, codec) == 8);
static_assert(offsetof(QVOutputWriteSettings, dpxBits) == 36);
static_assert(offsetof(QVOutputWriteSettings, scale) == 56);

// Given every output frame (the provider) or every source frame at the
// decode size (filter, processor); false ends the frames.
using QVOutputFrameProc = bool (*)(FBFrameStruct* frame, int64_t frameNumber, QVMediaFileRef* source, void* refcon);
using QVOutputCompletionProc = void (*)(QVOutputJobParams* params, uint32_t result);

// A clip with no file behind it (the host's clip, whose frames come through
// the exchange), rendered in place of the source file: its size, rate and
// first timecode, and the reader that brings frame n (0 the first) into a
// planar float frame of the clip's size. The reader returns 0, or a media
// error with why the frame cannot be had in `why`; that ends the render.
using QVOutputClipReader = QVMediaErr (*)(FBFrameStruct* frame, int64_t frameNumber, void* refcon, char* why,
                                        size_t whySize);
struct QVOutputClip {
  QVOutputClipReader reader;
  void* refcon;
  int64_t frameCount;
  uint32_t width, height;
  uint32_t rate100;       // frames per second x 100: 2997 for 29.97, 2500 for 25
  uint8_t dropFrame;      // its timecode counts drop-frame
  int64_t timecodeStart;  // the first frame's timecode as a frame count at the rate
  char name[256];         // what the progress window and the job's errors call it
};
// The whole rate of a rate x 100 and whether it is that rate / 1.001
// (2997: 30 and drop-rate; 2500: 25).
void QVOutputClipWholeRate(uint32_t rate100, uint32_t* rate, uint8_t* dropRate);

constexpr uint32_t kQVOutputJobParamsSize = 908;

struct QVOutputJobParams {
  uint32_t size;  // kQVOutputJobParamsSize
  uint32_t flags;
  QVOutputFileSlot source;
  QVOutputFileSlot outputFolder;
  uint32_t outputFormat;
  char outputName[256];  // UTF-8, with its extension
  uint32_t outputWidth, outputHeight;  // 0: the source's size
  QVOutputWriteSettings writeSettings;
  QVOutputFrameProc frameProvider;
  QVOutputFrameProc frameFilter;
  QVOutputFrameProc frameProcessor;
  void* refcon;
  QVOutputCompletionProc completion;
  void* completionRefcon;
  uint32_t lastReportedError;
  QVOutputJob* job;
  // When set, the frames come from this clip (kept alive with the record)
  // and the source file reference is not used.
  const QVOutputClip* clip;
  uint8_t reserved[272];
};
#pragma pack(pop)
static_assert(sizeof(QVOutputJobParams) == kQVOutputJobParamsSize);
static_assert(offsetof(QVOutputJobParams, source) == 8);
static_assert(offsetof(QVOutputJobParams, outputFolder) == 88);
static_assert(offsetof(QVOutputJobParams, outputFormat) == 168);
static_assert(offsetof(QVOutputJobParams, outputName) == 172);
static_assert(offsetof(QVOutputJobParams, outputWidth) == 428);
static_assert(offsetof(QVOutputJobParams, writeSettings) == 436);
static_assert(offsetof(QVOutputJobParams, frameProvider) == 568);
static_assert(offsetof(QVOutputJobParams, completion) == 600);
static_assert(offsetof(QVOutputJobParams, lastReportedError) == 616);
static_assert(offsetof(QVOutputJobParams, job) == 620);
static_assert(offsetof(QVOutputJobParams, clip) == 628);

// The record the job list shows, held by the job's task while it lives.
struct QVOutputJob {
  uint32_t kind;
  uint32_t outputFormat;
  uint32_t status;        // read and written with atomic operations
  char name[1024];
  float progress;         // 0 to 1
  uint8_t cancel;         // set when the user asks to cancel
  QVOutputJobParams params;
  int32_t cancelWord;     // the progress window's word: -128 once Cancel is hit
};

// Starts a job. A null record or a wrong size word, or an unknown format,
// calls the completion (when there is one) with 1006 and returns 1006.
// With the background flag the job's task is started and 0 returned; a
// queue or task that cannot be made calls the completion with 1005 and
// returns 1005. Otherwise the generator runs here, the completion is
// called with its result and the result returned.
QVMediaErr QVMediaStartOutputJob(QVOutputJobParams* params);

// The generators, run on the calling thread.
QVMediaErr QVMediaGenerateQuickTime(QVOutputJobParams* params);
QVMediaErr QVMediaGenerateDPXSequence(QVOutputJobParams* params);
// kind 'JPEG' or 'TIFF'.
QVMediaErr QVMediaGenerateImageSequence(QVOutputJobParams* params, uint32_t kind);

// Task entries of the four kinds (the movie entry serves the device too).
int32_t QVMediaQuickTimeTask(void* params);
int32_t QVMediaDPXSequenceTask(void* params);
int32_t QVMediaJPEGSequenceTask(void* params);
int32_t QVMediaTIFFSequenceTask(void* params);

// Background jobs started and not yet ended, and jobs now running.
uint32_t QVMediaOutstandingJobs();
uint32_t QVMediaRunningJobs();
// The most jobs that run at once; 0 counts as 1.
void QVMediaSetMaximumRunningJobs(uint32_t maximum);

// Asks a background job to stop after its current frame.
void QVMediaCancelOutputJob(QVOutputJob* job);
// Frees the frames and buffers that finished jobs left for the next job
// (at most 512 MB; see output_frames.cpp).
void QVMediaReleaseOutputFrames();

// Digits of a sequence's frame numbers for a clip of frameCount frames.
uint32_t QVOutputSequenceDigits(int64_t frameCount);
// The file name of frame n: the base name without its extension, "_", the
// number zero-padded to digits, the extension. False when it does not fit.
bool QVOutputSequenceFileName(const char* outputName, int64_t frame, uint32_t digits, char* out, size_t size);
// Makes a new folder named name inside parent, or "name 1", "name 2", ...
// when that name is taken; the made folder's path in out. 0 or the status.
QVStatus QVOutputMakeSequenceFolder(const char* parent, const char* name, char* out, size_t size);
// The mark every frame a sequence export writes carries: an extended
// attribute holding the output name (such as "clip.dpx") it was written
// for, by which a later export of that name knows the frames as its own.
constexpr const char* kQVOutputFrameMark = "user.velmora.frame-of";
// Removes from the folder the frames of an earlier export of the same
// output name that an export of `frames` frames numbered with `digits`
// digits did not write over: this user's regular files named as
// QVOutputSequenceFileName names frames (any number of 3 to 8 digits) that
// carry the mark for that output name. Other files (a frame of the user's
// own, one without the mark), links and folders stay. The number of files
// removed. The folder is opened without following a link at its end.
uint32_t QVOutputRemoveStaleFrames(const char* folder, const char* outputName, uint32_t digits, int64_t frames);
// The same in the folder open on `folderFd`.
uint32_t QVOutputRemoveStaleFramesIn(int folderFd, const char* outputName, uint32_t digits, int64_t frames);

// The file an output job could not write and why, for the job's report:
// "Cannot save "<path>": disk full (error -34)"; empty when the job did not
// fail at writing a file. The text is given once, then forgotten; a new
// start of the job forgets it too.
std::string QVOutputTakeFailureText(const QVOutputJobParams* params);

// The device export's movie under a temporary name in the output folder:
// this prefix, the writing process's id times 1000 plus a counter, ".mov".
constexpr const char* kQVOutputDeviceTemporaryPrefix = "ZrnGenerateTemp";
// Removes from the folder what exports killed before they finished left
// there: writers' temporary files (PLBeginReplacement's, file_contents.h)
// that no live writer holds, and device-export movies of processes that have ended. With a
// sequence's name, the same inside the sequence folders of that name there
// ("name", "name 1", ...), where a killed sequence export left its frames'.
// Every export calls it on its folder before it writes.
void QVOutputRemoveLeftFiles(const char* folder, const char* sequenceName);

// The question a job asks when the record wants the user to choose where
// its output goes (kQVOutputAskLocation): the panel's title ("Save Output
// As", "Save Sequence As"), its message (null: none), the id its folder is
// remembered under ('QVso' a movie's file, 'QVof' a sequence's folder), the
// extension the chosen name takes when it lacks it (without its dot; null:
// none) and the name suggested.
struct QVMediaSaveQuestion {
  const char* title;
  const char* message;
  int32_t dialogID;
  const char* extension;
  const char* suggestedName;
  // The name is a folder's the job makes: a folder already there under it
  // is asked about by the job (Replace, Keep Both), not by the panel.
  bool newFolder = false;
};
// Asked on the main thread: the folder and the name chosen, whether the
// user already agreed to replace what stands at that name, and kQVNoErr
// when the user chose one (any other status: the job ends as cancelled).
using QVMediaSaveAsk = QVStatus (*)(const QVMediaSaveQuestion* question, QVFileRef* folder, std::string* name,
                                    bool* replacing);
// How the application asks (null: a job that asks for its place ends as
// cancelled, as when nobody answered).
void QVMediaInstallSaveQuestion(QVMediaSaveAsk ask);

// Shows a job's error to the user, on the main thread: the title names the
// source or the clip, the message says what failed and why.
using QVMediaJobErrorReport = void (*)(const char* title, const char* message);
// How the application shows job errors (null: they are not shown; the job's
// result still carries the code).
void QVMediaInstallJobErrorReport(QVMediaJobErrorReport report);
// Hands a media error to the installed report once per job (the code is
// remembered in the record).
void QVMediaShowRenderError(QVOutputJobParams* params, const char* context, uint32_t code);
// The same with a text that already says why, shown as it is: the code's
// own message would only repeat or contradict it.
void QVMediaShowRenderFailure(QVOutputJobParams* params, const char* text, uint32_t code);
