// What the output-job files share: the frame loop every generator runs
// (open the source, size the output, make the frames, show progress, fetch,
// filter, process and scale each frame, poll for cancel) and the still
// image writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_buffer.h"
#include "core/frame_scale.h"
#include "media/output_job.h"

namespace media {

class ReadAhead;

// A job that asks the user where its output goes stays pending while the
// panel is open; once the place is chosen its row takes the chosen name and
// the job counts as running.
void OutputLocationChosen(QVOutputJobParams* params);
// Asks the installed save question (QVMediaInstallSaveQuestion); call on
// the main thread. kQVErrCancelled when none is installed.
QVStatus AskSavePlace(const QVMediaSaveQuestion& question, QVFileRef* folder, std::string* name, bool* replacing);

// The part of the colour planes (the first three) of a frame that its
// user writes whole every frame.
struct OutputArea {
  uint32_t left, top, width, height;
};

struct OutputRender {
  QVOutputJobParams* params = nullptr;
  QVMediaFileRef* source = nullptr;  // null when the frames come from a clip without a file
  const QVOutputClip* clip = nullptr;
  int64_t frameCount = 0;
  uint32_t outputWidth = 0, outputHeight = 0;
  uint32_t decodeWidth = 0, decodeHeight = 0;
  // The picture's place in the output: filling or fitted, proportions kept.
  uint32_t pictureLeft = 0, pictureTop = 0, pictureWidth = 0, pictureHeight = 0;
  FBFrameStruct* output = nullptr;  // planar float at the output size
  FBFrameStruct* decode = nullptr;  // planar float at the decode size
  FBFrameStruct* picture = nullptr; // planar float at the picture's size, when it differs from the output
  ReadAhead* readAhead = nullptr;  // the source frames read ahead on threads of their own
  int32_t progressId = 0;
  int32_t localCancelWord = 0;
  int32_t* cancelWord = &localCancelWord;
  std::string sourceName;
  // The source's reading state, restored at the end.
  int64_t savedFrame = 0;
};

// Notes the first file the job could not write, with the status of the call
// that failed (see QVOutputTakeFailureText).
void NoteOutputFailure(const QVOutputJobParams* params, const std::string& path, QVStatus status);
// The same for a file the job refuses to write, with the reason in words.
void NoteOutputRefusal(const QVOutputJobParams* params, const std::string& path, const char* reason);

// Opens the source and prepares the frames. 0 or the job's result code
// (1001 source not opened, 1005 memory, 1006 bad record); on failure
// OutputEnd has already run.
QVMediaErr OutputBegin(OutputRender* r, QVOutputJobParams* params);
// Opens the progress window when the job shows one (message holds a %s for
// the source's name). Called once every question the job asks is answered,
// so that no progress window stands over a question.
void OutputShowProgress(OutputRender* r, const char* title, const char* message);
// Output frame `index` into r->output. 0 with *more false when the frames
// are over; 1027 when the job was cancelled; a fetch failure is shown once
// and the frame goes out black.
QVMediaErr OutputNextFrame(OutputRender* r, int64_t index, bool* more);
// The same in two steps. OutputNextSource reads frame `index` into
// r->decode, filters and processes it (a frame provider's frame goes into
// r->output, and is the output frame itself); OutputPlaceFrame then puts
// a frame so read (`decoded`, like r->decode) into `out` (like r->output):
// scaled or copied into place, or cut to it, running the scale's parts with
// run(runner, ...). The frames and the runner may be others than r's own,
// and the placing may run on another thread while the next frame is read;
// OutputPlaceFrame uses r->picture and the scaler's buffers, so frames are
// placed one at a time. OutputPlaceFrame returns 0 or 1005.
using OutputRunParts = void (*)(void* runner, void (*part)(void* work, uint32_t k, uint32_t parts), void* work,
                                uint32_t parts);
QVMediaErr OutputNextSource(OutputRender* r, int64_t index, bool* more);
QVMediaErr OutputPlaceFrame(const OutputRender* r, const FBFrameStruct* decoded, FBFrameStruct* out, OutputRunParts run,
                          void* runner);
// A second frame like r->decode (or, with a frame provider, like
// r->output, its border black as the output's), for a caller that hands
// the frame it has read over and reads the next into this one; null when
// there is no memory. The caller gives it back with GiveOutputFrame.
FBFrameStruct* OutputNewSpareFrame(const OutputRender* r);
// Progress after frame index, and whether the job was asked to stop.
void OutputFrameDone(OutputRender* r, int64_t index);
bool OutputCancelled(const OutputRender* r);
// Closes the window and the source and frees the frames.
void OutputEnd(OutputRender* r);

// Planar float frames and byte buffers from the keep that holds what
// earlier jobs were done with (see output_frames.cpp), and back into it.
// TakeOutputFrame gives a kept frame of the size when there is one, made
// black when `black` as a new frame is (but for the area `rewritten`, when
// given), else a new frame; null when there is no memory. TakeOutputBytes
// gives a kept buffer of exactly `size` bytes, else an empty one. A kept
// frame or buffer holds its last job's bytes.
FBFrameStruct* TakeOutputFrame(uint32_t width, uint32_t height, bool black, const OutputArea* rewritten = nullptr);
void GiveOutputFrame(FBFrameStruct* frame);
std::vector<uint8_t> TakeOutputBytes(size_t size);
void GiveOutputBytes(std::vector<uint8_t>&& bytes);
// The scaler's buffers for the three colour planes, kept from job to job;
// a scale holds their locks while it uses them.
FBScaleBuffer* OutputScaleBuffers();

// Makes `frame` the source's current frame and fetches it through frame
// delivery into a planar float frame (scaled when its size is not the
// source's decode size). 0 or the status of the step that failed.
QVMediaErr ReadSourceFrame(QVMediaFileRef* source, int64_t frame, FBFrameStruct* out);
// One source frame's pixels as read from its file: 16-bit ARGB (DPX,
// Cineon) or 'BGRA' (movies, stills).
struct SourcePixels {
  std::vector<uint8_t> bytes;
  uint32_t rowBytes = 0;
  FBPixFormat format = kFBPixFormatBGRA;
  bool ok = false;
};
// Reads source frame `frame` at width x height (the decode size of a
// movie, else the native size) into pixels; false when it cannot. A DPX or
// Cineon file is read without holding the reference. False, too, when
// there is no memory for the pixels.
bool ReadSourcePixels(QVMediaFileRef* source, int64_t frame, uint32_t width, uint32_t height, SourcePixels* out);
// The pixels into a planar float frame of their size, over the task pool.
void SourcePixelsToFrame(const SourcePixels& pixels, FBFrameStruct* out);

// The output frame as 8-bit R, G, B rows (JPEG) or 16-bit R, G, B rows in the
// machine's order (TIFF), or 16-bit R, G, B, A full scale 65535 (movies).
void PlanarToRGB8(const FBFrameStruct* frame, uint8_t* rows, size_t rowBytes);
void PlanarToRGB16(const FBFrameStruct* frame, uint16_t* rows, size_t rowBytes, bool alpha);

// JPEG (quality 0-100) and TIFF (16-bit RGB) files of the frame, written to a
// temporary file beside path and renamed into place; 0 or 1029.
// A failed write gives the status of the call that failed in *written.
// With `folderFd` (a descriptor of the path's folder) the file is made by
// name within that folder.
QVMediaErr WriteStillImage(const FBFrameStruct* frame, const char* path, uint32_t kind, int quality,
                         QVStatus* written = nullptr, int folderFd = -1);

// The job's cancel flag or its progress window's word.
bool JobCancelRequested(const QVOutputJobParams* params, const int32_t* cancelWord);

}  // namespace media
