// Services: clipboard with named flavours, displays, beep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

// The text flavour is shared with other programs where the backend can.
constexpr const char* kTKFlavourText = "public.utf8-plain-text";

void TKClipboardClear();
QVStatus TKClipboardPut(const char* flavour, const void* data, size_t size);
// kQVErrFileNotFound when the clipboard has no such flavour.
QVStatus TKClipboardGet(const char* flavour, std::vector<uint8_t>* data);
bool TKClipboardHas(const char* flavour);

int32_t TKDisplayCount();
TKRect TKGetDisplayBounds(int32_t display);  // empty for a bad number
// The system's name of the display, else "Display N" (N counted from 1).
std::string TKGetDisplayName(int32_t display);
int32_t TKGetMainDisplay();
// The part of the display windows may take, frames included: the window
// manager's work area where there is one, else the whole display.
TKRect TKGetDisplayUsableBounds(int32_t display);
// The frame a plain window gets around its content (title bar and borders)
// as the widths of its top, left, bottom and right sides; zero where no
// window manager draws one.
TKRect TKGetWindowFrameInsets();
// Display that holds most of the rectangle (the main display when none).
int32_t TKDisplayForRect(const TKRect& r);
// Where a window the program reopens where it was left goes: its content
// at the remembered place, moved the least that puts it, frame and all,
// wholly in the usable part of `display` (-1: the display that holds most
// of it, the main one when none does, as for a place remembered on a wider
// or another display). A window larger than the area keeps its top left
// in it.
TKRect TKKeepOnDisplay(const TKRect& content, int32_t display);

void TKBeep();
