// The rapid preview's movie: built frame by frame into the cache file, then
// played against the clock, looping, into a picture that a pane or an
// output shows.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/views/image_pane.h"
#include "app/views/pictures.h"
#include "app/views/rapid_preview.h"
#include "app/views/views_context.h"
#include "media/movie_reader.h"
#include "media/movie_writer.h"
#include "platform/ui/toolkit.h"
#include "support/alerts.h"
#include "support/output_file.h"

namespace {

struct RateTiming {
  int32_t rate100, timeScale, frameDuration;
};
const RateTiming kRates[] = {
    {2500, 25, 1},       {3000, 600, 20},     {2997, 2997, 100}, {2400, 2400, 100},
    {2397, 23976, 1000}, {2398, 23976, 1000}, {6000, 600, 10},   {5994, 5994, 100},
};

// The one movie (while it exists): its writer while frames are appended,
// then its reader and the play state.
RapidPreviewMovie& Movie() { return ViewsCtx().rapidPreview.movie; }
bool& Exists() { return ViewsCtx().rapidPreview.movieExists; }

constexpr size_t kShownLogLimit = 1 << 20;

void alert(const char* explanation) {
  QVAlternativesAlert("Velmora", "Unable to create Vurev Aviredu movie.", explanation, 1, "OK", nullptr);
}

double framesPerClockSecond() {
  RapidPreviewMovie& movie = Movie();
  return movie.frameDuration > 0 ? double(movie.timeScale) / movie.frameDuration : 0;
}

// The movie time (in frames) the clock has reached at `now`.
double movieAt(double now) {
  RapidPreviewMovie& movie = Movie();
  return movie.movieStart + (now - movie.clockStart) * movie.rate * framesPerClockSecond();
}

// Shows frame n (the movie loops), chosen by the clock reading `decided`.
void showFrame(int64_t n, double decided) {
  RapidPreviewMovie& movie = Movie();
  if (!movie.reader || movie.frameCount <= 0 || !movie.frame || !movie.world) return;
  n = ((n % movie.frameCount) + movie.frameCount) % movie.frameCount;
  if (n == movie.shown) return;
  if (!QVMovieDecodeFrame(movie.reader, n, TKImagePixels(movie.frame), uint32_t(TKImageRowBytes(movie.frame)),
                          uint32_t(movie.width), uint32_t(movie.height)))
    return;
  // The reader gives each pixel as the word 'BGRA' read big-endian (bytes A,
  // R, G, B); the picture holds bytes B, G, R, A.
  for (int32_t y = 0; y < movie.height; ++y) {
    uint8_t* p = TKImagePixels(movie.frame) + size_t(y) * size_t(TKImageRowBytes(movie.frame));
    for (int32_t x = 0; x < movie.width; ++x, p += 4) {
      std::swap(p[0], p[3]);
      std::swap(p[1], p[2]);
    }
  }
  TKImageMarkDirty(movie.frame);
  movie.shown = n;
  QVIgnoreStatus(CopyGWorldRect(movie.frame, movie.world, TKMakeRect(0, 0, movie.width, movie.height), movie.box,
                                kCopyModeDither));  // a copy between pictures always succeeds
  if (movie.pane)
    DrawImagePane(movie.pane);
  else if (movie.present)
    movie.present();
  if (movie.shownLog.size() < kShownLogLimit) movie.shownLog.push_back({n, decided, TKNow()});
}

// Holds the movie where the clock has it now, so a new rate starts from there.
void rebase() {
  RapidPreviewMovie& movie = Movie();
  const double now = TKNow();
  movie.movieStart = movie.rate != 0 ? movieAt(now) : movie.movieStart;
  movie.clockStart = now;
}

void moveTo(double frame) {
  RapidPreviewMovie& movie = Movie();
  movie.movieStart = frame;
  movie.clockStart = TKNow();
  showFrame(int64_t(std::floor(frame)), movie.clockStart);
}

}  // namespace

bool RPTimingForRate(int32_t rate100, int32_t* timeScale, int32_t* frameDuration) {
  if (rate100 <= 0) return false;
  for (const RateTiming& r : kRates) {
    if (r.rate100 == rate100) {
      *timeScale = r.timeScale;
      *frameDuration = r.frameDuration;
      return true;
    }
  }
  *timeScale = rate100;
  *frameDuration = 100;
  return true;
}

