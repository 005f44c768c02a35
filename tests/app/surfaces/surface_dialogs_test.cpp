// The definition dialogs and the editor driven headless: OK writes the
// fields into the definitions, Cancel leaves every byte, the editor's
// clicks open the dialog of the part under them, and OK writes the file,
// which reads back as edited. Each window is also saved as a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/state/interface_colors.h"
#include "app/surfaces/surface_definitions.h"
#include "app/surfaces/surface_dialog_forms.h"
#include "app/surfaces/surface_dialogs.h"
#include "app/surfaces/surface_editor.h"
#include "app/surfaces/surface_file.h"
#include "app/surfaces/surface_pictures.h"
#include "app/surfaces/surfaces_context.h"
#include "core/settings_record.h"
#include "platform/alert_script.h"
#include "platform/folders.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_headless.h"
#include "settings/prefs.h"
#include "tests/scratch_folder.h"

namespace {

// Each screenshot is written as name.png in the scratch folder's screenshots/surfaces directory.
std::string Shot(const char* name) { return ScratchDir("screenshots/surfaces") + "/" + name + ".png"; }

// Gives the point where injected clicks land: the middle of the control's bounds, with integer
// division dropping any half.
TKPoint Centre(TKControl* c) {
  const TKRect r = TKGetControlBounds(c);
  return TKPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Converts a target row into the 1-based item number of a popup whose rows vector lists the row
// each item shows, or 0 when the popup does not offer that row. For rows {4, 9, 2}, row 9 is item
// 2.
int32_t ItemOfRow(const std::vector<int32_t>& rows, int32_t row) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == row) return int32_t(i + 1);
  return 0;
}

// Finds the 1-based target row whose name matches exactly, or 0, so that ItemOfRow with RowNamed
// picks a target by its visible name.
int32_t RowNamed(const char* name) {
  for (int32_t row = 1; row <= SurfaceTargetRowCount(); ++row)
    if (std::strcmp(SurfaceTargetRowAt(row)->name, name) == 0) return row;
  return 0;
}

// The settings field offset, which is the number the definitions store as a target.
int32_t Field(const char* name) { return int32_t(VL_FindSettingsField(name)->offset); }

// Each test runs headless on a fake clock with default preferences and a fresh scratch preferences
// folder, and starts from cleared definitions.
class SurfaceDialogsTest : public ::testing::Test {
 protected:
  std::string prefs;

  void SetUp() override {
    TKUseFakeClock(true);
    ASSERT_EQ(TKInitToolkit(kTKBackendHeadless), kQVNoErr);
    TKSetHeadlessDisplays({TKMakeRect(0, 0, 1600, 1000)});
    InitInterfaceColors();
    PFLoadDefaultPreferences(&gPrefsSettings);
    prefs = MakeScratchFolder("prefs");
    // The preferences folder variable points at the scratch folder, so a file the editor saves
    // lands where the test looks for it.
    setenv(PLFolderVariable(kPLFolderPreferences), prefs.c_str(), 1);
    SurfaceClearDefinitions();
  }
  void TearDown() override {
    // The hooks are cleared so that a lambda set by one test cannot run in the next.
    SetSurfaceDialogOpenedHook(nullptr);
    SetSurfaceEditorOpenedHook(nullptr);
    unsetenv(PLFolderVariable(kPLFolderPreferences));
    TKShutdownToolkit();
    TKUseFakeClock(false);
  }
};

SurfaceControlDefinition* Page1() { return SurfacePageControls(1); }

// Fills page 1's leading entries in order with the given ids, each with no action and no targets;
// later entries stay cleared. The dialogs find their entries by id, so this order fixes which
// index each test checks.
void PutEntries(std::initializer_list<int32_t> ids) {
  int32_t i = 0;
  for (int32_t id : ids) {
    SurfaceControlDefinition& e = Page1()[i++];
    e.controlID = id;
    e.action = kSurfaceActionNone;
    e.targetControl = e.target1 = e.target2 = kSurfaceNoTarget;
  }
}

