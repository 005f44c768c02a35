// The command handler, the menu bar and its enabling, and the clipboard
// record, on the headless correction window.
#include "app/commands/app_commands.h"

#include "media/output_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/commands/lut_test_image.h"
#include "app/window/correction_tabs.h"
#include "app/window/preferences_dialog.h"
#include "core/auto_levels.h"
#include "platform/alert_script.h"
#include "platform/prefs_store.h"
#include "platform/private_folder.h"
#include "platform/ui/ui_dialogs.h"
#include "settings/comm_block.h"
#include "settings/curve_files.h"
#include "settings/file_panels.h"
#include "settings/prefs.h"
#include "settings/preset_file.h"
#include "settings/psd_writer.h"
#include "support/preview_lut.h"
#include "tests/app/controls/correction_window.h"
#include "tests/other_user.h"
#include "tests/scratch_folder.h"
#include "tests/small_disk.h"

namespace {

// Builds an answer whose status is kQVErrCancelled; queued with TKQueueDialogAnswer, it makes the
// next file panel a command opens report a cancel, so the tests can check that the command then
// changes nothing.
TKDialogAnswer Cancelled() {
  TKDialogAnswer a;
  a.status = kQVErrCancelled;
  return a;
}
// Builds an answer that carries only a path, with the status left as a default-constructed
// TKDialogAnswer has it; the tests queue it to make the next file panel return that file as the
// user's choice.
TKDialogAnswer Choose(const std::string& path) {
  TKDialogAnswer a;
  a.path = path;
  return a;
}

// Shorthand for QVFourCC. The parameter is a reference to a five-char array, so only a literal of
// exactly four characters plus its terminator compiles; that is why codes such as "cut " and "ok
// " keep their trailing spaces.
constexpr uint32_t C(const char (&code)[5]) { return QVFourCC(code); }

// Every test runs on the headless correction window with the program's folders moved into a
// scratch folder, the menu bar built, the session menus on, a picture counted as loaded and alerts
// recorded rather than shown.
class AppCommands : public CorrectionWindowTest {
 protected:
  // Root of this test's scratch folder; the five folder variables, the runtime folder and every
  // expected path the tests compare against are built under it.
  std::string folder;

  // The folder variables and the runtime folder are set up first, before preferences are discarded
  // and loaded and before the base SetUp runs, so whatever those steps resolve from the
  // environment already points into the scratch folder.
  void SetUp() override {
    folder = MakeScratchFolder("commands");
    // Each of the five variables is set to folder + "/" + its own name; the overwrite flag of 1
    // replaces any value inherited from the environment that runs the tests, so nothing is read
    // from or written to the user's real folders.
    for (const char* v : {"VELMORA_PREFERENCES", "VELMORA_USER_SUPPORT", "VELMORA_SYSTEM_SUPPORT", "VELMORA_TEMP",
                          "VELMORA_DOCUMENTS"})
      setenv(v, (folder + "/" + v).c_str(), 1);
    // The runtime folder must exist before XDG_RUNTIME_DIR names it; the clipboard record is
    // expected directly inside it, as the Copy test checks.
    std::filesystem::create_directories(folder + "/runtime");
    // A runtime folder is the user's alone, as the system makes it.
    std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    // With this set, AppScrapPath() resolves to a file inside the runtime folder; the tests that
    // need the private-folder path unset it again.
    setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
    // Both preference domains are discarded so stored values from an earlier test cannot leak into
    // this one.
    PLPrefsDiscard(kPFDomain);
    PLPrefsDiscard(kQVPanelsDomain);
    // Runs the code as the application; TearDown sets the program back to the plugin, so each test
    // starts and ends in a known mode.
    PFSetProgram(kPFProgramApplication);
    // Default preferences give every test the same undo depth, preview LUT indices and device
    // choices to start from.
    PFLoadDefaultPreferences(&gPrefsSettings);
    CorrectionWindowTest::SetUp();
    // From here on alerts are recorded instead of shown; Alerts() and PLAlertScriptRecorded() read
    // that record, and a test that calls this again starts an empty one.
    PLAlertScriptBegin();
    // The bar is built before the session menus are enabled, since enabling works on the menus it
    // creates.
    BuildMenuBar();
    EnableSessionMenus(true);
    // Commands that need a picture, such as Copy, act by default; tests that check the no-picture
    // case clear this flag themselves.
    gImageLoaded = true;
  }

  // The base fixture installs its own pieces first; the application's command handler is then
  // installed on top, so every HandleAppCommand and every menu or key event in these tests reaches
  // it.
  void InstallStandIns() override {
    CorrectionWindowTest::InstallStandIns();
    InstallAppCommands();
  }

  // Undoes SetUp roughly in reverse: menus off, image flag cleared, the dialog hook removed and
  // any quit request dropped before the base TearDown, then the alert record ended and the program
  // mode restored. The other folder variables stay set, since the next SetUp overwrites them
  // anyway.
  void TearDown() override {
    EnableSessionMenus(false);
    gImageLoaded = false;
    SetPreferencesDialogOpenedHook(nullptr);
    TKClearQuitRequest();
    CorrectionWindowTest::TearDown();
    PLAlertScriptEnd();
    PFSetProgram(kPFProgramPlugin);
    unsetenv("XDG_RUNTIME_DIR");
  }

  // The messages of the alerts shown so far.
  static std::vector<std::string> Alerts() {
    // Copies only the message of each recorded alert, in the order the alerts were shown, so a
    // test can compare them against plain strings.
    std::vector<std::string> messages;
    for (const PLRecordedAlert& a : PLAlertScriptRecorded()) messages.push_back(a.message);
    return messages;
  }

  // Writes the clipboard file directly, bypassing AppScrapPut, so the Paste tests can supply any
  // bytes they like.
  static void WriteScrap(const void* bytes, size_t length) {
    // remove_all rather than remove, because an earlier case may have left a folder, a link or a
    // pipe at the path; the write then always creates a new regular file.
    std::filesystem::remove_all(AppScrapPath());
    // Exactly length bytes are written in binary mode; a length of 0 leaves an empty file, which
    // is the "empty" case.
    std::ofstream(AppScrapPath(), std::ios::binary).write(static_cast<const char*>(bytes), std::streamsize(length));
  }
};

// Every ID of the table, the preview LUT families and IDs nobody knows: only
// the commands that consume themselves answer noErr; the rest pass on, so the
// standard handler still sees them.
TEST_F(AppCommands, EveryCommandAnswersItsResultCode) {
  // The nine IDs that must answer kQVNoErr; every other ID in the list must answer
  // kQVErrNotHandled, which lets the standard handler still act on it.
  const std::set<uint32_t> consumed = {C("ok  "), C("not!"), C("quit"), C("abou"), C("DB3d"),
                                       C("TMp1"), C("TMpc"), C("TMnc"), C("TMn1")};
  std::vector<uint32_t> ids;
  // The table reports its own size through count; every ID it holds is added to the list checked
  // below.
  size_t count = 0;
  const AppCommandEntry* table = AppCommandTable(&count);
  for (size_t i = 0; i < count; ++i) ids.push_back(table[i].id);
  // A floor of 80 entries catches a table that has lost most of its rows while still letting rows
  // be added.
  EXPECT_GE(count, size_t(80));
  // Offsets 0, 49 to 51 and 54 to 56 are added to the base of each LUT family, for example
  // C("VCp0") + 50; none of these is in the consumed set, so all of them must pass on.
  for (uint32_t base : {C("VCp0"), C("VCs0"), C("VCe0")})
    for (uint32_t n : {0u, 49u, 50u, 51u, 54u, 55u, 56u}) ids.push_back(base + n);
  // Unknown: the least shell's old IDs, a neighbour of each family, nonsense.
  const uint32_t unknown[] = {C("VLok"), C("VLcn"), C("zzzz"), C("clea"), C("VCp0") - 1, C("VCp0") + 57,
                              C("VCe0") + 57, C("SCrt"), 0xFFFFFFFFu};
  // The unknown IDs include one below each family's base and one at offset 57, just past the
  // highest offset used above, so a range check that is off by one on either side would claim
  // them.
  ids.insert(ids.end(), std::begin(unknown), std::end(unknown));

  // The static answer and the real handler must agree for every ID. The quit request is cleared
  // and pending work is run after each ID because "quit" is in the list and must not carry over
  // into the next one.
  for (uint32_t id : ids) {
    // The trace shows the ID's four bytes as text, so a failure names the command.
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&id), 4));
    const QVStatus expected = consumed.count(id) ? kQVNoErr : kQVErrNotHandled;
    EXPECT_EQ(AppCommandResult(id), expected);
    EXPECT_EQ(HandleAppCommand(id, nullptr), expected);
    TKClearQuitRequest();
    TKRunPending();
  }
  // Through the application's event handler as well.
  TKEvent e;
  // A command event taken through the application's event handler has to give the same answers as
  // a direct call: "abou" is consumed, while "SCrs" (a menu command) and an unknown code both pass
  // on.
  e.kind = kTKEventCommand;
  e.command = C("abou");
  EXPECT_EQ(HandleApplicationEvents(e), kQVNoErr);
  e.command = C("SCrs");
  EXPECT_EQ(HandleApplicationEvents(e), kQVErrNotHandled);
  e.command = C("wxyz");
  EXPECT_EQ(HandleApplicationEvents(e), kQVErrNotHandled);
}

