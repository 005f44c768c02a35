// The alert sound of programs without a window toolkit: a bell on the
// terminal when standard error is one. Tests read how often it sounded.
//
// The alert tone that the window toolkit plays where a sound device
// exists: a short sine at kPLAlertToneHertz with soft ends, as 16-bit mono
// samples.
#pragma once

#include <cstdint>

void PLAlertSound();

constexpr double kPLAlertToneHertz = 880.0;
constexpr double kPLAlertToneSeconds = 0.15;
constexpr double kPLAlertToneFadeSeconds = 0.01;  // the rise at the start and the fall at the end
constexpr int16_t kPLAlertTonePeak = 8000;        // about a quarter of full scale

// Samples the tone takes at the rate (0 for a rate not above 0).
int32_t PLAlertToneSampleCount(int32_t sampleRate);
// Fills samples[0 .. count) with the tone at the rate; samples past the
// tone's length are silence.
void PLAlertToneFill(int16_t* samples, int32_t count, int32_t sampleRate);