TEST_F(SurfaceDialogsTest, KnobDialogStoresTheChosenTargetOnOK) {
  PutEntries({88});
  // The hook runs once the dialog is up and drives it as a user would, ending with OK, so the
  // dialog call below returns the result of that OK.
  SetSurfaceDialogOpenedHook([](SurfaceDialog* d) {
    ASSERT_EQ(d->rotationCount, 1);
    EXPECT_EQ(TKGetWindowTitle(d->window), "Control Knob Definition");
    TKSetControlValue(d->rotation[0].action, kSurfaceRotationAdjust);
    TKSetControlValue(d->rotation[0].target, ItemOfRow(d->rotation[0].rows, RowNamed("HSL Master Gamma")));
    TKSetEditText(d->rotation[0].scale, "0.75");
    // Reapplies the enabled state for the values just set before the screenshot and OK.
    SurfaceDialogEnableRotationFields(d->rotation[0]);
    EXPECT_EQ(TKWriteWindowPNG(d->window, Shot("knob").c_str()), kQVNoErr);
    TKInjectClick(d->window, Centre(d->ok));
  });
  int32_t changed = 0;
  // Id 88 is entry 0. Choosing Adjust with a target row stores adjust_slider, that row's field
  // offset as target1 and the scale text as scaleX.
  EXPECT_TRUE(SurfaceKnobDefinitionDialog(Page1(), 88, &changed));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(Page1()[0].action, kSurfaceActionAdjustSlider);
  EXPECT_EQ(Page1()[0].target1, Field("hsl_master_gamma"));
  EXPECT_FLOAT_EQ(Page1()[0].scaleX, 0.75f);
}

TEST_F(SurfaceDialogsTest, CancelLeavesEveryEntryByteForByte) {
  PutEntries({103, 104, 105, 95, 96, 513, 514});
  // A copy of the whole page, so that any write made by Cancel shows up in the memcmp below.
  SurfaceControlDefinition before[kSurfaceControlsPerPage];
  std::memcpy(before, Page1(), sizeof before);
  SetSurfaceDialogOpenedHook([](SurfaceDialog* d) {
    // Arbitrary actions are chosen so that the dialogs would have something to write if Escape
    // saved.
    for (int32_t i = 0; i < d->rotationCount; ++i) TKSetControlValue(d->rotation[i].action, 9);
    for (int32_t i = 0; i < d->clickCount; ++i) TKSetControlValue(d->clicks[i].action, 10);
    TKInjectKey(kTKKeyEscape);
  });
  int32_t changed = 0;
  // The same hook serves all four dialogs in turn; each must return false and leave changed at 0.
  EXPECT_FALSE(SurfaceKnobLEDDefinitionDialog(Page1(), 103, &changed));
  EXPECT_FALSE(SurfaceTrackballDefinitionDialog(Page1(), 95, &changed));
  EXPECT_FALSE(SurfaceButtonDefinitionDialog(Page1(), 513, &changed));
  EXPECT_FALSE(SurfaceKnobDefinitionDialog(Page1(), 88, &changed));  // no entry: opens all the same
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(std::memcmp(before, Page1(), sizeof before), 0);
}

