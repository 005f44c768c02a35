// Reports from the correction engine. The engine shows no window of its own:
// each report goes to the function the program installs (the plug-in and the
// grading application install one that shows an alert), so the engine and
// its tests need no window toolkit. Until one is installed, and after
// VL_EngineSetReportProc(nullptr), a report is written to the standard error
// stream and the diagnostic log, and nothing else happens.
#pragma once

// A reporting function: title is the engine's alert title ("Velmora 3 PI"),
// message what failed. It may be called from any thread that builds tables.
using VL_EngineReportProc = void (*)(const char* title, const char* message);

// Installs proc as the engine's reporting function; null puts back the
// default. Returns the function that was installed before.
VL_EngineReportProc VL_EngineSetReportProc(VL_EngineReportProc proc);

// Hands message to the installed reporting function, titled "Velmora 3 PI".
void VL_EngineErrorAlert(const char* message);