// The commands of subsystems left out of the program say so.
TEST_F(AppCommands, CommandsOfAbsentSubsystemsSayTheyAreNotAvailable) {
  // Each code is paired with the feature name its alert must begin with; several codes share a
  // name, such as the three for 3D LUT export.
  const struct {
    uint32_t code;
    const char* feature;
  } cases[] = {{C("SCsp"), "Saving a user preset into the gallery"},
               {C("SCla"), "Loading ASC CDL files"},
               {C("SCsa"), "Saving ASC CDL files"},
               {C("FElA"), "3D LUT export"},
               {C("FEaL"), "3D LUT export"},
               {C("FElT"), "3D LUT export"},
               {C("CCri"), "Saving reference images"},
               {C("DBlr"), "Grey-step chart matching"},
               {C("DBab"), "Grey-step chart matching"},
               {C("DBsc"), "Control surface definitions"},
               {C("DBlc"), "Control surface definitions"}};
  // Every subsystem the commands reach is taken away again.
  AppResetServices();
  // A 16 x 4 result image gives the commands a picture to work from; it is disposed and the global
  // reset to null at the end, so no later test finds it.
  gResultGWorld = TKImageCreate(16, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feature);
    // Each case starts a fresh alert record, so exactly one alert is expected for it.
    PLAlertScriptBegin();
    const VL_SettingsStruct before = gUISettings;
    EXPECT_EQ(HandleAppCommand(c.code, nullptr), kQVErrNotHandled);
    ASSERT_EQ(Alerts().size(), 1u);
    // The expected text is the feature name followed by one fixed sentence, for example "3D LUT
    // export is not available in this version of Velmora."
    EXPECT_EQ(Alerts()[0], std::string(c.feature) + " is not available in this version of Velmora.");
    // An empty list from ChangedWords means not a single word of the settings record changed.
    EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
  }
  // No file panel was requested, so no case asks for a file before refusing.
  EXPECT_TRUE(TKScriptedDialogRequests().empty()) << "nobody is asked for a file that cannot be used";
  TKImageDispose(gResultGWorld);
  gResultGWorld = nullptr;
}

// The six session menus as a whole, and the items that need a picture or
// a correction on the clipboard.
TEST_F(AppCommands, MenusFollowTheSession) {
  // Each row gives the inputs (session, picture, clipboard record) and the enabled states expected
  // for Cut/Copy/Clear, Paste, Reset All and File's Export item.
  struct State {
    const char* name;
    bool session, image, scrap;
    bool cut, paste, reset, exportItem;
  } states[] = {
      {"no session", false, false, false, false, false, false, false},
      {"session, no picture yet", true, false, true, false, false, true, false},
      {"picture, empty clipboard", true, true, false, true, false, true, true},
      {"picture, correction copied", true, true, true, true, true, true, true},
      {"session over with a picture", false, true, true, false, false, false, false},
  };
  // Rows two and five are the informative ones: with a session but no picture, Paste and Reset are
  // on while Cut is off; once the session is over, everything is off even with a picture and a
  // clipboard record.
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    // The record is removed for every row, so only rows marked scrap have one when the items are
    // enabled.
    std::filesystem::remove(AppScrapPath());
    if (s.scrap) {
      // Puts the current settings on the clipboard, which is what makes Paste available in that
      // row.
      ASSERT_TRUE(AppScrapPut(&gUISettings));
    }
    EnableSessionMenus(s.session);
    gImageLoaded = s.image;
    // Recomputes every enabled state from the session flag, the picture flag and the clipboard
    // record just prepared.
    HandleMenuEnableItems();
    // The six session menus follow the session as a whole, while the Application menu stays
    // enabled in every row.
    for (int32_t id : {kAppMenuFile, kAppMenuEdit, kAppMenuView, kAppMenuSettings, kAppMenuReference, kAppMenuHelp})
      EXPECT_EQ(AppMenuEnabled(id), s.session) << id;
    EXPECT_TRUE(AppMenuEnabled(kAppMenuApplication));
    EXPECT_EQ(AppMenuCommandEnabled(kAppCmdCut), s.cut);
    EXPECT_EQ(AppMenuCommandEnabled(kAppCmdCopy), s.cut);
    EXPECT_EQ(AppMenuCommandEnabled(kAppCmdClear), s.cut);
    EXPECT_EQ(AppMenuCommandEnabled(kAppCmdPaste), s.paste);
    EXPECT_EQ(AppMenuCommandEnabled(kAppCmdResetAll), s.reset);
    EXPECT_EQ(AppMenuCommandEnabled(kAppCmdHelp), s.session);
    // Quit and About stay enabled in every row, so the program can always be left or identified.
    EXPECT_TRUE(AppMenuCommandEnabled(kAppCmdQuit));
    EXPECT_TRUE(AppMenuCommandEnabled(kAppCmdAbout));
    TKMenu* fileMenu = TKGetMenu(kAppMenuFile);
    // The Export item is found by its submenu rather than by position; if no item carries that
    // submenu, exportItem stays 0.
    int32_t exportItem = 0;
    for (int32_t i = 1; i <= TKCountMenuItems(fileMenu); ++i)
      if (TKGetMenuItemSubmenu(fileMenu, i) == TKGetMenu(kAppMenuExport)) exportItem = i;
    EXPECT_EQ(TKIsMenuItemEnabled(fileMenu, exportItem), s.exportItem) << "File's Export item";
    // Item 1 of the File menu is Import Media, and it follows the session.
    EXPECT_EQ(TKIsMenuItemEnabled(fileMenu, 1), s.session) << "File's Import Media item";
    // The toolkit's own enable pass (before a menu shows) agrees.
    TKMenu* edit = TKGetMenu(kAppMenuEdit);
    // Every Edit item is first set to the opposite of its current state, so TKUpdateMenuItems has
    // to set them back itself; in this menu item 4 is expected to follow Cut and item 6 to follow
    // Paste.
    for (int32_t i = 1; i <= TKCountMenuItems(edit); ++i) TKEnableMenuItem(edit, i, !TKIsMenuItemEnabled(edit, i));
    TKUpdateMenuItems(edit);
    EXPECT_EQ(TKIsMenuItemEnabled(edit, 6), s.paste);
    EXPECT_EQ(TKIsMenuItemEnabled(edit, 4), s.cut);
  }
  // The bar shows with the session and leaves the keyboard where it was.
  EnableSessionMenus(false);
  // Ending the session hides the bar window; starting it again and running pending work shows it.
  EXPECT_FALSE(TKIsWindowVisible(AppMenuBarWindow()));
  EnableSessionMenus(true);
  TKRunPending();
  EXPECT_TRUE(TKIsWindowVisible(AppMenuBarWindow()));
  // Showing the bar must not take the front window away from the correction window, so the
  // keyboard stays where it was.
  EXPECT_EQ(TKFrontWindow(), window);
  // The bar window is exactly one menu bar high.
  EXPECT_EQ(TKGetWindowBounds(AppMenuBarWindow()).bottom - TKGetWindowBounds(AppMenuBarWindow()).top, TKMenuBarHeight());
  // Editing: Undo follows the ring.
  EXPECT_FALSE(AppMenuCommandEnabled(kAppCmdUndo));
  EXPECT_EQ(HandleAppCommand(kAppCmdResetAll, nullptr), kQVErrNotHandled);
  EXPECT_TRUE(AppMenuCommandEnabled(kAppCmdUndo));
  EXPECT_FALSE(AppMenuCommandEnabled(kAppCmdRedo));
  EXPECT_EQ(HandleAppCommand(kAppCmdUndo, nullptr), kQVErrNotHandled);
  EXPECT_TRUE(AppMenuCommandEnabled(kAppCmdRedo));
  // A disabled item cannot be chosen by its key.
  gImageLoaded = false;
  // With no picture, Copy is disabled, so Ctrl+C matches no command and gives 0; once the picture
  // flag is back, the same key gives kAppCmdCopy.
  EXPECT_EQ(TKMatchMenuKey('c', kTKModCommand).command, 0u);
  gImageLoaded = true;
  EXPECT_EQ(TKMatchMenuKey('c', kTKModCommand).command, kAppCmdCopy);
}

// Rendering needs a clip as the source; the host's frame alone is not one.
TEST_F(AppCommands, RenderCommandsWithoutAClipSaySoAndStartNothing) {
  // Both render commands answer kQVErrNotHandled and show a single alert beginning with the fixed
  // sentence, and no output job is left outstanding.
  for (uint32_t code : {C("FEqt"), C("FEis")}) {
    PLAlertScriptBegin();
    EXPECT_EQ(HandleAppCommand(code, nullptr), kQVErrNotHandled);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].rfind("Rendering output needs a clip as the source", 0), 0u) << Alerts()[0];
    EXPECT_EQ(QVMediaOutstandingJobs(), 0u);
    // Each code gets its own alert record, which is ended again after the check.
    PLAlertScriptEnd();
  }
}

