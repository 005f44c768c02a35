// The "Output Jobs" window: one row per background job (progress, output,
// kind, status), a button that cancels the selected job and one that closes
// the window.
#pragma once

#include <cstdint>

#include "platform/fourcc.h"

struct TKControl;
struct TKWindow;

constexpr uint32_t kJobListCancelCommand = QVFourCC("VLjc");
constexpr uint32_t kJobListCloseCommand = QVFourCC("VLjx");

// Makes the window the first time and brings it to the front.
void ShowJobListWindow();
// The window and its list while they exist (null before the first show).
TKWindow* JobListWindow();
TKControl* JobListControl();
// Cancels the job of the selected row; false when no single row is selected.
bool JobListCancelSelected();
