// The tape deck's serial line: opened by path (a serial port such as
// /dev/ttyS0 or /dev/ttyUSB0) as the deck's control protocol wants it,
// 38,400 baud, 8 data bits, odd parity, one stop bit, raw and without
// blocking, and closed again.
#pragma once

#include <cstddef>

#include "media/deck_control.h"

// Opens the line into *deck (opener 1, the descriptor). 0; 1030 when no
// path is given; 1031 when the path cannot be opened or is not a serial
// line, with the reason in why (the path and the system's words).
QVMediaErr DeckOpenLine(const char* path, DeckConnection* deck, char* why, size_t whySize);
// Closes a line DeckOpenLine opened; nothing for one it did not.
void DeckCloseLine(DeckConnection* deck);
