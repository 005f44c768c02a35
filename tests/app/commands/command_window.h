// The headless correction window with every hook table filled by the
// tests' install step (the window's services and the application's commands
// over the program's own), every support folder inside a scratch
// folder and alerts recorded by the alert script.
#pragma once

#include <cstdlib>
#include <string>

#include "app/commands/app_commands.h"
#include "app/commands/library_services.h"
#include "platform/alert_script.h"
#include "platform/prefs_store.h"
#include "settings/file_panels.h"
#include "settings/prefs.h"
#include "tests/app/controls/correction_window.h"
#include "tests/app/program_test_hooks.h"
#include "tests/scratch_folder.h"

class CommandWindowTest : public CorrectionWindowTest {
 protected:
  std::string folder;

  void SetUp() override {
    folder = MakeScratchFolder("commands");
    for (const char* v : {"VELMORA_PREFERENCES", "VELMORA_USER_SUPPORT", "VELMORA_SYSTEM_SUPPORT", "VELMORA_TEMP",
                          "VELMORA_DOCUMENTS"})
      setenv(v, (folder + "/" + v).c_str(), 1);
    PLPrefsDiscard(kQVPanelsDomain);
    PFLoadDefaultPreferences(&gPrefsSettings);
    CorrectionWindowTest::SetUp();
    PLAlertScriptBegin();
  }
  void InstallStandIns() override {
    CorrectionWindowTest::InstallStandIns();
    InstallAppCommands();
  }
  void TearDown() override {
    CorrectionWindowTest::TearDown();
    PLAlertScriptEnd();
  }
};
