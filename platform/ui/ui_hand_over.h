// Windows handed to another program. The 32-bit build has no window system:
// its about box, file panels and context menus are shown by the grading
// application (a 64-bit program with the toolkit) on its behalf. The request
// travels as an event of class 'VLui' over the message route
// (message_route.h), carrying one fixed-layout record of 'magn'; the
// application shows the window and answers with the outcome. This file
// holds the records (written and read field by field, every length checked)
// and the asking side; the application's side is its hand-over service.
//
// Records, every number big-endian, every text a UTF-8 string ending in NUL
// inside its field (a field without a NUL is refused):
//
//   'abou' about box (reply: status only)
//     0  u32 version 1        4  char[4096] the picture file
//   'fpnl' file panel (reply: the panel's result record, or kQVErrCancelled)
//     0     u32 version 1     4  u32 kind (1 open, 2 save, 3 folder)
//     8     u32 flags: bit 0 several files may be chosen, bit 1 "Hide extension" starts checked
//     12    i32 type popup's first choice      16 u32 file types, at most 16
//     20    char[256] title   276 char[512] message   788 char[64] prompt
//     852   char[4096] starting folder       4948 char[256] suggested name
//     5204  16 file types of 96 bytes: char[64] name, char[32] extension
//     6740  end
//   panel's result
//     0  u32 version 1     4 i32 type popup's choice     8 u32 flags: bit 1 "Hide extension" checked
//     12 u32 paths N, 1 to 256      16 N paths of char[4096]
//   'cmnu' context menu (reply: the choice record)
//     0  u32 version 1     4 u32 items N, 1 to 64
//     8  N items of 132 bytes: char[128] title, u32 flags (bit 0 enabled, bit 1 checked, bit 2 separator)
//   choice
//     0  u32 version 1     4 u32 the chosen item, 1 to N; 0 nothing chosen
//
// Sample: a menu of one enabled item "Reset" (140 bytes):
//   00 00 00 01  00 00 00 01  52 65 73 65 74 00 ...(123 zero bytes)  00 00 00 01
// and the choice of it: 00 00 00 01  00 00 00 01
//
// Texts shown to the person (titles, messages, prompts, type and item names)
// too long for their field are cut at a character's start; paths too long
// for theirs are refused, never cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fourcc.h"
#include "platform/processes.h"
#include "platform/ui/ui_dialogs.h"

constexpr uint32_t kTKHandOverClass = QVFourCC("VLui");
constexpr uint32_t kTKHandOverAbout = QVFourCC("abou");
constexpr uint32_t kTKHandOverFilePanel = QVFourCC("fpnl");
constexpr uint32_t kTKHandOverMenu = QVFourCC("cmnu");

constexpr uint32_t kTKHandOverVersion = 1;
constexpr size_t kTKHandOverPathBytes = 4096;
constexpr size_t kTKHandOverAboutBytes = 4 + kTKHandOverPathBytes;
constexpr size_t kTKHandOverPanelTypesMax = 16;
constexpr size_t kTKHandOverPanelBytes = 6740;
constexpr size_t kTKHandOverResultHeaderBytes = 16;
constexpr size_t kTKHandOverResultPathsMax = 256;
constexpr size_t kTKHandOverMenuItemBytes = 132;
constexpr size_t kTKHandOverMenuItemsMax = 64;
constexpr size_t kTKHandOverChoiceBytes = 8;

struct TKHandOverMenuItem {
  std::string title;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
};

// Writers: false when a path does not fit its field or a count is out of
// range (nothing is sent then). Readers: false unless the bytes are exactly
// one record of the version, every count in range and every text ended.
bool TKHandOverWriteAbout(const std::string& picture, std::vector<uint8_t>* out);
bool TKHandOverReadAbout(const uint8_t* data, size_t size, std::string* picture);
bool TKHandOverWritePanel(const TKPanelRequest& request, std::vector<uint8_t>* out);
bool TKHandOverReadPanel(const uint8_t* data, size_t size, TKPanelRequest* request);
bool TKHandOverWriteResult(const TKPanelResult& result, std::vector<uint8_t>* out);
bool TKHandOverReadResult(const uint8_t* data, size_t size, TKPanelResult* result);
bool TKHandOverWriteMenu(const std::vector<TKHandOverMenuItem>& items, std::vector<uint8_t>* out);
bool TKHandOverReadMenu(const uint8_t* data, size_t size, std::vector<TKHandOverMenuItem>* items);
void TKHandOverWriteChoice(uint32_t item, std::vector<uint8_t>* out);
bool TKHandOverReadChoice(const uint8_t* data, size_t size, uint32_t* item);

// The asking side. The target procedure finds or starts the program that
// shows the windows; it returns 0 with its serial number, or a status after
// telling the person itself why there is none.
using TKHandOverTargetProc = QVStatus (*)(PLProcessSerial* target);
void TKSetHandOverTarget(TKHandOverTargetProc proc);

// Each waits while the person answers (the program ending ends the wait at
// once). A failure other than a cancel is told in an alert that says what
// could not be shown and why, and returned.
// kQVNoErr once the about box has been closed.
QVStatus TKHandOverShowAbout(const std::string& picture);
// kQVNoErr with the panel's result, or kQVErrCancelled.
QVStatus TKHandOverRunFilePanel(const TKPanelRequest& request, TKPanelResult* result);
// kQVNoErr with the chosen item (1-based, separators counted; 0 nothing
// chosen). An answer naming a separator or a disabled item chooses nothing.
QVStatus TKHandOverPopupMenu(const std::vector<TKHandOverMenuItem>& items, uint32_t* chosen);

// Seconds a started program has to open its route, and a person to answer.
constexpr double kTKHandOverStartSeconds = 30.0;
constexpr double kTKHandOverAnswerSeconds = 30.0 * 60.0;
