// What the program's shell remembers between calls: the input script's
// steps and where it stands, the observer of arriving frames, the session
// timer's next look at the host, whether a hand-over window is up, the alert
// sink wrapped while a script runs, and the log lines said once. One record, held by the application state
// (see folder_context.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/state/folder_context.h"
#include "platform/alerts.h"

// One line of an input script: its verb, its arguments and where it stood.
struct InputScriptStep {
  std::string verb;
  std::vector<std::string> args;
  int line = 0;
};

struct ShellContext {
  struct Script {
    std::vector<InputScriptStep> steps;
    size_t next = 0;       // the step to run next
    double resumeAt = 0;   // a waiting step's clock reading to go on at, 0 none
    // The summary of the last frame as it arrived, before input linearization.
    std::string arrivedSummary;
    bool started = false;
    bool endHandled = false;
    // Whether the end of the script ends a headless program (false while it
    // only answers another program's panels).
    bool endsProgram = true;
    // Whether alerts take their default button at once instead of waiting
    // for later steps to answer them.
    bool alertsTakeDefault = false;
    // Whether a quit step ended the program (an edited correction's
    // question may have kept it).
    bool quitTaken = false;
  } script;

  // Called with each frame that arrives from the host (null: none).
  void (*frameArrivalObserver)() = nullptr;

  // When the session timer next checks the host is alive.
  double nextHostCheck = 0;

  // A window of the hand-over mode is up: its modal loop runs the timers,
  // and the next request waits on the route until this one has been
  // answered.
  bool handOverShowing = false;

  // The sink the alerts went to before the headless one wrapped it: while a
  // script has steps to run, an alert waits there for them to answer it.
  PLAlertSink windowAlerts{};
  // How many of those alerts are showing now (one inside another counts twice).
  int32_t alertsShowing = 0;

  // Log lines said once: the segment told to be refused (-1 none) and why,
  // and the host whose route refused a frame request and another event.
  struct Said {
    int32_t foreignSegment = -1;
    std::string refusal;
    uint64_t routeRefusedFor[2] = {0, 0};
  } said;
};

ShellContext& ShellCtx();