TEST_F(AppCommands, TheMenuBarAssignsEveryMenuCommandOnce) {
  const std::vector<TKMenu*> bar = TKGetMenuBarMenus();
  // Exactly seven menus, in the order listed in order[], with the Application menu first.
  ASSERT_EQ(bar.size(), 7u);
  const int32_t order[] = {kAppMenuApplication, kAppMenuFile, kAppMenuEdit, kAppMenuView,
                           kAppMenuSettings, kAppMenuReference, kAppMenuHelp};
  for (size_t i = 0; i < bar.size(); ++i) EXPECT_EQ(TKGetMenuID(bar[i]), order[i]);
  // Each of these commands has to be reachable from some menu item; TKFindMenuCommand reports
  // through menu and item where it was found.
  const uint32_t menuCommands[] = {C("abou"), C("pref"), C("quit"), C("undo"), C("redo"), C("cut "), C("copy"),
                                   C("past"), C("clea"), C("VC1w"), C("VC2w"), C("VCpl"), C("VCsl"), C("VCel"),
                                   C("SCrs"), C("SCld"), C("SCsv"), C("SCsp"), C("SCla"), C("SCsa"), C("CCri"),
                                   C("HLPm"), C("FElA"), C("FEaL"), C("FEaF"), C("FEaS"), C("FEaG"), C("FElH"),
                                   C("FElc"), C("FElL"), C("FElG"), C("FElP"), C("FElS"), C("FElT"), C("FElC"),
                                   C("VCpb"), C("VCsh"), C("VCeb"), C("DB3d"), C("DBtt"), C("VLis"),
                                   C("FEqt"), C("FEis"), C("FIim"), C("FIsq"), C("FImv")};
  for (uint32_t id : menuCommands) {
    TKMenu* menu = nullptr;
    int32_t item = 0;
    EXPECT_TRUE(TKFindMenuCommand(id, &menu, &item)) << std::string(reinterpret_cast<const char*>(&id), 4);
  }
  // Only the saved preview LUT index is checked.
  TKMenu* primary = TKGetMenu(145);
  for (int32_t i = 1; i <= TKCountMenuItems(primary); ++i)
    EXPECT_EQ(TKIsMenuItemChecked(primary, i),
              TKGetMenuItemCommand(primary, i) == C("VCp0") + uint32_t(gPrefsSettings.lutIndex[kPFLUTPrimary]));
  // Building again replaces the menus instead of doubling them.
  BuildMenuBar();
  EXPECT_EQ(TKGetMenuBarMenus().size(), 7u);
  EXPECT_EQ(TKCountMenuItems(TKGetMenu(145)), 6);
}