QVStatus CreateRapidPreviewMovie(TKImage* frameWorld, uint32_t codecType, const std::string& folderPath,
                                 int32_t rate100, int32_t soundRate, int32_t framesPerSecond, bool dropFrame,
                                 int32_t startFrame) {
  RPDisposeMovie();
  const int32_t width = frameWorld ? TKImageWidth(frameWorld) : 0;
  const int32_t height = frameWorld ? TKImageHeight(frameWorld) : 0;
  int32_t timeScale = 0, frameDuration = 0;
  const std::string path = folderPath + "/" + kRPMovieName;
  bool made = !folderPath.empty() && path.size() < 1024 && width > 0 && height > 0 &&
              RPTimingForRate(rate100, &timeScale, &frameDuration);
  QVStatus written = kQVNoErr;
  if (made) {
    // The codec at its highest quality, a timecode track counting from the
    // clip's frame where the render began, and a sound track that stays
    // silent: nothing is recorded into it.
    QVMovieWriterSettings settings{};
    settings.width = uint32_t(width);
    settings.height = uint32_t(height);
    settings.rateNumerator = timeScale;
    settings.rateDenominator = frameDuration;
    settings.codec = codecType;
    settings.silentSoundRate = soundRate;
    settings.quality = 1023;
    settings.timecode = true;
    settings.timecodeStart = startFrame;
    settings.timecodeRate = rate100;
    settings.timecodeDrop = dropFrame;
    settings.fileMode = 0600;  // the graded frames are the user's alone
    made = QVMovieWriterOpen(path.c_str(), &settings, &Movie().writer, &written) == QVMediaErr_NoErr;
  }
  if (!made) {
    Movie().writer = nullptr;
    // A folder that is not there (or is no folder) is the cache location's
    // fault; anything else (a full disk above all) is said as it is,
    // with the file's path.
    if (written == kQVNoErr || written == kQVErrFileNotFound)
      alert("Check the Velmora settings to make sure the Vurev Aviredu Cache folder points to a valid folder.");
    else
      alert(QVWriteFailureText(path.c_str(), written).c_str());
    return kRPErrNoMovie;
  }
  Movie().path = path;
  Movie().width = width;
  Movie().height = height;
  Movie().timeScale = timeScale;
  Movie().frameDuration = frameDuration;
  Movie().framesPerSecond = framesPerSecond;
  Movie().dropFrame = dropFrame;
  Movie().startFrame = startFrame;
  Exists() = true;
  return kQVNoErr;
}

QVStatus RPAddFrame(TKImage* world) {
  RapidPreviewMovie& movie = Movie();
  if (!Exists() || !movie.writer) return kRPErrNoMovie;
  if (!world || TKImageWidth(world) != movie.width || TKImageHeight(world) != movie.height) return kQVErrParam;
  if (QVMovieWriterAddFrame(movie.writer, TKImagePixels(world), uint32_t(TKImageRowBytes(world)),
                            kQVMovieWriterBGRA8) != QVMediaErr_NoErr)
    return kQVErrIO;
  ++movie.frameCount;
  return kQVNoErr;
}

QVStatus RPFinishMovie() {
  RapidPreviewMovie& movie = Movie();
  if (!Exists() || !movie.writer) return kRPErrNoMovie;
  QVMovieWriter* writer = movie.writer;
  movie.writer = nullptr;
  QVStatus written = kQVNoErr;
  if (QVMovieWriterFinish(writer, &written) != QVMediaErr_NoErr) return written != kQVNoErr ? written : kQVErrIO;
  if (QVMovieOpen(movie.path.c_str(), &movie.reader) != kQVMovieOpened) {
    movie.reader = nullptr;
    return kQVErrIO;
  }
  movie.frame = TKImageCreate(movie.width, movie.height);
  return movie.frame ? kQVNoErr : kQVErrMemory;
}

