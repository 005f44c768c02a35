// The Settings menu's "Input Settings..." command: enabled only while a
// frame of the exchange is loaded, it edits the record the frame arrived
// with and makes the source frame again from the arriving values.
#include <cstring>
#include <vector>

#include "app/commands/app_commands.h"
#include "app/controls/input_linearization.h"
#include "app/window/input_settings_dialog.h"
#include "app/window/input_settings_dialog_internal.h"
#include "core/pixel_transfer.h"
#include "core/task_pool.h"
#include "settings/comm_block.h"
#include "settings/prefs.h"
#include "tests/app/controls/correction_window.h"
#include "tests/app/controls/input_linearization_record.h"

namespace {

// Each pixel takes four bytes, so a row is 16 × 4 = 64 bytes and the frame is 64 × 4 = 256 bytes.
constexpr int32_t kWidth = 16, kHeight = 4, kRowBytes = kWidth * 4;
constexpr size_t kFrameBytes = size_t(kRowBytes) * kHeight;

TKPoint RectCentre(const TKRect& r) { return TKPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Clicks the slider's readout so keystrokes go to it, sends Command-a before the text, then types
// the text.
void TypeInto(InputSettingsDialog* d, const InputSettingsSlider& s, const char* text) {
  TKInjectClick(d->window, RectCentre(TKGetControlBounds(s.readout)));
  TKInjectKey('a', kTKModCommand);
  TKInjectText(text);
}

// The dialog's scripted input for the next run.
void (*gScript)(InputSettingsDialog*) = nullptr;
// Bumped by the opened hook each time the dialog opens, so a test can show whether the command ran
// the dialog at all.
int gDialogRuns = 0;

class InputSettingsCommand : public CorrectionWindowTest {
 protected:
  // Held as 64-bit words so its data is 8-aligned before Block() reinterprets it as a CCUIComm.
  std::vector<uint64_t> segment;  // the block, 8-aligned
  std::vector<uint8_t> pixels;    // the frame as the plug-in sends it ('BGRA')
  PrefsSettings savedPrefs{};

  CCUIComm* Block() { return reinterpret_cast<CCUIComm*>(segment.data()); }

  // The preferences are saved before defaults are loaded, and TearDown puts them back only after
  // the base TearDown, so each test starts from defaults and leaves the globals as found.
  void SetUp() override {
    savedPrefs = gPrefsSettings;
    PFLoadDefaultPreferences(&gPrefsSettings);
    std::memset(gPrefsSettings.adjustHostPixels, 0, sizeof gPrefsSettings.adjustHostPixels);
    CorrectionWindowTest::SetUp();
    BuildMenuBar();
    EnableSessionMenus(true);
    gDialogRuns = 0;
    // Counts the run before running gScript, so a run is counted even when no script is set;
    // TearDown clears both hook and script so neither outlives the test.
    SetInputSettingsDialogOpenedHook([](InputSettingsDialog* d) {
      ++gDialogRuns;
      if (gScript) gScript(d);
    });

    // A block holding one inline frame: a ramp in each channel.
    segment.assign((kCCHeaderBytes + kFrameBytes + 7) / 8, 0);
    pixels.resize(kFrameBytes);
    // Every fourth byte (i % 4 == 3) is alpha, held at 255; the rest ramp by 37 modulo 256, e.g. i
    // = 5 gives 185 and i = 8 gives 296 % 256 = 40.
    for (size_t i = 0; i < kFrameBytes; ++i) pixels[i] = (i % 4 == 3) ? 255 : uint8_t((i * 37) % 256);
    CCUIComm* b = Block();
    b->width = kWidth;
    b->height = kHeight;
    b->rowBytes = kRowBytes;
    b->pixelFormat = kFBPixFormatBGRA;
    b->chunkSize = uint32_t(kFrameBytes);
    b->flags = kCCFlagInline;
    b->hostCreator = QVFourCC("tEsT");
    std::memcpy(b->frameData, pixels.data(), kFrameBytes);
    // The view's length is the segment's word count times 8, in bytes.
    gUIComm = CCView{b, segment.size() * 8, false};
  }

  void InstallStandIns() override {
    CorrectionWindowTest::InstallStandIns();
    InstallAppCommands();
  }

  void TearDown() override {
    SetInputSettingsDialogOpenedHook(nullptr);
    gScript = nullptr;
    gImageLoaded = false;
    gUIComm = CCView{};
    EnableSessionMenus(false);
    UIDisposeFrames();
    CorrectionWindowTest::TearDown();
    gPrefsSettings = savedPrefs;
  }

  // The exchange's frame imported with the record in the block.
  void Import(const InputLinearization& record) {
    // The record goes into the block before the import, so the imported frame arrives carrying it.
    InputLinearizationToWords(record, Block()->linearization);
    ASSERT_EQ(UICommImportFrame(), kQVNoErr);
  }

  // The plug-in's pixels as a source frame (straight colour, as the effect
  // takes them), through the record: what the source frame should hold.
  std::vector<float> Expected(const InputLinearization& record) {
    FBFrameStruct* f = nullptr;
    EXPECT_EQ(FBCreateRGBFrameBuffer(kWidth, kHeight, &f, kFBPixFormatPlanarFloat), kQVNoErr);
    // Converts the BGRA bytes to planar float and then applies the record, the same path the
    // source frame is expected to take.
    FBTransferPixToFBFrame(pixels.data(), kRowBytes, 0, kFBPixFormatBGRA, f, 1, nullptr);
    ApplyInputLinearization(f, &record);
    std::vector<float> values = Values(f);
    FBDisposeFrameBuffer(f);
    return values;
  }

  // Red, green and blue of each pixel in row order, alpha dropped: 16 × 4 pixels give 192 floats.
  static std::vector<float> Values(const FBFrameStruct* f) {
    std::vector<float> v;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        float rgba[4];
        FBGetRGBPixel(f, x, y, rgba);
        v.insert(v.end(), {rgba[0], rgba[1], rgba[2]});
      }
    return v;
  }

  // Stored is the record the application keeps; InBlock is the one later frames of the exchange
  // would carry.
  InputLinearization Stored() { return InputLinearizationFromWords(gUILinearization); }
  InputLinearization InBlock() { return InputLinearizationFromWords(Block()->linearization); }
};

// Compares every byte, reserved words included, so a record differing only in reserved[1] is not
// Same.
bool Same(const InputLinearization& a, const InputLinearization& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(InputSettingsCommand, TheItemIsEnabledOnlyWithAFrameOfTheExchange) {
  TKMenu* menu = nullptr;
  int32_t item = 0;
  ASSERT_TRUE(TKFindMenuCommand(kAppCmdInputSettings, &menu, &item));
  EXPECT_EQ(TKGetMenuID(menu), kAppMenuSettings);
  EXPECT_EQ(TKGetMenuItemText(menu, item), "Input Settings...");

  EXPECT_FALSE(AppMenuCommandEnabled(kAppCmdInputSettings)) << "block attached, no frame imported yet";
  // A loaded picture alone is not enough: no frame has been imported from the exchange yet.
  gImageLoaded = true;
  EXPECT_FALSE(AppMenuCommandEnabled(kAppCmdInputSettings)) << "a picture, but not one that arrived";
  Import(ActiveInputLinRecord(2, 0, 255, 2.0f));
  EXPECT_TRUE(AppMenuCommandEnabled(kAppCmdInputSettings));
  EnableSessionMenus(false);
  EXPECT_FALSE(AppMenuCommandEnabled(kAppCmdInputSettings)) << "session menus off";
  EnableSessionMenus(true);
  gUIComm = CCView{};
  EXPECT_FALSE(AppMenuCommandEnabled(kAppCmdInputSettings)) << "exchange let go";
  // Not enabled, not run: the dialog does not open.
  EXPECT_EQ(HandleAppCommand(kAppCmdInputSettings, nullptr), kQVErrNotHandled);
  // Zero runs shows the hook never fired.
  EXPECT_EQ(gDialogRuns, 0);
}

// OK applies the new record to the frame as it arrived, once: running the
// dialog again and pressing OK on the same record leaves the same frame.
TEST_F(InputSettingsCommand, OKRelinearizesTheArrivingFrameOnce) {
  const InputLinearization arrived = ActiveInputLinRecord(2, 0, 255, 2.0f);
  Import(arrived);
  // Checks the import already applied the arriving record before the dialog changes it.
  ASSERT_EQ(Values(gSourceFrame), Expected(arrived));
  const InputLinearization edited = ActiveInputLinRecord(2, 16, 235, 0.5f);
  // The edit must change the frame, or the checks after OK could pass without any relinearizing.
  ASSERT_NE(Expected(edited), Expected(arrived));

  gScript = [](InputSettingsDialog* d) {
    TypeInto(d, d->black, "16");
    TypeInto(d, d->white, "235");
    TypeInto(d, d->gamma, "0.5");
    TKInjectKey(kTKKeyReturn);  // the typed value
    TKInjectKey(kTKKeyReturn);  // OK
  };
  // The result frame and one source-picture pixel are taken before the command, to show afterwards
  // that both changed.
  const std::vector<float> result = Values(gResultFrame);
  const uint32_t shown = TKImageGetPixel(gSourceGWorld, 5, 1);
  EXPECT_EQ(HandleAppCommand(kAppCmdInputSettings, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gDialogRuns, 1);
  EXPECT_TRUE(Same(Stored(), edited)) << std::hex << Stored().flags << " " << Stored().gamma;
  EXPECT_TRUE(Same(InBlock(), edited)) << "later frames of the exchange get the record too";
  EXPECT_EQ(Values(gSourceFrame), Expected(edited));
  EXPECT_NE(Values(gResultFrame), result) << "reprocessed";
  EXPECT_NE(TKImageGetPixel(gSourceGWorld, 5, 1), shown) << "the source picture shows the new frame";

  // Runs two and three only press OK on the stored record; the source frame must still equal
  // Expected(edited), showing the record is applied to the arriving values and not on top of the
  // last result.
  gScript = [](InputSettingsDialog*) { TKInjectKey(kTKKeyReturn); };
  for (int run = 2; run <= 3; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(HandleAppCommand(kAppCmdInputSettings, nullptr), kQVErrNotHandled);
    EXPECT_EQ(gDialogRuns, run);
    EXPECT_TRUE(Same(Stored(), edited));
    EXPECT_EQ(Values(gSourceFrame), Expected(edited));
  }
}

TEST_F(InputSettingsCommand, CancelLeavesEverything) {
  InputLinearization arrived = ActiveInputLinRecord(5, 95, 685, 1.7f);
  arrived.reserved[1] = 0xABCD;  // kept word for word
  Import(arrived);
  const std::vector<float> source = Values(gSourceFrame);
  const std::vector<float> result = Values(gResultFrame);
  // Copies of the block and the settings are taken before the command so the checks after Cancel
  // can compare them byte for byte.
  std::vector<uint64_t> block = segment;
  const VL_SettingsStruct settings = gUISettings;

  gScript = [](InputSettingsDialog* d) {
    TypeInto(d, d->black, "10");
    // A second edit, a click in the soft-clip area, so Cancel has more than typing to throw away.
    TKInjectClick(d->window, RectCentre(kInputSettingsSoftClipRect));
    TKInjectKey(kTKKeyEscape);  // the typing
    TKInjectKey(kTKKeyEscape);  // the dialog
  };
  const uint32_t shown = TKImageGetPixel(gSourceGWorld, 5, 1);
  EXPECT_EQ(HandleAppCommand(kAppCmdInputSettings, nullptr), kQVErrNotHandled);
  EXPECT_EQ(gDialogRuns, 1);
  EXPECT_TRUE(Same(Stored(), arrived));
  EXPECT_TRUE(segment == block) << "the block is untouched";
  EXPECT_EQ(Values(gSourceFrame), source);
  EXPECT_EQ(Values(gResultFrame), result);
  // Compared bytewise, so any field the dialog touched would show.
  EXPECT_EQ(std::memcmp(&settings, &gUISettings, sizeof settings), 0);
  EXPECT_EQ(TKImageGetPixel(gSourceGWorld, 5, 1), shown);
}

}  // namespace
