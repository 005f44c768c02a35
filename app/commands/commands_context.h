// What the commands remember between calls: the menus switched with the
// session, the menu bar strip and the handlers put in force, the services
// the commands reach, the output dialog's last choices, the lay-off to
// tape, and the playback work chained behind the media's. One record, held
// by the application state (see folder_context.h).
#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "app/commands/app_commands.h"
#include "app/state/folder_context.h"
#include "app/window/infill_dialog.h"
#include "app/window/output_dialog.h"
#include "media/deck_control.h"
#include "media/infill_job.h"
#include "media/output_job.h"
#include "platform/ui/ui_event.h"

struct TKWindow;

struct CommandsContext {
  struct Menus {
    // Whether each session menu (File, Edit, View, Settings, Reference,
    // Help, in that order) is enabled.
    bool sessionEnabled[6] = {};
    TKHandlerRef appHandler = 0;
    // The strip along the top of the main display that shows the menu bar.
    TKWindow* menuBarWindow = nullptr;
  } menus;

  // The services in force; the absent ones but the Preferences dialog until
  // the subsystems put theirs in force.
  AppCommandServices services = AppInitialServices();

  // What the output dialog offered last, for a movie and for a sequence.
  struct Output {
    OutputDialogChoice lastMovie{kQVOutputMovie, kQVCodecJPEG};
    OutputDialogChoice lastSequence{kQVOutputDPXSequence, kQVCodecJPEG};
  } output;

  // The lay-off to tape: the dialog's last choice (the running one's, its
  // serial line's path among them), and while one runs its task, open
  // serial line, device record and clip name; the task's result, which
  // the task writes through the field's address, is read once it has
  // been joined.
  struct Infill {
    InfillDialogChoice lastChoice;
    bool running = false;
    bool previewWasOpen = false;  // the preview output was on the device before
    std::thread task;
    DeckConnection deck{0, -1};
    QVInfillDevice device{};
    std::string clipName;
    QVMediaErr result = QVMediaErr_NoErr;
    std::string reason;  // the path and what went wrong, when the job says
    ~Infill() {
      if (task.joinable()) task.join();
    }
  } infill;

  // The playback work in force before the media's, run after it.
  void (*otherPlaybackWork)() = nullptr;

  // The handler of the shell's own commands (undo, redo and the rest).
  TKHandlerRef shellHandler = 0;
};

CommandsContext& CommandsCtx();