TEST_F(SurfaceDialogsTest, EachDialogWritesItsEntriesOnOK) {
  // The knob with lights covers ids 103 to 105 (entries 0 to 2), the trackball 95 and 96 (entries
  // 3 and 4) and the button 513 (entry 5).
  PutEntries({103, 104, 105, 95, 96, 513, 514});
  SetSurfaceDialogOpenedHook([](SurfaceDialog* d) {
    switch (d->kind) {
      case SurfaceDialogKind::kKnobPush:
        EXPECT_EQ(d->clickCount, 2);
        TKSetControlValue(d->rotation[0].action, 5);
        TKSetControlValue(d->clicks[0].action, kSurfaceClickToggle);
        TKSetControlValue(d->clicks[0].target, ItemOfRow(d->clicks[0].rows, RowNamed("Limiter Enable")));
        TKSetControlValue(d->clicks[1].action, 11);
        TKSetEditText(d->clicks[1].value, "2");
        TKSetControlValue(d->clicks[1].leds, 1);
        SurfaceDialogEnableRotationFields(d->rotation[0]);
        for (const SurfaceClickFields& c : d->clicks) SurfaceDialogEnableClickFields(c);
        EXPECT_EQ(TKWriteWindowPNG(d->window, Shot("knob-push").c_str()), kQVNoErr);
        break;
      case SurfaceDialogKind::kTrackball:
        TKSetControlValue(d->rotation[0].action, kSurfaceRotationAdjust);
        TKSetControlValue(d->rotation[0].target,
                          ItemOfRow(d->rotation[0].rows, RowNamed("Secondary A Hue Offset Hue Wheel")));
        TKSetControlValue(d->rotation[1].action, kSurfaceRotationAdjust);
        TKSetControlValue(d->rotation[1].target, ItemOfRow(d->rotation[1].rows, RowNamed("HSL Shadows Gain")));
        TKSetEditText(d->rotation[1].scale, "0.3");
        for (const SurfaceRotationFields& r : d->rotation) SurfaceDialogEnableRotationFields(r);
        EXPECT_EQ(TKWriteWindowPNG(d->window, Shot("trackball").c_str()), kQVNoErr);
        break;
      case SurfaceDialogKind::kButton:
        TKSetControlValue(d->clicks[0].action, kSurfaceClickSetValue);
        TKSetControlValue(d->clicks[0].target, ItemOfRow(d->clicks[0].rows, RowNamed("Secondary D Invert")));
        TKSetEditText(d->clicks[0].value, "0.5");
        SurfaceDialogEnableClickFields(d->clicks[0]);
        EXPECT_EQ(TKWriteWindowPNG(d->window, Shot("button").c_str()), kQVNoErr);
        break;
      default: break;
    }
    // Return acts as OK for whichever dialog is open.
    TKInjectKey(kTKKeyReturn);
  });
  // A null changed pointer is accepted.
  ASSERT_TRUE(SurfaceKnobLEDDefinitionDialog(Page1(), 103, nullptr));
  EXPECT_EQ(Page1()[0].action, kSurfaceActionSelectLeftPane);
  EXPECT_EQ(Page1()[1].action, kSurfaceActionToggleControl);
  EXPECT_EQ(Page1()[1].target1, Field("limiter_enable"));
  // Click action 11 is stored as restore_settings, with the value text 2 in scaleX and the lights
  // box in updateLEDs.
  EXPECT_EQ(Page1()[2].action, kSurfaceActionRestoreSettings);
  EXPECT_FLOAT_EQ(Page1()[2].scaleX, 2.0f);
  EXPECT_EQ(Page1()[2].updateLEDs, 1);
  ASSERT_TRUE(SurfaceTrackballDefinitionDialog(Page1(), 95, nullptr));
  // One hue wheel row fills three fields: tint angle as target1, strength as target2 and the wheel
  // itself as targetControl.
  EXPECT_EQ(Page1()[3].action, kSurfaceActionAdjustHueOffset);
  EXPECT_EQ(Page1()[3].target1, Field("secondary_a_hueoffset_tintangle"));
  EXPECT_EQ(Page1()[3].target2, Field("secondary_a_hueoffset_strength"));
  EXPECT_EQ(Page1()[3].targetControl, Field("secondary_a_hueoffset_huewheel"));
  EXPECT_EQ(Page1()[4].action, kSurfaceActionAdjustSlider);
  // The trackball's second rotation keeps its scale in scaleY, not scaleX.
  EXPECT_FLOAT_EQ(Page1()[4].scaleY, 0.3f);
  ASSERT_TRUE(SurfaceButtonDefinitionDialog(Page1(), 513, nullptr));
  EXPECT_EQ(Page1()[5].action, kSurfaceActionSetControlValue);
  EXPECT_EQ(Page1()[5].target1, Field("secondary_d_invert"));
  EXPECT_FLOAT_EQ(Page1()[5].scaleX, 0.5f);
  // Only the first click row was filled, so entry 6, id 514, keeps the none action PutEntries gave
  // it.
  EXPECT_EQ(Page1()[6].action, kSurfaceActionNone);
}