TKRect RPFitBox(int32_t naturalWidth, int32_t naturalHeight, const TKRect& rect) {
  const int32_t w = TKRectWidth(rect), h = TKRectHeight(rect);
  if (naturalWidth <= 0 || naturalHeight <= 0 || w <= 0 || h <= 0) return TKRect{};
  int32_t boxW = naturalWidth, boxH = naturalHeight;
  if (naturalWidth > w || naturalHeight > h) {
    const double s = std::min(double(w) / naturalWidth, double(h) / naturalHeight);
    boxW = std::max(1, int32_t(std::lround(naturalWidth * s)));
    boxH = std::max(1, int32_t(std::lround(naturalHeight * s)));
  }
  return TKMakeRect(rect.left + (w - boxW) / 2, rect.top + (h - boxH) / 2, boxW, boxH);
}

QVStatus RPFitMovieBox(TKImage* world, const TKRect& rect, TKControl* pane, void (*present)()) {
  RapidPreviewMovie& movie = Movie();
  if (!Exists() || !movie.reader) return kRPErrNoMovie;
  movie.world = world;
  movie.box = RPFitBox(movie.width, movie.height, rect);
  movie.pane = pane;
  movie.present = present;
  movie.shownLog.clear();
  movie.shown = -1;
  EraseGWorld(world, nullptr);
  movie.movieStart = 0;
  movie.clockStart = TKNow();
  movie.shownLogStart = movie.clockStart;
  movie.rate = 1.0;
  showFrame(0, movie.clockStart);
  return kQVNoErr;
}

void RPSetRate(double rate) {
  if (!Exists()) return;
  rebase();
  Movie().rate = std::round(rate * 65536.0) / 65536.0;
}
double RPGetRate() { return Exists() ? Movie().rate : 0; }
void RPPlay() { RPSetRate(1.0); }
void RPStop() { RPSetRate(0.0); }
void RPStopMovie() { RPStop(); }

bool RPTogglePlay() {
  if (!Exists()) return false;
  RPSetRate(Movie().rate <= 0 ? 1.0 : 0.0);
  return Movie().rate > 0;
}

void RPGoToBeginning() {
  if (Exists()) moveTo(0);
}
void RPGoToEnd() {
  if (Exists() && Movie().frameCount > 0) moveTo(double(Movie().frameCount - 1));
}

void RPStepFrames(int32_t n) {
  RapidPreviewMovie& movie = Movie();
  if (!Exists() || movie.frameCount <= 0) return;
  RPStop();
  const int64_t now = movie.shown < 0 ? 0 : movie.shown;
  const int64_t target = std::clamp<int64_t>(now + n, 0, movie.frameCount - 1);
  moveTo(double(target));
}

void RPMoviesTask() {
  if (!Exists() || !Movie().reader || Movie().rate == 0) return;
  // One reading of the clock chooses the frame; a slice that comes late
  // shows the frame due when it runs, passing over those whose time went by.
  const double now = TKNow();
  showFrame(int64_t(std::floor(movieAt(now))), now);
}

int64_t RPGetMovieTime() { return Movie().shown < 0 ? 0 : Movie().shown; }
int64_t RPCurrentTimecodeFrame() {
  RapidPreviewMovie& movie = Movie();
  // The movie's timecode track says where it counts from; until the movie
  // can be read, the clip's frame where the render began.
  const QVMovieInfo* info = movie.reader ? QVMovieGetInfo(movie.reader) : nullptr;
  const int64_t start = info && info->hasTimecodeTrack ? info->timecodeStart : movie.startFrame;
  return start + RPGetMovieTime();
}

void RPDisposeMovie() {
  RapidPreviewMovie& movie = Movie();
  if (movie.writer) QVMovieWriterAbandon(movie.writer);
  if (movie.reader) QVMovieClose(movie.reader);
  TKImageDispose(movie.frame);
  movie = RapidPreviewMovie{};
  Exists() = false;
}

bool RPMovieExists() { return Exists(); }
bool RPMoviePlaying() { return Exists() && Movie().reader && Movie().rate > 0; }
int64_t RPFrameCount() { return Movie().frameCount; }
std::string RPMoviePath() { return Movie().path; }
const std::vector<RPShownFrame>& RPShownFrames() { return Movie().shownLog; }
double RPShownFramesStart() { return Movie().shownLogStart; }
