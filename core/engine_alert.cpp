/*
 * Keeps the engine's reporting function in an atomic pointer, which starts at a reporter that
 * prints to standard error and logs, and returns to it when set to null.
 */
#include "core/engine_alert.h"

#include <atomic>
#include <cstdio>

#include "support/alerts.h"

namespace {

void defaultReport(const char* title, const char* message) {
  std::fprintf(stderr, "%s: %s\n", title, message);
  logprintf(title, "%s", message);
}

std::atomic<VL_EngineReportProc> gReportProc{&defaultReport};

}  // namespace

VL_EngineReportProc VL_EngineSetReportProc(VL_EngineReportProc proc) {
  return gReportProc.exchange(proc ? proc : &defaultReport);
}

void VL_EngineErrorAlert(const char* message) { gReportProc.load()("Velmora 3 PI", message); }