TEST_F(SurfaceDialogsTest, PageDialogWritesTheHeader) {
  SurfacePageDefinition* header = SurfacePageHeader(2);
  SetSurfaceDialogOpenedHook([](SurfaceDialog* d) {
    EXPECT_EQ(TKGetWindowTitle(d->window), "Control Page Definition");
    TKSetControlValue(d->active, 1);
    // Colour item 2 is stored as kSurfaceRed in the second trackball colour.
    TKSetControlValue(d->colors[1], 2);
    TKSetEditText(d->lines[0], "Grade");
    // lines[3] goes to rightLine2, where only the first 25 characters are kept.
    TKSetEditText(d->lines[3], "a line far longer than twenty-five");
    EXPECT_EQ(TKWriteWindowPNG(d->window, Shot("page").c_str()), kQVNoErr);
    TKInjectKey(kTKKeyReturn);
  });
  ASSERT_TRUE(SurfacePageDefinitionDialog(header));
  EXPECT_EQ(header->active, 1);
  EXPECT_EQ(header->trackballColor[1], kSurfaceRed);
  EXPECT_STREQ(header->leftLine1, "Grade");
  EXPECT_EQ(std::strlen(header->rightLine2), 25u);
}

// The editor: a click on page button 3 opens its page dialog, which edits
// the page; the editor's OK writes the file, which reads back as edited.
SurfaceEditor* gEditor = nullptr;
// State shared between the editor hook, the dialog hook and the test bodies.
int32_t gBeeps = 0;

TEST_F(SurfaceDialogsTest, EditorEditsAPageAndSavesTheFile) {
  // Page 1 starts current, with a filled header, so the editor picture has text and colours to
  // show.
  SurfacesCtx().definitions.currentPage = 1;
  SurfacePageDefinition* first = SurfacePageHeader(1);
  std::strcpy(first->leftLine1, "HSL MASTER");
  std::strcpy(first->leftLine2, "Hue  Sat  Gain");
  std::strcpy(first->rightLine1, "PAGE 1");
  first->trackballColor[0] = kSurfaceRed;
  first->trackballColor[1] = kSurfaceGreen;
  first->trackballColor[2] = kSurfaceBlue;
  SetSurfaceEditorOpenedHook([](SurfaceEditor* e) {
    gEditor = e;
    EXPECT_EQ(SurfaceEditorPage(), 1);
    EXPECT_EQ(TKWriteWindowPNG(e->window, Shot("editor").c_str()), kQVNoErr);
    // Part index 2 is page 3's button; its page dialog opens and its hook runs before the OK click
    // below.
    SurfaceEditorClick(SurfaceEditorPartCentre(2));  // page 3's button
    TKInjectClick(e->window, Centre(e->ok));
  });
  SetSurfaceDialogOpenedHook([](SurfaceDialog* d) {
    EXPECT_EQ(d->kind, SurfaceDialogKind::kPage);
    EXPECT_FALSE(gEditor->overlayActive) << "the overlay is cleared while a dialog is open";
    TKSetControlValue(d->active, 1);
    // Colour item 3 is stored as kSurfaceGreen, which the file read below must give back.
    TKSetControlValue(d->colors[0], 3);
    TKSetEditText(d->lines[2], "Page three");
    TKInjectKey(kTKKeyReturn);
  });
  EXPECT_EQ(SurfaceEditorOpen(), kQVNoErr);
  EXPECT_EQ(SurfaceEditorPage(), 3);
  EXPECT_STREQ(SurfacePageHeader(3)->rightLine1, "Page three");
  const std::string file = prefs + "/" + kSurfaceDefinitionsFileName;
  ASSERT_TRUE(std::filesystem::exists(file));
  // The tables are cleared before the read so that the values below can only come from the saved
  // file.
  SurfaceClearDefinitions();
  ASSERT_EQ(SurfaceReadDefinitions(file.c_str()), kQVNoErr);
  EXPECT_STREQ(SurfacePageHeader(3)->rightLine1, "Page three");
  EXPECT_EQ(SurfacePageHeader(3)->trackballColor[0], kSurfaceGreen);
  EXPECT_EQ(SurfacePageHeader(3)->active, 1);
  // OK also stores surfaceDefWindowH in the preferences.
  EXPECT_NE(gPrefsSettings.surfaceDefWindowH, -1) << "the position is kept";
}