TEST_F(AppCommands, ViewCommandsSwitchThePaneLayout) {
  // The first two layouts each set gPaneLayout; the third command leaves it at 2 (the existing
  // message says why).
  EXPECT_EQ(HandleAppCommand(kAppCmdLayout1, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gPaneLayout, 1);
  EXPECT_EQ(HandleAppCommand(kAppCmdLayout2, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gPaneLayout, 2);
  EXPECT_EQ(HandleAppCommand(kAppCmdLayout3, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gPaneLayout, 2) << "layout 3 is not offered";
}

TEST_F(AppCommands, CheckMenuItemByCommandChecksExactlyTheMatchingItems) {
  // Menu 146 holds the secondary LUT choices; offset 53 is expected to be its fourth item, and
  // afterwards exactly that item is checked.
  TKMenu* menu = TKGetMenu(146);
  EXPECT_EQ(CheckMenuItemByCommand(menu, C("VCs0") + 53), kQVNoErr);
  for (int32_t i = 1; i <= TKCountMenuItems(menu); ++i)
    EXPECT_EQ(TKIsMenuItemChecked(menu, i), i == 4);
  // A command that matches no item clears every check mark and still answers kQVNoErr; a null menu
  // answers kQVNoErr too.
  EXPECT_EQ(CheckMenuItemByCommand(menu, C("zzzz")), kQVNoErr);
  for (int32_t i = 1; i <= TKCountMenuItems(menu); ++i) EXPECT_FALSE(TKIsMenuItemChecked(menu, i));
  EXPECT_EQ(CheckMenuItemByCommand(nullptr, 0), kQVNoErr);
}

// Reset All is one undo step; the controls and the picture follow.
TEST_F(AppCommands, ResetAllIsOneUndoStepWithControlsAndPictureFollowing) {
  // Two fields in different sections are edited and the controls refreshed, so the reset has
  // something visible to undo.
  gUISettings.hsl[0].hue = 40.0f;
  gUISettings.rgb[0].gain = 2.0f;
  VFRefreshFromSettings(hue);
  const VL_SettingsStruct edited = gUISettings;
  const uint32_t undoable = gUndoBuffer->undoable;
  // Both the menu command and the button command start from the same edited record, so each adds
  // one undo step, two in all.
  for (uint32_t id : {kAppCmdResetAll, kAppCmdResetAllButton}) {
    gUISettings = edited;
    VFRefreshFromSettings(hue);
    EXPECT_EQ(HandleAppCommand(id, nullptr), kQVErrNotHandled);
    // The expected defaults come from a zeroed record with every section's defaults applied
    // through kVLMaskAll.
    VL_SettingsStruct defaults;
    std::memset(&defaults, 0, sizeof defaults);
    VL_SetDefaultControlValues(&defaults, kVLMaskAll);
    EXPECT_TRUE(ChangedWords(defaults, gUISettings).empty());
    // Controls hold values in 16.16 fixed point, so a value v shows as int32_t(v * 65536); a hue
    // of 40 would read 2621440.
    EXPECT_EQ(TKGetControlValue(hue), int32_t(defaults.hsl[0].hue * 65536.0f));
    // The result frame is compared with a fresh render of the current settings, so the picture has
    // to follow the reset.
    EXPECT_EQ(Pixels(gResultFrame), Expected());
  }
  EXPECT_EQ(gUndoBuffer->undoable, undoable + 2);
  // A single undo brings back the record as it was before the second reset, which is the edited
  // one.
  EXPECT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
  EXPECT_TRUE(ChangedWords(edited, gUISettings).empty());
}

// A Reset button resets the sections of its mask; a sender without a mask
// (or none) resets nothing and leaves the undo ring alone.
TEST_F(AppCommands, ResetButtonsResetOnlyTheirSections) {
  // The button covers pane 0 of the HSL ranges and carries the mask of settings section 1.
  TKControl* master = TabGroupGetPane(hslRanges, 0);
  TKControl* reset = VFCreateResetButton(window, master, TKGetControlBounds(master), VLSettingsSectionMask(1));
  ASSERT_NE(reset, nullptr);
  // Pending work is run so the new button exists in the window before it is clicked.
  TKRunPending();
  gUISettings.hsl[0].hue = 30.0f;
  gUISettings.hsl[1].gain = 2.0f;
  gUISettings.rgb[0].gain = 3.0f;
  VFRefreshFromSettings(hue);
  const uint32_t undoable = gUndoBuffer->undoable;

  const VL_SettingsStruct before = gUISettings;
  // A null sender and the gain control, which has no mask, must both leave the record and the undo
  // count as they were.
  for (TKControl* sender : {static_cast<TKControl*>(nullptr), gain}) {
    EXPECT_EQ(HandleAppCommand(kVFCommandReset, sender), kQVErrNotHandled);
    EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
    EXPECT_EQ(gUndoBuffer->undoable, undoable);
  }

  // A click on the button sends 'VLrt' with the button.
  Click(reset);
  EXPECT_FLOAT_EQ(gUISettings.hsl[0].hue, gUIDefaultSettings.hsl[0].hue);
  EXPECT_EQ(TKGetControlValue(hue), int32_t(gUIDefaultSettings.hsl[0].hue * 65536.0f));
  EXPECT_FLOAT_EQ(gUISettings.hsl[1].gain, 2.0f) << "another range keeps its value";
  EXPECT_FLOAT_EQ(gUISettings.rgb[0].gain, 3.0f) << "another section keeps its value";
  EXPECT_EQ(gUndoBuffer->undoable, undoable + 1);
  EXPECT_EQ(Pixels(gResultFrame), Expected());
}

// The clipboard record is written whole, privately, with nothing left beside it.
TEST_F(AppCommands, CopyWritesTheWholeRecordAtomically) {
  gUISettings.hsl[0].saturation = 150.0f;
  // Copy and Cut are checked the same way, and each starts with no clipboard file present.
  for (uint32_t id : {kAppCmdCopy, kAppCmdCut}) {
    std::filesystem::remove(AppScrapPath());
    EXPECT_EQ(HandleAppCommand(id, nullptr), kQVErrNotHandled);
    struct stat st;
    ASSERT_EQ(::stat(AppScrapPath().c_str(), &st), 0);
    // The file holds exactly one settings record with nothing added, and is readable and writable
    // by its owner only (mode 0600).
    EXPECT_EQ(size_t(st.st_size), sizeof(VL_SettingsStruct));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    VL_SettingsStruct back;
    ASSERT_TRUE(AppScrapGet(&back));
    EXPECT_TRUE(ChangedWords(back, gUISettings).empty());
    // Cut only copies here; the saturation of 150 is still in the working record afterwards.
    EXPECT_FLOAT_EQ(gUISettings.hsl[0].saturation, 150.0f) << "Cut leaves the correction";
  }
  size_t entries = 0;
  // Exactly one entry is allowed in the runtime folder after both commands, so any temporary file
  // used while writing must have been renamed or removed.
  for (const auto& e : std::filesystem::directory_iterator(folder + "/runtime")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "no temporary file stays behind";
  EXPECT_EQ(AppScrapPath(), folder + "/runtime/com.quorvane.scrap.secret");
  // Without a runtime folder the user's private folder in the temporary
  // folder holds it, as the link in the support folder names it.
  unsetenv("XDG_RUNTIME_DIR");
  const std::string path = AppScrapPath();
  const std::string privateFolder =
      std::filesystem::read_symlink(folder + "/VELMORA_USER_SUPPORT/" + kPLPrivateFolderLink).string();
  EXPECT_EQ(path, privateFolder + "/com.quorvane.scrap.secret");
  // The private folder sits in the temporary folder, and its name starts with the program's
  // prefix, the effective user ID and a dash.
  EXPECT_EQ(privateFolder.rfind(folder + "/VELMORA_TEMP/velmora-" + std::to_string(::geteuid()) + "-", 0), 0u)
      << privateFolder;
  // The temporary folder may not exist yet; AppScrapPut has to create it, and AppScrapGet(nullptr)
  // then confirms a valid record is there without reading it out.
  EXPECT_TRUE(AppScrapPut(&gUISettings)) << "the temporary folder is made when missing";
  EXPECT_TRUE(AppScrapGet(nullptr));
}

// Without a runtime folder, names another user planted in the shared
// temporary folder neither stop Copy nor receive the record; only without a
// folder of the user's own to find the private folder through is a planted
// private folder refused, and Copy says so.
TEST_F(AppCommands, CopyWithoutARuntimeFolderKeepsToThePrivateFolder) {
  // OtherUserProcess creates files as a different user, which needs root, so the test is skipped
  // without it.
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  unsetenv("XDG_RUNTIME_DIR");
  const std::string temp = folder + "/VELMORA_TEMP";
  std::filesystem::create_directories(temp);
  // 01777 makes the temporary folder shared and sticky, the same as the system temporary folder,
  // so another user can create names in it.
  std::filesystem::permissions(temp, std::filesystem::perms(01777));
  const std::string uid = std::to_string(::geteuid());
  // The record's name as it was in the temporary folder itself, planted.
  const std::string oldName = temp + "/com.quorvane.scrap.secret-" + uid;
  // A file is planted under the record's old name in the temporary folder; Copy must still succeed
  // without any alert, and the record must belong to this user with mode 0600.
  OtherUserProcess planter([&] { return std::fclose(std::fopen(oldName.c_str(), "w")) == 0; }, false);
  ASSERT_TRUE(planter.planted);
  EXPECT_EQ(HandleAppCommand(kAppCmdCopy, nullptr), kQVErrNotHandled);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_TRUE(AppScrapGet(nullptr));
  struct stat st;
  ASSERT_EQ(::stat(AppScrapPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The name of the private folder taken by another user once the temporary
  // folder was emptied: Copy goes into a new private folder.
  const std::string taken = std::filesystem::path(AppScrapPath()).parent_path().string();
  std::filesystem::remove_all(taken);
  OtherUserProcess takenPlanter([&] { return mkdir(taken.c_str(), 0777) == 0; }, false);
  ASSERT_TRUE(takenPlanter.planted);
  EXPECT_EQ(HandleAppCommand(kAppCmdCopy, nullptr), kQVErrNotHandled);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_NE(std::filesystem::path(AppScrapPath()).parent_path().string(), taken);
  EXPECT_TRUE(AppScrapGet(nullptr));

  // Without a folder of the user's own for the link (the support folder
  // open to others) the fixed name is used: planted by another user, it is
  // refused, and Copy says so.
  std::filesystem::permissions(folder + "/VELMORA_USER_SUPPORT", std::filesystem::perms(0777));
  const std::string privateFolder = temp + "/velmora-" + uid;
  std::filesystem::remove_all(privateFolder);
  // With that fixed name already taken by another user, Copy is refused, and the alert detail
  // names the folder and the reason.
  OtherUserProcess folderPlanter([&] { return mkdir(privateFolder.c_str(), 0777) == 0; }, false);
  ASSERT_TRUE(folderPlanter.planted);
  EXPECT_EQ(HandleAppCommand(kAppCmdCopy, nullptr), kQVErrNotHandled);
  ASSERT_EQ(PLAlertScriptRecorded().size(), 1u);
  EXPECT_EQ(PLAlertScriptRecorded()[0].message, "The correction could not be copied.");
  EXPECT_EQ(PLAlertScriptRecorded()[0].detail, privateFolder + ": it belongs to another user");
}

// Paste replaces the whole record, sections the copy had switched off
// included, in one undo step.
TEST_F(AppCommands, PasteReplacesTheWholeRecordAsOneUndoStep) {
  // The copied record switches HSL off while the working record has it on, so the paste has to
  // carry the enable flag as well as the values.
  VL_SettingsStruct copied = gUISettings;
  copied.hslEnable = 0;
  copied.hsl[0].hue = 55.0f;
  copied.rgb[0].gain = 1.5f;
  ASSERT_TRUE(AppScrapPut(&copied));
  gUISettings.hslEnable = 1;
  const VL_SettingsStruct before = gUISettings;
  const uint32_t undoable = gUndoBuffer->undoable;
  EXPECT_EQ(HandleAppCommand(kAppCmdPaste, nullptr), kQVErrNotHandled);
  // After the paste the record equals the copy word for word, the hue control shows 55 in 16.16
  // form, and one undo returns the earlier record.
  EXPECT_TRUE(ChangedWords(copied, gUISettings).empty());
  EXPECT_EQ(TKGetControlValue(hue), int32_t(55.0f * 65536.0f));
  EXPECT_EQ(gUndoBuffer->undoable, undoable + 1);
  EXPECT_EQ(Pixels(gResultFrame), Expected());
  EXPECT_TRUE(UndoBufferUndo(gUndoBuffer, &gUISettings));
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
}

// A pasted record and a recalled slot with values no control can show are
// held to the fields' ranges before the controls take them.
TEST_F(AppCommands, PastedAndRecalledRecordsAreHeldToTheFieldsRanges) {
  // Each field is out of range in its own way: NaN, a negative coordinate, infinity, and a point
  // count of 0x7FFFFFFF.
  VL_SettingsStruct hostile = gUISettings;
  hostile.lumaRanges.lumarange_highlightx = std::numeric_limits<float>::quiet_NaN();
  hostile.lumaRanges.lumarange_shadowy = -3.0f;
  hostile.hsl[0].saturation = std::numeric_limits<float>::infinity();
  hostile.rgbCurves[0].spline.pointCount = 0x7FFFFFFF;
  struct Case {
    const char* name;
    std::function<void()> bringIn;
  } cases[] = {
      {"paste", [&] {
         ASSERT_TRUE(AppScrapPut(&hostile));
         EXPECT_EQ(HandleAppCommand(kAppCmdPaste, nullptr), kQVErrNotHandled);
       }},
      {"slot", [&] {
         gSavedSettings.slot[2] = hostile;
         gSavedSettings.stored[2] = 1;
         EXPECT_TRUE(SavedSettingsSlot(3, false));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the defaults, so every expected value can be read from
    // gUIDefaultSettings.
    std::memcpy(&gUISettings, &gUIDefaultSettings, sizeof gUISettings);
    c.bringIn();
    // Non-finite values fall back to their defaults, -3 becomes 0, and the point count becomes 2;
    // the saturation control then shows the default in 16.16 form.
    EXPECT_EQ(gUISettings.lumaRanges.lumarange_highlightx, gUIDefaultSettings.lumaRanges.lumarange_highlightx);
    EXPECT_EQ(gUISettings.lumaRanges.lumarange_shadowy, 0.0f);
    EXPECT_EQ(gUISettings.hsl[0].saturation, gUIDefaultSettings.hsl[0].saturation);
    EXPECT_EQ(gUISettings.rgbCurves[0].spline.pointCount, 2u);
    EXPECT_EQ(TKGetControlValue(saturation), int32_t(gUIDefaultSettings.hsl[0].saturation * 65536.0f));
  }
}

// Hostile clipboard files: only exactly one record with the byte-order flag
// is taken; anything else changes nothing and keeps Paste disabled.
TEST_F(AppCommands, PasteRefusesAnythingButOneWholeRecord) {
  VL_SettingsStruct good = gUISettings;
  good.hsl[0].hue = 77.0f;
  // The record's bytes as they sit in memory; wrongFlag flips bits of its first byte with 0x5A,
  // and swapped passes the whole record through CCTurnWords.
  std::string record(reinterpret_cast<const char*>(&good), sizeof good);
  std::string wrongFlag = record;
  wrongFlag[0] ^= 0x5A;
  std::string swapped = record;
  CCTurnWords(swapped.data(), swapped.size());

  const std::string path = AppScrapPath();
  // A good record kept outside the clipboard path, used as the target of the link case.
  const std::string elsewhere = folder + "/elsewhere";
  std::ofstream(elsewhere, std::ios::binary) << record;
  struct Case {
    const char* name;
    std::function<void()> make;
    bool taken;
  } cases[] = {
      {"one record", [&] { WriteScrap(record.data(), record.size()); }, true},
      {"one record, other byte order", [&] { WriteScrap(swapped.data(), swapped.size()); }, true},
      {"empty", [&] { WriteScrap("", 0); }, false},
      {"one byte short", [&] { WriteScrap(record.data(), record.size() - 1); }, false},
      {"one byte long", [&] { WriteScrap((record + "x").data(), record.size() + 1); }, false},
      {"two records", [&] { WriteScrap((record + record).data(), 2 * record.size()); }, false},
      {"wrong flag", [&] { WriteScrap(wrongFlag.data(), wrongFlag.size()); }, false},
      {"a link to a good record", [&] { std::filesystem::remove_all(path); std::filesystem::create_symlink(elsewhere, path); }, false},
      {"a folder", [&] { std::filesystem::remove_all(path); std::filesystem::create_directory(path); }, false},
      {"a pipe nobody writes", [&] { std::filesystem::remove_all(path); ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
      {"nothing", [&] { std::filesystem::remove_all(path); }, false},
  };
  // Only the first two cases are taken. Every other case has to leave the record and the undo
  // count unchanged and keep Paste disabled; a FIFO with no writer would block a plain open for
  // reading, so the test finishes only if Paste does not wait on it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Zeroing first and then applying the defaults gives the same starting record in every case,
    // whatever the last case left behind.
    std::memset(&gUISettings, 0, sizeof gUISettings);
    VL_SetDefaultControlValues(&gUISettings, kVLMaskAll);
    const VL_SettingsStruct before = gUISettings;
    const uint32_t undoable = gUndoBuffer->undoable;
    c.make();
    EXPECT_EQ(AppMenuCommandEnabled(kAppCmdPaste), c.taken);
    EXPECT_EQ(HandleAppCommand(kAppCmdPaste, nullptr), kQVErrNotHandled);
    if (c.taken) {
      EXPECT_TRUE(ChangedWords(good, gUISettings).empty());
      EXPECT_EQ(gUndoBuffer->undoable, undoable + 1);
    } else {
      EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
      EXPECT_EQ(gUndoBuffer->undoable, undoable);
    }
  }
}

// Loading settings is one record change; a cancelled or rejected file
// changes nothing and makes no undo step.
TEST_F(AppCommands, LoadSettingsReplacesTheRecordOnlyFromAGoodFile) {
  // A preset saved with a hue of -25 and the limiter on; a file beside it contains text that is
  // not a preset at all.
  VL_SettingsStruct saved = gUISettings;
  saved.hsl[0].hue = -25.0f;
  saved.limiter_enable = 1;
  QVFileRef dir;
  ASSERT_EQ(PLFileRefFromPath(folder.c_str(), &dir), kQVNoErr);
  ASSERT_EQ(CCSaveSettingsToRefAndString(&dir, "look.vlpreset", &saved), kQVNoErr);
  std::ofstream(folder + "/bad.vlpreset", std::ios::binary) << "not a preset at all";

  const VL_SettingsStruct before = gUISettings;
  const uint32_t undoable = gUndoBuffer->undoable;
  // A cancelled panel and a bad file, the second reached through the button command, must leave
  // the record and the undo count unchanged.
  TKQueueDialogAnswer(Cancelled());
  EXPECT_EQ(HandleAppCommand(kAppCmdLoadSettings, nullptr), kQVErrNotHandled);
  TKQueueDialogAnswer(Choose(folder + "/bad.vlpreset"));
  EXPECT_EQ(HandleAppCommand(kAppCmdLoadSettingsButton, nullptr), kQVErrNotHandled);
  EXPECT_TRUE(ChangedWords(before, gUISettings).empty());
  EXPECT_EQ(gUndoBuffer->undoable, undoable);

  // The good file makes one undo step and updates the controls: the soft-clip checkbox follows the
  // loaded limiter, and hue shows -25 * 65536.
  TKQueueDialogAnswer(Choose(folder + "/look.vlpreset"));
  EXPECT_EQ(HandleAppCommand(kAppCmdLoadSettings, nullptr), kQVErrNotHandled);
  EXPECT_FLOAT_EQ(gUISettings.hsl[0].hue, -25.0f);
  EXPECT_EQ(gUISettings.limiter_enable, 1u);
  EXPECT_EQ(TKGetControlValue(softClip), int32_t(gUISettings.limiter.limiter_softclip_enable));
  EXPECT_EQ(TKGetControlValue(hue), int32_t(-25.0f * 65536.0f));
  EXPECT_EQ(gUndoBuffer->undoable, undoable + 1);
  EXPECT_EQ(Pixels(gResultFrame), Expected());
}

// "Save Settings..." on a full disk says so, naming the file; nothing of
// the file is left there. A save that goes through says nothing.
TEST_F(AppCommands, SaveSettingsOnAFullDiskNamesTheFileAndSaysDiskFull) {
  const std::string small = folder + "/small";
  // A 16k tmpfs too small for the preset; without one to mount, the test is skipped.
  SmallDisk disk(small, "16k");
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here";
  PLAlertScriptBegin();  // alerts recorded from here
  TKQueueDialogAnswer(Choose(small + "/look.vlpreset"));
  EXPECT_EQ(HandleAppCommand(kAppCmdSaveSettings, nullptr), kQVErrNotHandled);
  const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
  ASSERT_EQ(alerts.size(), 1u);
  // One alert names the full path in quotes and gives the disk-full error; the small disk must
  // then be empty, so nothing of the failed file is left there.
  EXPECT_EQ(alerts[0].message, "Cannot save \"" + small + "/look.vlpreset\": disk full (error -34)");
  EXPECT_TRUE(std::filesystem::is_empty(small));

  // A save into the scratch folder shows no alert and leaves the file in place.
  PLAlertScriptBegin();
  TKQueueDialogAnswer(Choose(folder + "/look.vlpreset"));
  EXPECT_EQ(HandleAppCommand(kAppCmdSaveSettings, nullptr), kQVErrNotHandled);
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
  EXPECT_TRUE(std::filesystem::exists(folder + "/look.vlpreset"));
}

// A choice of the primary, secondary or external preview LUT: "None" is
// stored as 50 even when built as the 1.22 gamma; a cancelled "Other..."
// changes nothing.
TEST_F(AppCommands, PreviewLUTChoicesStoreTheChoiceAndMoveTheCheckMark) {
  // n is the offset chosen in the family; builtAs is the offset whose table the stored LUT must
  // equal, which can differ from n, as in the first row, where n is 50 and the table is built from
  // 55.
  struct Case {
    uint32_t base;
    int which;
    int32_t menu;
    int32_t n;
    bool oldStyle, gammaAdjust;
    int32_t builtAs;
  } cases[] = {
      {C("VCp0"), kPFLUTPrimary, 145, 50, false, false, 55},
      {C("VCp0"), kPFLUTPrimary, 145, 50, true, false, 50},
      {C("VCs0"), kPFLUTSecondary, 146, 54, false, false, 54},
      {C("VCe0"), kPFLUTExternal, 147, 50, false, false, 50},
      {C("VCe0"), kPFLUTExternal, 147, 50, false, true, 55},
      {C("VCe0"), kPFLUTExternal, 147, 52, false, true, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // Old-style gamma keeps a primary choice of 50 built as 50; for the external family, gamma
    // adjust turns 50 into 55 but leaves 52 as 52.
    gPrefsSettings.useOldStyleGamma = c.oldStyle;
    gPrefsSettings.externalPreviewGammaAdjust = c.gammaAdjust;
    // Filling the table with 7s makes sure a command that left the table untouched fails the
    // comparison.
    std::memset(gPrefsSettings.lut[c.which], 7, kPreviewLUTBytes);
    EXPECT_EQ(HandleAppCommand(c.base + uint32_t(c.n), nullptr), kQVErrNotHandled);
    uint8_t expected[kPreviewLUTBytes];
    ASSERT_EQ(BuildLinearizationLUT(c.builtAs, expected), kQVNoErr);
    EXPECT_EQ(std::memcmp(gPrefsSettings.lut[c.which], expected, kPreviewLUTBytes), 0);
    EXPECT_EQ(gPrefsSettings.lutIndex[c.which], c.n);
    TKMenu* menu = TKGetMenu(c.menu);
    // Exactly one item in the family's menu is checked: the one whose command is base + n.
    for (int32_t i = 1; i <= TKCountMenuItems(menu); ++i)
      EXPECT_EQ(TKIsMenuItemChecked(menu, i), TKGetMenuItemCommand(menu, i) == c.base + uint32_t(c.n));
  }
  // "Other..." cancelled: index, table and check mark stay.
  const int32_t index = gPrefsSettings.lutIndex[kPFLUTPrimary];
  uint8_t table[kPreviewLUTBytes];
  std::memcpy(table, gPrefsSettings.lut[kPFLUTPrimary], sizeof table);
  TKQueueDialogAnswer(Cancelled());
  // Offset 56 opens a file panel; cancelling it keeps the index and the table, and the check stays
  // on item 1, where the last primary choice (50) sits.
  EXPECT_EQ(HandleAppCommand(C("VCp0") + 56, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gPrefsSettings.lutIndex[kPFLUTPrimary], index);
  EXPECT_EQ(std::memcmp(gPrefsSettings.lut[kPFLUTPrimary], table, sizeof table), 0);
  EXPECT_TRUE(TKIsMenuItemChecked(TKGetMenu(145), 1));
}

// Automatic colour and exposure write what the histogram functions give,
// switch the levels on and make one undo step each.
TEST_F(AppCommands, AutomaticColourAndExposureSwitchTheLevelsOn) {
  // A 16 x 4 gradient gives the histograms something to work on; at x = 15, y = 3 the pixel is
  // 0.6, 0.575, 0.35.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x)
      FBSetRGBPixel(gSourceFrame, x, y, 0.1f + x / 30.0f, 0.2f + x / 40.0f, 0.05f + y / 10.0f, 1.0f);
  const uint32_t undoable = gUndoBuffer->undoable;
  VL_SettingsStruct expected = gUISettings;
  // The expected levels come from running the same two histogram functions, in the same order, on
  // a copy of the record.
  HistogramEqualizationRGB(gSourceFrame, &expected);
  HistogramMeanMatchRGB(gSourceFrame, &expected);
  EXPECT_EQ(HandleAppCommand(kAppCmdAutoColor, nullptr), kQVErrNotHandled);
  // Channels 1 to 3 are checked for colour; channel 0 is the one that Automatic Exposure switches
  // on.
  for (int ch = 1; ch <= 3; ++ch) {
    EXPECT_FLOAT_EQ(gUISettings.levels[ch].inblackpt, expected.levels[ch].inblackpt);
    EXPECT_FLOAT_EQ(gUISettings.levels[ch].ingraypt, expected.levels[ch].ingraypt);
    EXPECT_FLOAT_EQ(gUISettings.levels[ch].inwhitept, expected.levels[ch].inwhitept);
    EXPECT_EQ(gUISettings.levels[ch].enable, 1u);
  }
  EXPECT_EQ(gUISettings.levelsEnable, 1u);
  EXPECT_EQ(gUndoBuffer->undoable, undoable + 1);

  expected = gUISettings;
  HistogramEqualizationLuma(gSourceFrame, &expected, gPrefsSettings.autoLumaTrim);
  EXPECT_EQ(HandleAppCommand(kAppCmdAutoExposure, nullptr), kQVErrNotHandled);
  // The luma result may differ from the working record in at most one word, the master enable.
  EXPECT_TRUE(ChangedWords(expected, gUISettings).size() <= 1) << "only the master enable beyond the luma result";
  EXPECT_EQ(gUISettings.levels[0].enable, 1u);
  EXPECT_EQ(gUndoBuffer->undoable, undoable + 2);
  EXPECT_EQ(Pixels(gResultFrame), Expected());
}

TEST_F(AppCommands, TheTimingTestNeedsAPictureAndReportsItsTime) {
  gImageLoaded = false;
  // Without a picture, the only effect is the alert; hue stays 0.
  EXPECT_EQ(HandleAppCommand(kAppCmdTimingTest, nullptr), kQVErrNotHandled);
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0], "Test requires that image be loaded.");
  EXPECT_FLOAT_EQ(gUISettings.hsl[0].hue, 0.0f);

  gImageLoaded = true;
  gUISettings.rgb[0].gain = 2.0f;
  EXPECT_EQ(HandleAppCommand(kAppCmdTimingTest, nullptr), kQVErrNotHandled);
  ASSERT_EQ(Alerts().size(), 2u);
  EXPECT_EQ(Alerts()[1].rfind("Elapsed time ", 0), 0u) << Alerts()[1];
  EXPECT_NE(Alerts()[1].find(" seconds"), std::string::npos);
  // The test starts from the defaults, so a gain of 2 is replaced, and it leaves hue at 300 steps
  // of 13, which is 3900.
  EXPECT_FLOAT_EQ(gUISettings.hsl[0].hue, 3900.0f) << "300 steps of 13";
  EXPECT_FLOAT_EQ(gUISettings.rgb[0].gain, gUIDefaultSettings.rgb[0].gain) << "the test starts from defaults";
  EXPECT_EQ(gUISettings.hslEnable, 1u);
}

// The Preferences dialog from its command: OK takes its values, and a new
// undo depth replaces the ring; Cancel changes nothing.
TEST_F(AppCommands, PreferencesTakeTheDialogsValuesOnOK) {
  // static because the hook is a captureless lambda, which cannot capture a local.
  static bool pressOK;
  SetPreferencesDialogOpenedHook([](PreferencesDialog* d) {
    TKSetControlValue(d->toolTips, 0);
    TKSetControlValue(d->undo, 2);  // depth 1
    TKControl* button = pressOK ? d->ok : d->cancel;
    const TKRect b = TKGetControlBounds(button);
    // The click lands at the centre of the chosen button's bounds, as a user's click would.
    TKInjectClick(d->window, TKPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  });
  gPrefsSettings.toolTips = 1;
  const int32_t depth = gPrefsSettings.undoDepth;
  UndoBuffer* ring = gUndoBuffer;

  // Cancel keeps the tooltip setting and the undo depth, and keeps the same ring object.
  pressOK = false;
  EXPECT_EQ(HandleAppCommand(kAppCmdPreferences, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gPrefsSettings.toolTips, 1);
  EXPECT_EQ(gPrefsSettings.undoDepth, depth);
  EXPECT_EQ(gUndoBuffer, ring);

  pressOK = true;
  // OK applies the dialog's values, and the new ring for depth 1 holds 2 entries.
  EXPECT_EQ(HandleAppCommand(kAppCmdPreferences, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gPrefsSettings.toolTips, 0);
  EXPECT_EQ(gPrefsSettings.undoDepth, 1);
  ASSERT_NE(gUndoBuffer, nullptr);
  EXPECT_EQ(gUndoBuffer->count, 2u) << "a ring of the new depth";
  // Saved: a fresh load sees them.
  PrefsSettings loaded;
  // A fresh load reads the values back from the preference store, so OK has to have saved them,
  // not only set the globals.
  PFLoadPreferences(&loaded);
  EXPECT_EQ(loaded.toolTips, 0);
  EXPECT_EQ(loaded.undoDepth, 1);
}

TEST(LUTTestImage, EveryLatticePointIsARunOfTenPixels) {
  std::vector<uint8_t> argb;
  // The image is 170 pixels wide and 289 high, 4 bytes per pixel in ARGB order.
  ASSERT_TRUE(LUTTestImagePixels(&argb));
  ASSERT_EQ(argb.size(), size_t(170 * 289 * 4));
  const struct {
    int r, g, b;
  } points[] = {{0, 0, 0}, {16, 16, 16}, {1, 2, 3}, {16, 0, 15}, {7, 9, 0}};
  // Row 17 * r + g, columns 10 * b to 10 * b + 9; each component is 16 * level with 255 as the
  // most. For (1, 2, 3) that is row 19, x from 30 to 39, colour 16, 32, 48; level 16 gives 256,
  // which is held to 255.
  for (const auto& p : points) {
    for (int x = 10 * p.b; x < 10 * p.b + 10; ++x) {
      const uint8_t* px = argb.data() + (size_t(17 * p.r + p.g) * 170 + size_t(x)) * 4;
      // The first byte of every pixel is 0.
      EXPECT_EQ(px[0], 0);
      EXPECT_EQ(px[1], std::min(16 * p.r, 255));
      EXPECT_EQ(px[2], std::min(16 * p.g, 255));
      EXPECT_EQ(px[3], std::min(16 * p.b, 255));
    }
  }
}

}  // namespace

namespace {

// The 3D LUT test picture goes where the save panel says, as a Photoshop
// file of the picture's red, green and blue; a cancelled panel writes
// nothing. Either way the command is consumed.
TEST_F(AppCommands, TheLUTTestPictureIsSavedAsAPhotoshopFile) {
  const std::string path = folder + "/cube.psd";
  // A cancel writes no file but is still consumed (kQVNoErr), as is a save that goes through.
  TKQueueDialogAnswer(Cancelled());
  EXPECT_EQ(HandleAppCommand(kAppCmdLUTTestImage, nullptr), kQVNoErr);
  EXPECT_FALSE(std::filesystem::exists(path));

  TKQueueDialogAnswer(Choose(path));
  EXPECT_EQ(HandleAppCommand(kAppCmdLUTTestImage, nullptr), kQVNoErr);
  std::vector<uint8_t> argb;
  ASSERT_TRUE(LUTTestImagePixels(&argb));
  std::vector<uint8_t> rgb;
  // The alpha byte is dropped, so the PSD encoder gets tightly packed RGB from the same pixels the
  // command used.
  for (size_t i = 0; i < argb.size(); i += 4) rgb.insert(rgb.end(), {argb[i + 1], argb[i + 2], argb[i + 3]});
  std::string expected;
  ASSERT_EQ(PSDEncodeRGB8(kLUTTestImageWidth, kLUTTestImageHeight, rgb.data(), &expected), kQVNoErr);
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, expected);
  // The most recent panel request carries the save panel's title.
  const TKDialogRequest request = TKScriptedDialogRequests().back();
  EXPECT_EQ(request.panel.title, "Save 3D LUT Image");
}

// Curves load as one record change that switches the curves on; saving
// writes the four RGB curves.
TEST_F(AppCommands, CurvesLoadAndSaveTheFourRGBCurves) {
  VL_SettingsStruct shaped = gUISettings;
  VL_CurveSpline& red = shaped.rgbCurves[1].spline;
  // A three-point red curve lifting 128/255 to 160/255, written as an ACV file for the load to
  // read.
  red.pointCount = 3;
  red.x[0] = 0.0f, red.y[0] = 0.0f;
  red.x[1] = 128.0f / 255.0f, red.y[1] = 160.0f / 255.0f;
  red.x[2] = 1.0f, red.y[2] = 1.0f;
  const std::string acv = folder + "/shape.acv";
  ASSERT_EQ(CurveWriteACV(acv.c_str(), shaped.rgbCurves), kQVNoErr);
  gUISettings.curvesEnable = 0;
  gUISettings.rgbCurvesEnable = 0;
  const uint32_t undoable = gUndoBuffer->undoable;

  // A cancelled load leaves the undo count and the curves enable as they were.
  TKQueueDialogAnswer(Cancelled());
  EXPECT_EQ(HandleAppCommand(kAppCmdLoadCurves, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gUndoBuffer->undoable, undoable);
  EXPECT_EQ(gUISettings.curvesEnable, 0u);

  // Loading makes one undo step, switches both enables on and reproduces the file's curves byte
  // for byte.
  TKQueueDialogAnswer(Choose(acv));
  EXPECT_EQ(HandleAppCommand(kAppCmdLoadCurves, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gUndoBuffer->undoable, undoable + 1);
  EXPECT_EQ(gUISettings.curvesEnable, 1u);
  EXPECT_EQ(gUISettings.rgbCurvesEnable, 1u);
  EXPECT_EQ(CurveACVBytes(gUISettings.rgbCurves), CurveACVBytes(shaped.rgbCurves));
  EXPECT_EQ(Pixels(gResultFrame), Expected());

  // Saving writes the same bytes that the loaded curves encode to.
  const std::string out = folder + "/again.acv";
  TKQueueDialogAnswer(Choose(out));
  EXPECT_EQ(HandleAppCommand(kAppCmdSaveCurves, nullptr), kQVErrNotHandled);
  std::ifstream in(out, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, CurveACVBytes(shaped.rgbCurves));
}

// Saving settings writes a preset; into the user presets folder it also
// has the gallery's preset folders rebuilt.
TEST_F(AppCommands, SavingIntoTheUserPresetsRebuildsTheGalleryPresets) {
  // A static counter, so the captureless hook can count the rebuilds.
  static int rebuilt;
  rebuilt = 0;
  AppServices().rebuildPresetGallery = [] { ++rebuilt; };
  const std::string presets = folder + "/VELMORA_USER_SUPPORT/Quorvane/Velmora Presets";
  std::filesystem::create_directories(presets);
  gUISettings.hsl[0].gain = 1.25f;
  // rebuilt is not reset inside the loop, so the counts 0 and then 1 mean that only the save into
  // the presets folder triggered a rebuild.
  for (const auto& [dir, rebuilds] : {std::pair{folder, 0}, std::pair{presets, 1}}) {
    TKQueueDialogAnswer(Choose(dir + "/mine.vlpreset"));
    EXPECT_EQ(HandleAppCommand(kAppCmdSaveSettings, nullptr), kQVErrNotHandled);
    // Loading the saved file into a record prepared with the defaults has to reproduce the working
    // record.
    VL_SettingsStruct back;
    std::memset(&back, 0, sizeof back);
    VL_SetDefaultControlValues(&back, kVLMaskAll);
    QVFileRef file;
    ASSERT_EQ(PLFileRefFromPath((dir + "/mine.vlpreset").c_str(), &file), kQVNoErr);
    ASSERT_EQ(CCLoadSettingsFromRef(&file, &back), kQVNoErr);
    EXPECT_TRUE(ChangedWords(back, gUISettings).empty());
    EXPECT_EQ(rebuilt, rebuilds);
  }
}

}  // namespace

namespace {

// With the surfaces there, their definitions go to and come from the files
// the panels chose; a cancelled panel calls nothing.
TEST_F(AppCommands, SurfaceDefinitionsGoThroughTheirPanels) {
  // A static list, because the hooks are captureless; every write and read is recorded with its
  // arguments.
  static std::vector<std::string> calls;
  calls.clear();
  AppServices().surfaceWriteDefinitions = [](const char* path, const char* name) -> QVStatus {
    calls.push_back(std::string("write ") + path + " " + name);
    return kQVNoErr;
  };
  AppServices().surfaceReadDefinitions = [](const char* path) -> QVStatus {
    calls.push_back(std::string("read ") + path);
    return kQVNoErr;
  };
  // The cancelled save makes no call, but it still counts as the first of the three panel
  // requests.
  TKQueueDialogAnswer(Cancelled());
  EXPECT_EQ(HandleAppCommand(kAppCmdSaveSurfaceDefinitions, nullptr), kQVErrNotHandled);
  TKQueueDialogAnswer(Choose(folder + "/desk.vlws"));
  EXPECT_EQ(HandleAppCommand(kAppCmdSaveSurfaceDefinitions, nullptr), kQVErrNotHandled);
  // The load panel is pointed at a file that exists.
  std::ofstream(folder + "/desk.vlws") << "<x/>";
  TKQueueDialogAnswer(Choose(folder + "/desk.vlws"));
  EXPECT_EQ(HandleAppCommand(kAppCmdLoadSurfaceDefinitions, nullptr), kQVErrNotHandled);
  // The write gets both the full path and the file name; the read gets only the path.
  EXPECT_EQ(calls, (std::vector<std::string>{"write " + folder + "/desk.vlws desk.vlws", "read " + folder + "/desk.vlws"}));
  const std::vector<TKDialogRequest> requests = TKScriptedDialogRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].panel.title, "Save Knobwell Settings");
  EXPECT_EQ(requests[2].panel.title, "Load Knobwell Settings");
  EXPECT_TRUE(Alerts().empty());
}

}  // namespace

namespace {

TEST_F(AppCommands, HelpWithoutTheApplicationSupportFolderSaysSo) {
  // Removing the system support folder makes Help print one line to standard output rather than
  // showing an alert.
  std::filesystem::remove_all(folder + "/VELMORA_SYSTEM_SUPPORT");
  testing::internal::CaptureStdout();
  EXPECT_EQ(HandleAppCommand(kAppCmdHelp, nullptr), kQVErrNotHandled);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Velmora: Unable to locate kApplicationSupportFolderType\n");
}

}  // namespace

namespace {

// What Preferences does after the dialog, by what the dialog changed: the
// outputs, monitors and surfaces it touches, and nothing when nothing changed.
std::vector<std::string> gPrefsCalls;
// The change the stubbed dialog applies; each case's captureless lambda converts to this pointer.
void (*gPrefsChange)(PrefsSettings*) = nullptr;

TEST_F(AppCommands, PreferencesActOnlyOnWhatTheDialogChanged) {
  // Each hook appends a short word, so the order in which Preferences acts can be compared as a
  // list.
  UIServiceHooks& h = UIHooks();
  h.startVideoOutput = [](uint32_t d) { gPrefsCalls.push_back("start " + std::to_string(d)); };
  h.stopVideoOutput = [](uint32_t d) { gPrefsCalls.push_back("stop " + std::to_string(d)); };
  h.updateVideoOutputFrame = [](uint32_t) { gPrefsCalls.push_back("frame"); };
  h.openSecondaryPreview = [](int32_t m) { gPrefsCalls.push_back("monitor " + std::to_string(m)); };
  h.updateSecondaryPreview = [](bool) { gPrefsCalls.push_back("secondary"); };
  h.surfaceStop = [] { gPrefsCalls.push_back("surface stop"); };
  h.surfaceStart = [](int32_t m) { gPrefsCalls.push_back("surface " + std::to_string(m)); };
  h.externalPreviewAvailable = [] { return true; };
  h.openExternalPreview = [] { gPrefsCalls.push_back("glow open"); };
  h.closeExternalPreview = [] { gPrefsCalls.push_back("glow close"); };
  h.setHelpTagsShown = [](bool shown) { gPrefsCalls.push_back(shown ? "tags on" : "tags off"); };
  // The stub applies the case's change and answers true when any of the listed fields changed; the
  // int32_t* argument is not used.
  AppServices().runPreferencesDialog = [](int32_t*) {
    const PrefsSettings before = gPrefsSettings;
    if (gPrefsChange) gPrefsChange(&gPrefsSettings);
    return before.externalPreviewDevice != gPrefsSettings.externalPreviewDevice ||
           before.previewImageScaling != gPrefsSettings.previewImageScaling ||
           before.secondaryPreviewMonitor != gPrefsSettings.secondaryPreviewMonitor ||
           before.lutIndex[1] != gPrefsSettings.lutIndex[1] ||
           before.controlSurfaceMode != gPrefsSettings.controlSurfaceMode ||
           std::strcmp(before.controlSurfaceIP, gPrefsSettings.controlSurfaceIP) != 0 ||
           before.undoDepth != gPrefsSettings.undoDepth;
  };
  // The three device codes, turned into decimal strings to match what the start and stop hooks
  // record.
  const uint32_t none = QVFourCC("NoNE"), glow = QVFourCC("GlOW"), card = QVFourCC("AJAk");
  const std::string n = std::to_string(none), g = std::to_string(glow), c = std::to_string(card);
  struct Case {
    const char* name;
    void (*change)(PrefsSettings*);
    std::vector<std::string> calls;
  } cases[] = {
      {"nothing changed", [](PrefsSettings*) {}, {}},
      {"another device", [](PrefsSettings* p) { p->externalPreviewDevice = QVFourCC("AJAk"); },
       {"glow close", "stop " + n, "start " + c, "frame", "tags off"}},
      {"the external preview library", [](PrefsSettings* p) { p->externalPreviewDevice = QVFourCC("GlOW"); },
       {"glow open", "stop " + n, "start " + g, "frame", "tags off"}},
      {"scaling only", [](PrefsSettings* p) { p->previewImageScaling ^= 1; }, {"glow close", "frame", "tags off"}},
      {"a secondary monitor", [](PrefsSettings* p) { p->secondaryPreviewMonitor = 2; },
       {"glow close", "monitor 2", "secondary", "frame", "tags off"}},
      {"the secondary LUT", [](PrefsSettings* p) { p->lutIndex[1] = 52; }, {"glow close", "secondary", "tags off"}},
      {"the surface's address", [](PrefsSettings* p) { std::snprintf(p->controlSurfaceIP, 128, "10.0.0.9"); },
       {"glow close", "surface stop", "tags off"}},
      {"a linked surface", [](PrefsSettings* p) { p->controlSurfaceMode = 3; },
       {"glow close", "surface stop", "surface 3", "tags off"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from the same preferences: device none, monitor 0, surface mode 1, tooltips
    // off.
    PFLoadDefaultPreferences(&gPrefsSettings);
    gPrefsSettings.externalPreviewDevice = none;
    gPrefsSettings.secondaryPreviewMonitor = 0;
    gPrefsSettings.controlSurfaceMode = 1;
    gPrefsSettings.toolTips = 0;
    gPrefsCalls.clear();
    gPrefsChange = k.change;
    EXPECT_EQ(HandleAppCommand(kAppCmdPreferences, nullptr), kQVErrNotHandled);
    EXPECT_EQ(gPrefsCalls, k.calls);
  }
  gPrefsChange = nullptr;
}

}  // namespace

namespace {

// The program gaining and losing the focus, injected as the toolkit delivers
// it: losing it stops playback and the video output and hides the secondary
// preview; gaining it redraws the menu bar and, only while an exchange is
// attached, brings the secondary preview and the video output back. Neither
// is taken: handlers after the application's still see both.
std::vector<std::string> gFocusCalls;
// What the videoOutputOpen service reports in each case.
bool gVideoRunning = false;

// Quit hands nothing back, as Cancel: with an exchange open and the
// correction edited, Quit (the menu's, Ctrl+Q's or the window system's
// request to end) asks first; Keep Grading keeps the program with the edit,
// Discard quits. Unedited, or with no exchange open, it quits unasked.
TEST_F(AppCommands, QuitAsksBeforeAnEditedCorrectionIsDropped) {
  static int quits = 0;
  // surfaceStop is counted as the quit's own step, so quits tells whether the program really quit.
  UIHooks().surfaceStop = [] { ++quits; };  // the quit's own step
  auto block = std::make_unique<CCUIComm>();
  enum Way { kMenu, kKeys, kWindowSystem };
  const struct Case {
    const char* name;
    Way way;
    bool attached, edited;
    PLAlertAnswer answer;
    bool asked, quit;
  } cases[] = {
      {"no exchange open", kMenu, false, true, kPLAnswerDefault, false, true},
      {"unedited", kMenu, true, false, kPLAnswerDefault, false, true},
      {"edited, Keep Grading", kMenu, true, true, kPLAnswerDefault, true, false},
      {"edited, Discard", kMenu, true, true, kPLAnswerOther, true, true},
      {"Ctrl+Q, edited, Keep Grading", kKeys, true, true, kPLAnswerDefault, true, false},
      {"Ctrl+Q, unedited", kKeys, true, false, kPLAnswerDefault, false, true},
      {"window system, edited, Keep Grading", kWindowSystem, true, true, kPLAnswerDefault, true, false},
      {"window system, edited, Discard", kWindowSystem, true, true, kPLAnswerOther, true, true},
      {"window system, unedited", kWindowSystem, true, false, kPLAnswerDefault, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh alert record for each case, with the answer queued ahead: kPLAnswerDefault is Keep
    // Grading and kPLAnswerOther is Discard.
    PLAlertScriptEnd();
    PLAlertScriptBegin();
    PLAlertScriptAnswer(c.answer);
    quits = 0;
    // An exchange is open when the block is attached; an edit halves the gain relative to the
    // exchange copy.
    gUIComm.block = c.attached ? block.get() : nullptr;
    gUIExchangeSettings = gUISettings;
    if (c.edited) gUISettings.hsl[0].gain = gUIExchangeSettings.hsl[0].gain * 0.5f;
    const VL_SettingsStruct edited = gUISettings;
    if (c.way == kMenu) {
      EXPECT_EQ(HandleAppCommand(kAppCmdQuit, nullptr), kQVNoErr);
    } else if (c.way == kKeys) {
      TKInjectKey('q', kTKModCommand);
      TKRunPending();
    } else {
      TKEvent quit;
      quit.kind = kTKEventQuit;
      TKInjectEvent(quit);
      TKRunPending();
      // The window system's request is handled through the Quit command, so no quit request is
      // left pending.
      EXPECT_FALSE(TKQuitRequested()) << "the request is the Quit command's to carry out";
    }
    const std::vector<PLRecordedAlert> asked = PLAlertScriptRecorded();
    ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(asked[0].message, "Discard the changes to this correction?");
      EXPECT_EQ(asked[0].defaultButton, "Keep Grading");
    }
    EXPECT_EQ(quits, c.quit ? 1 : 0);
    // Neither answer changes the working record; it is reset from the exchange copy before the
    // next case.
    EXPECT_TRUE(VL_SettingsAreSame(&gUISettings, &edited)) << "the working correction is as it was";
    gUISettings = gUIExchangeSettings;
  }
  gUIComm.block = nullptr;
}

TEST_F(AppCommands, TheProgramGainingOrLosingTheFocusStartsOrStopsTheOutputs) {
  UIServiceHooks& h = UIHooks();
  h.stopPreviewPlayback = [] { gFocusCalls.push_back("stop playback"); };
  h.pauseTransports = [] { gFocusCalls.push_back("pause"); };
  h.startVideoOutput = [](uint32_t d) { gFocusCalls.push_back("start " + std::to_string(d)); };
  h.stopVideoOutput = [](uint32_t d) { gFocusCalls.push_back("stop " + std::to_string(d)); };
  h.updateVideoOutputFrame = [](uint32_t d) { gFocusCalls.push_back("frame " + std::to_string(d)); };
  h.showSecondaryPreview = [](bool shown) { gFocusCalls.push_back(shown ? "secondary shown" : "secondary hidden"); };
  AppServices().videoOutputOpen = [] { return gVideoRunning; };
  int passedOn = 0;
  // A later handler counts the focus events that reach it and passes them on.
  TKInstallAppHandler([&passedOn](TKEvent& e) {
    if (e.kind == kTKEventAppActivated || e.kind == kTKEventAppDeactivated) ++passedOn;
    return kQVErrNotHandled;
  });
  // Installing again puts the application's handler ahead of the counting one.
  InstallAppCommands();  // ahead of the handler above again
  // The device whose output is stopped and started on focus changes.
  gPrefsSettings.externalPreviewDevice = C("AJAk");
  const std::string d = std::to_string(C("AJAk"));
  auto block = std::make_unique<CCUIComm>();
  struct Case {
    const char* name;
    bool active, attached, videoRunning;
    std::vector<std::string> calls;
  } cases[] = {
      {"lost with an exchange", false, true, true, {"stop playback", "pause", "stop " + d, "secondary hidden"}},
      {"lost without one", false, false, false, {"stop playback", "pause", "stop " + d, "secondary hidden"}},
      {"gained with an exchange", true, true, false, {"secondary shown", "start " + d, "frame " + d}},
      {"gained with the output running", true, true, true, {"secondary shown", "frame " + d}},
      {"gained without an exchange", true, false, false, {}},
  };
  TKWindow* bar = AppMenuBarWindow();
  ASSERT_TRUE(TKIsWindowVisible(bar));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    gUIComm.block = k.attached ? block.get() : nullptr;
    gVideoRunning = k.videoRunning;
    gFocusCalls.clear();
    passedOn = 0;
    // Drawing the bar first clears any pending redraw, so a redraw flag after the event comes from
    // that event alone.
    TKRenderWindow(bar);
    ASSERT_FALSE(TKWindowNeedsRedraw(bar));
    TKInjectAppActivation(k.active);
    TKRunPending();
    EXPECT_EQ(gFocusCalls, k.calls);
    // The event still reaches the later handler exactly once, so the application's handler does
    // not consume it.
    EXPECT_EQ(passedOn, 1);
    EXPECT_EQ(TKWindowNeedsRedraw(bar), k.active) << "the menu bar is drawn again on gaining the focus";
    // Asked directly, the handler answers the same.
    TKEvent e;
    e.kind = k.active ? kTKEventAppActivated : kTKEventAppDeactivated;
    // Calling the handler directly also gives kQVErrNotHandled for both focus events.
    EXPECT_EQ(HandleApplicationEvents(e), kQVErrNotHandled);
  }
  // The exchange and the running flag are cleared so later tests start without them.
  gUIComm.block = nullptr;
  gVideoRunning = false;
}

}  // namespace
