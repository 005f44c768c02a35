/*
 * Counts every alert in an atomic counter and, when standard error is a terminal, rings its bell.
 * Separately renders the alert tone into 16-bit mono samples: a sine shaped by a linear fade at
 * both ends.
 */
#include "platform/alert_sound.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <unistd.h>

namespace {
std::atomic<int32_t> gSounded{0};
}

void PLAlertSound() {
  ++gSounded;
  if (isatty(STDERR_FILENO)) {
    const char bell = '\a';
    ssize_t ignored = write(STDERR_FILENO, &bell, 1);
    (void)ignored;
  }
}

int32_t PLAlertToneSampleCount(int32_t sampleRate) {
  return sampleRate > 0 ? int32_t(std::lround(kPLAlertToneSeconds * sampleRate)) : 0;
}

void PLAlertToneFill(int16_t* samples, int32_t count, int32_t sampleRate) {
  if (!samples || count <= 0) return;
  const int32_t length = PLAlertToneSampleCount(sampleRate);
  // Only the tone's own length is synthesised and the rest of the buffer is zeroed; at 44100 Hz
  // the length is lround(0.15 × 44100) = 6615.
  const int32_t filled = std::min(count, length);
  // At least one sample, so the envelope never divides by zero; 441 at 44100 Hz.
  const double fade = std::max(1.0, kPLAlertToneFadeSeconds * sampleRate);
  const double twoPi = 6.283185307179586;
  for (int32_t i = 0; i < filled; ++i) {
    // The ends rise and fall linearly, so the tone starts and stops without a click.
    const double envelope = std::min({1.0, (i + 1) / fade, (length - i) / fade});
    const double wave = std::sin(twoPi * kPLAlertToneHertz * i / sampleRate);
    samples[i] = int16_t(std::lround(kPLAlertTonePeak * envelope * wave));
  }
  std::fill(samples + filled, samples + count, int16_t(0));
}
