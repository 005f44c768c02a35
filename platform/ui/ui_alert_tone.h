// The beep of the SDL backend: the alert tone played through SDL's audio.
// The sound device is opened at the first beep and kept open; where none
// opens (no device, no audio driver) every beep stays silent, without a
// message.
#pragma once

// Queues the tone on the sound device; false when no device opened (the
// beep is then silent). A tone still sounding is not queued again.
bool TKAlertTonePlay();
// Lets the queued tone finish (at most a second), then closes the device
// and SDL's audio; the next beep opens them again.
void TKAlertToneClose();
