// A modal dialog whose OK button checks its fields first: a field that
// cannot be taken keeps the dialog open and the reason shows in the
// dialog's problem line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/fourcc.h"

struct TKControl;
struct TKWindow;

// The commands of the dialog's two buttons.
constexpr uint32_t kCheckedDialogOK = QVFourCC("ok  ");
constexpr uint32_t kCheckedDialogCancel = QVFourCC("not!");

// The dialog's problem line at problemTop, and its Cancel and OK buttons
// (OK titled okTitle, the default) at the bottom right of a window of the
// width and height given; the window is centred.
struct CheckedDialogControls {
  TKControl* problem;
  TKControl* ok;
  TKControl* cancel;
};
CheckedDialogControls AddCheckedDialogControls(TKWindow* window, int32_t width, int32_t height, int32_t problemTop,
                                               const char* okTitle);

// A label for the row at top, its text level with the row's field.
TKControl* AddCheckedDialogLabel(TKWindow* window, int32_t top, int32_t left, int32_t right, const char* text);

// The text without the spaces and tabs around it.
std::string CheckedDialogTrim(const std::string& text);
// The whole text (spaces and tabs around it allowed) as a whole number from
// least to most, or as a finite number; false, *value unchanged, when it is
// not one. value may be null.
bool CheckedDialogParseWhole(const std::string& text, int64_t least, int64_t most, int64_t* value);
bool CheckedDialogParseNumber(const std::string& text, double* value);

// Runs the shown window modally. OK calls check, which answers why the
// fields cannot be taken (empty when they can); a reason goes into the
// problem line and the dialog stays. changed (when given) hears of each
// control the person changes. True on OK with the fields taken, false on
// Cancel.
bool RunCheckedDialog(TKWindow* window, TKControl* problem, const std::function<std::string()>& check,
                      const std::function<void(TKControl*)>& changed = nullptr);