TEST_F(SurfaceDialogsTest, EditorCancelKeepsEditsWithoutAFileAndTheEighthPageBeeps) {
  SetSurfaceEditorOpenedHook([](SurfaceEditor* e) {
    SurfaceEditorClick(TKPoint{2, 2});        // white: nothing
    SurfaceEditorClick(TKPoint{-50, 9000});   // outside the picture: nothing
    SurfaceEditorClick(SurfaceEditorPartCentre(42));  // the page display: page 1's dialog
    // The beep count is taken just before the page 8 click so that exactly one new beep can be
    // checked.
    gBeeps = TKHeadlessBeepCount();
    SurfaceEditorClick(SurfaceEditorPartCentre(7));  // page 8: the alert, nothing else
    EXPECT_EQ(TKHeadlessBeepCount(), gBeeps + 1);
    TKInjectClick(e->window, SurfaceEditorPartCentre(4));  // page 5, through the picture's click
    TKInjectClick(e->window, Centre(e->cancel));
  });
  SetSurfaceDialogOpenedHook([](SurfaceDialog* d) {
    TKSetEditText(d->lines[0], "Kept");
    TKInjectKey(kTKKeyReturn);
  });
  // Cancel still returns no error: the header edits made through the dialogs stay in memory and
  // page 5 stays current, but no file is written.
  EXPECT_EQ(SurfaceEditorOpen(), kQVNoErr);
  EXPECT_EQ(SurfaceEditorPage(), 5);
  EXPECT_STREQ(SurfacePageHeader(1)->leftLine1, "Kept");
  EXPECT_STREQ(SurfacePageHeader(5)->leftLine1, "Kept");
  EXPECT_FALSE(std::filesystem::exists(prefs + "/" + kSurfaceDefinitionsFileName));
}

TEST_F(SurfaceDialogsTest, KeyPictureScreenshot) {
  // The key picture is loaded by file name, saved as its own screenshot and then released with
  // TKImageDispose.
  TKImage* key = SurfaceEditorLoadImage("KnobwellKey.png");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(TKImageWritePNG(key, Shot("editor-key").c_str()), kQVNoErr);
  TKImageDispose(key);
}

// OK in the editor with a preferences folder that cannot be made (a file
// has its name): the edits are kept, the failure is answered and told.
TEST_F(SurfaceDialogsTest, EditorOKReportsADefinitionsFileThatCannotBeWritten) {
  // A plain file named blocked makes any folder path beneath it impossible to create.
  std::ofstream(prefs + "/blocked") << "x";
  setenv(PLFolderVariable(kPLFolderPreferences), (prefs + "/blocked/prefs").c_str(), 1);
  SetSurfaceEditorOpenedHook([](SurfaceEditor* e) { TKInjectClick(e->window, Centre(e->ok)); });
  // Alerts raised between Begin and End are recorded rather than shown, so their count and text
  // can be checked.
  PLAlertScriptBegin();
  // The editor's OK gives a non-zero result, and exactly one alert, about the failed save, is
  // raised.
  EXPECT_NE(SurfaceEditorOpen(), kQVNoErr);
  const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
  PLAlertScriptEnd();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE((alerts[0].message + alerts[0].detail).find("Cannot save \""), std::string::npos) << alerts[0].message;
}

}  // namespace
