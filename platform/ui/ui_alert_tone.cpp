#include "platform/ui/ui_alert_tone.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/alert_sound.h"

namespace {

constexpr int kToneRate = 44100;

enum class ToneDevice { kUntried, kOpen, kNone };

struct ToneState {
  ToneDevice state = ToneDevice::kUntried;
  SDL_AudioDeviceID device = 0;
  std::vector<int16_t> samples;
};

ToneState& Tone() {
  static ToneState tone;
  return tone;
}

// Sound libraries below SDL (ALSA's among them) write their own complaints
// to standard error when no device is there; a missing device is no error
// here, so standard error is set aside while the device is sought.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

bool OpenDevice(ToneState& t) {
  QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = kToneRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  // SDL converts to whatever the device takes.
  SDL_AudioSpec have;
  t.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (t.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  t.samples.assign(size_t(PLAlertToneSampleCount(kToneRate)), 0);
  PLAlertToneFill(t.samples.data(), int32_t(t.samples.size()), kToneRate);
  SDL_PauseAudioDevice(t.device, 0);
  return true;
}

}  // namespace

bool TKAlertTonePlay() {
  ToneState& t = Tone();
  if (t.state == ToneDevice::kUntried) t.state = OpenDevice(t) ? ToneDevice::kOpen : ToneDevice::kNone;
  if (t.state != ToneDevice::kOpen) return false;
  const uint32_t bytes = uint32_t(t.samples.size() * sizeof(int16_t));
  // Beeps in quick succession sound as one tone rather than a queue of them.
  if (SDL_GetQueuedAudioSize(t.device) >= bytes) return true;
  return SDL_QueueAudio(t.device, t.samples.data(), bytes) == 0;
}

void TKAlertToneClose() {
  ToneState& t = Tone();
  if (t.state == ToneDevice::kOpen) {
    const uint32_t until = SDL_GetTicks() + 1000;
    while (SDL_GetQueuedAudioSize(t.device) > 0 && !SDL_TICKS_PASSED(SDL_GetTicks(), until)) SDL_Delay(5);
    SDL_CloseAudioDevice(t.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  t = ToneState{};
}
