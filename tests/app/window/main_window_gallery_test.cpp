// Clips brought into the gallery of the main window and made the source by
// hand: DPX and Cineon frames dropped on the list (a numbered run is one
// item, an unreadable file is named with its reason), then the item made
// the source by its button, a double click and a drag onto the image pane,
// after which the source clip is what File > Export renders.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands/app_commands.h"
#include "app/commands/import_commands.h"
#include "app/commands/library_services.h"
#include "app/commands/media_services.h"
#include "app/library/gallery_pane.h"
#include "app/library/reference_images.h"
#include "app/state/ui_state.h"
#include "app/window/window_context.h"
#include "main_window_fixture.h"
#include "media/media_file.h"
#include "media/movie_writer.h"
#include "media/output_job.h"
#include "platform/alert_script.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_internal.h"
#include "tests/media/media_test_files.h"
#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kClipWidth = 48, kClipHeight = 27;

class MainWindowGalleryTest : public MainWindowTest {
 protected:
  std::string folder;
  TKWindow* window = nullptr;
  TKControl* list = nullptr;

  void SetUp() override {
    MainWindowTest::SetUp();
    folder = MakeScratchFolder("gallery");
    for (const char* v : {"VELMORA_PREFERENCES", "VELMORA_USER_SUPPORT", "VELMORA_SYSTEM_SUPPORT", "VELMORA_TEMP"})
      setenv(v, (folder + "/" + v).c_str(), 1);
    ASSERT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    PLAlertScriptBegin();
    GalleryResetModel();
    Build();
    window = UIMainWindow();
    ASSERT_NE(window, nullptr);
    TabGroupSelect(WindowCtx().panes.analysisTabs, kAnalysisGallery);
    TKRunPending();
    list = GalleryListControl(GalleryPane());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(TKIsControlVisible(list));
  }
  void TearDown() override {
    SetSourceMedia(nullptr);
    SetReferenceMedia(nullptr);
    ForgetGalleryPane();
    GalleryResetModel();
    PLAlertScriptEnd();
    MainWindowTest::TearDown();
    for (const char* v : {"VELMORA_PREFERENCES", "VELMORA_USER_SUPPORT", "VELMORA_SYSTEM_SUPPORT", "VELMORA_TEMP"})
      unsetenv(v);
  }

  // Six numbered DPX frames; their paths, first frame first.
  std::vector<std::string> MakeClip() {
    const std::string clip = folder + "/clip";
    fs::create_directories(clip);
    WriteTestClip(clip, kClipWidth, kClipHeight, 6,
                  [](uint32_t x, uint32_t y, int c, uint32_t n) { return float((x + y + uint32_t(c) + n) % 8) / 8; });
    std::vector<std::string> frames;
    for (uint32_t n = 0; n < 6; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "/shot_%04u.dpx", 100 + n);
      frames.push_back(clip + name);
    }
    return frames;
  }
  TKPoint ListPoint(int32_t row) {
    const TKRect b = TKGetControlBounds(list);
    return TKPoint{b.left + 40, b.top + kTKListHeaderHeight + row * kTKListRowHeight + kTKListRowHeight / 2};
  }
  bool Drop(const std::vector<std::string>& paths) { return TKDropFiles(window, ListPoint(8), paths); }
  GalleryItem* OnlyItem() { return Gallery().root && !Gallery().root->next ? Gallery().root : nullptr; }
  std::string SourcePath() { return QVMediaIsValidRef(SourceMedia()) ? SourceMedia()->path : std::string(); }
};

TEST_F(MainWindowGalleryTest, ADroppedDPXSequenceIsOneClipItemAndAnUnreadableFrameIsNamedWithItsReason) {
  const std::vector<std::string> frames = MakeClip();
  // Every frame of the run dropped at once, out of order.
  ASSERT_TRUE(Drop({frames[3], frames[0], frames[5], frames[1], frames[2], frames[4]}));
  GalleryItem* item = OnlyItem();
  ASSERT_NE(item, nullptr) << "one item for the whole run";
  EXPECT_STREQ(item->kind, "DPX Sequence");
  EXPECT_EQ(std::string(item->file.path), frames[0]);
  EXPECT_EQ(item->sourceWidth, int32_t(kClipWidth));
  EXPECT_EQ(TKListRowCount(list), 1);
  EXPECT_TRUE(PLAlertScriptRecorded().empty());

  // A lone Cineon file of no run, a DPX file cut short in its header and
  // a file with a frame extension that is no image.
  const std::string single = folder + "/still.dpx";
  ASSERT_TRUE(fs::copy_file(frames[0], single));
  const std::string cineon = folder + "/plate.cin";
  std::ofstream(cineon) << "not a Cineon file at all";
  const std::string cut = folder + "/cut.dpx";
  std::vector<uint8_t> bytes = ReadBytes(frames[0]);
  bytes.resize(100);
  WriteBytes(cut, bytes);
  ASSERT_TRUE(Drop({single, cineon, cut}));
  int32_t items = 0;
  for (GalleryItem* i = Gallery().root; i; i = i->next) ++items;
  EXPECT_EQ(items, 2) << "the readable single frame came in";
  EXPECT_STREQ(Gallery().root->kind, "DPX");
  const auto alerts = PLAlertScriptRecorded();
  ASSERT_EQ(alerts.size(), 1u) << "one alert for the drop";
  for (const std::string& bad : {cineon, cut})
    EXPECT_NE(alerts[0].message.find("\"" + bad + "\": its header is damaged or cut short"), std::string::npos)
        << alerts[0].message;
  EXPECT_EQ(alerts[0].message.find(single), std::string::npos) << alerts[0].message;
}

// Files of no kind the gallery takes are passed over, as in any bulk add,
// but not in silence: the one alert after the drop names each with why,
// beside the files that were refused, and the good files come in.
TEST_F(MainWindowGalleryTest, FilesOfNoKnownKindAreNamedInTheOneAlertAfterTheDrop) {
  const std::vector<std::string> frames = MakeClip();
  const std::string stream = folder + "/broadcast.ts", macro = folder + "/grade.mac", bare = folder + "/README";
  const std::string cineon = folder + "/plate.cin";
  for (const std::string& path : {stream, macro, bare, cineon}) std::ofstream(path) << "not for the gallery";
  const std::string inside = folder + "/stills";
  fs::create_directories(inside);
  ASSERT_TRUE(Drop({stream, frames[0], macro, bare, inside, cineon}));
  GalleryItem* item = OnlyItem();
  ASSERT_NE(item, nullptr) << "the clip came in";
  EXPECT_STREQ(item->kind, "DPX Sequence");
  const auto alerts = PLAlertScriptRecorded();
  ASSERT_EQ(alerts.size(), 1u) << "one alert for the drop";
  const std::string& said = alerts[0].message;
  EXPECT_EQ(said.rfind("These files could not be imported:", 0), 0u) << said;
  const struct {
    std::string path;
    const char* why;
  } named[] = {
      {stream, "the gallery takes no \".ts\" files"},
      {macro, "the gallery takes no \".mac\" files"},
      {bare, "its name has no extension"},
      {inside, "it is a folder"},
      {cineon, "its header is damaged or cut short"},
  };
  for (const auto& n : named)
    EXPECT_NE(said.find("\"" + n.path + "\": " + n.why), std::string::npos) << said;
  EXPECT_EQ(said.find(frames[0]), std::string::npos) << said;
  EXPECT_NE(said.find("\nThe gallery takes files named .mov, .avi, .mp4, "), std::string::npos) << said;

  // Only files of no kind: the alert still comes, and nothing is added.
  PLAlertScriptEnd();
  PLAlertScriptBegin();
  ASSERT_TRUE(Drop({stream}));
  EXPECT_EQ(OnlyItem(), item);
  const auto second = PLAlertScriptRecorded();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0].message.find(stream), std::string::npos) << second[0].message;
}

// The three ways a person makes a gallery clip the source; each leaves the
// clip as the source that File > Export renders, at the clip's size.
TEST_F(MainWindowGalleryTest, AClipBecomesTheSourceByItsButtonADoubleClickAndADragOntoTheImagePane) {
  const std::vector<std::string> frames = MakeClip();
  ASSERT_TRUE(Drop(frames));
  ASSERT_NE(OnlyItem(), nullptr);
  TKControl* imagePane = gCurrentImagePane;
  ASSERT_TRUE(imagePane && TKIsControlVisible(imagePane));
  const TKRect paneBounds = TKGetControlBounds(imagePane);
  const TKPoint paneMiddle{(paneBounds.left + paneBounds.right) / 2, (paneBounds.top + paneBounds.bottom) / 2};

  struct Road {
    const char* name;
    void (*take)(TKWindow* window, TKPoint row, TKPoint pane);
  };
  const Road roads[] = {
      {"the Use as Source button",
       [](TKWindow* w, TKPoint row, TKPoint) {
         TKInjectClick(w, row);
         TKRunPending();
         TKControl* button = GalleryButtonControl(GalleryPane(), kGalleryButtonSource);
         ASSERT_TRUE(TKIsControlEnabled(button));
         const TKRect b = TKGetControlBounds(button);
         TKInjectClick(w, TKPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
       }},
      {"a double click", [](TKWindow* w, TKPoint row, TKPoint) { TKInjectClick(w, row, 0, 2); }},
      {"a drag onto the image pane",
       [](TKWindow* w, TKPoint row, TKPoint pane) {
         TKInjectMouseDown(w, row);
         TKInjectMouseDrag(w, TKPoint{row.x + 10, row.y});
         TKInjectMouseDrag(w, pane);
         TKInjectMouseUp(w, pane);
       }},
  };
  for (const Road& road : roads) {
    SetSourceMedia(nullptr);
    road.take(window, ListPoint(0), paneMiddle);
    TKRunPending();
    EXPECT_EQ(SourcePath(), frames[0]) << road.name;
    ASSERT_NE(gSourceFrame, nullptr);
    EXPECT_EQ(gSourceFrame->width, kClipWidth) << road.name;
    EXPECT_EQ(gSourceFrame->height, kClipHeight) << road.name;
    EXPECT_EQ(ImagePaneGetClipRef(imagePane), SourceMedia()) << road.name << ": the transport steps the clip";
    EXPECT_TRUE(PLAlertScriptRecorded().empty()) << road.name;
  }
  // Option with the double click keeps the source and makes the reference.
  SetSourceMedia(nullptr);
  TKInjectClick(window, ListPoint(0), kTKModOption, 2);
  TKRunPending();
  EXPECT_EQ(SourcePath(), "");
  ASSERT_TRUE(QVMediaIsValidRef(ReferenceMedia()));
  EXPECT_EQ(std::string(ReferenceMedia()->path), frames[0]);
  // So does a double click of the middle button, where the window manager
  // keeps Alt-clicks for itself.
  SetReferenceMedia(nullptr);
  TKRunFor(1.0);
  TKInjectMiddleClick(window, ListPoint(0));
  TKInjectMiddleClick(window, ListPoint(0));
  TKRunPending();
  EXPECT_EQ(SourcePath(), "");
  ASSERT_TRUE(QVMediaIsValidRef(ReferenceMedia()));
  EXPECT_EQ(std::string(ReferenceMedia()->path), frames[0]);
}

// Two quick clicks on two rows of the gallery are two clicks, even when the
// window system counts the second as a double click: nothing becomes the
// source until one row is double-clicked.
TEST_F(MainWindowGalleryTest, QuickClicksOnTwoRowsAreNoDoubleClick) {
  const std::vector<std::string> frames = MakeClip();
  const std::string still = folder + "/still.dpx";
  ASSERT_TRUE(fs::copy_file(frames[0], still));
  ASSERT_TRUE(Drop(frames));
  ASSERT_TRUE(Drop({still}));
  ASSERT_EQ(TKListRowCount(list), 2);
  SetSourceMedia(nullptr);
  const double t = TKNow();
  for (int press = 0; press < 2; ++press) {
    TKEvent e;
    e.window = window;
    e.where = ListPoint(press);
    e.clickCount = press + 1;  // as a window system that counts any two quick presses
    e.kind = kTKEventMouseDown;
    TKInjectEvent(e, t + press * 0.35);
    e.kind = kTKEventMouseUp;
    TKInjectEvent(e, t + press * 0.35 + 0.05);
  }
  TKRunFor(1.0);
  EXPECT_EQ(SourcePath(), "") << "no row was double-clicked";
  TKInjectClick(window, ListPoint(1));
  TKInjectClick(window, ListPoint(1));
  TKRunPending();
  EXPECT_NE(SourcePath(), "") << "a double click on one row makes it the source";
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
}

TEST_F(MainWindowGalleryTest, AClipThatCannotBeOpenedAsTheSourceIsNamedWithTheReason) {
  const std::string still = folder + "/still.dpx";
  const std::vector<std::string> frames = MakeClip();
  ASSERT_TRUE(fs::copy_file(frames[0], still));
  ASSERT_TRUE(Drop({still}));
  ASSERT_NE(OnlyItem(), nullptr);
  fs::remove(still);
  GallerySelectItems(GalleryPane(), {OnlyItem()});
  GalleryButtonHandler(GalleryPane(), kGalleryButtonSource);
  EXPECT_EQ(SourcePath(), "");
  const auto alerts = PLAlertScriptRecorded();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].message.find("Cannot open \"" + still + "\" as the source: there is no such file."),
            std::string::npos)
      << alerts[0].message;
}

// File > Import Media, chosen from the menu bar's File menu as a person
// would: each kind opens its panel, and the chosen file becomes the source
// whose clip the transport steps and File > Export renders. An image is the
// one file even inside a numbered run; a sequence is the whole run around
// the chosen frame; a movie all its frames. A cancelled panel changes
// nothing; a file that cannot be read is named with the reason.
TEST_F(MainWindowGalleryTest, FileImportMediaMakesTheChosenFileTheSource) {
  const std::vector<std::string> frames = MakeClip();
  const std::string movie = folder + "/shot.mov";
  {
    const uint32_t w = 32, h = 18;
    QVMovieWriter* writer = nullptr;
    const QVMovieWriterSettings settings = MovieSettings(kQVCodecJPEG, w, h);
    ASSERT_EQ(QVMovieWriterOpen(movie.c_str(), &settings, &writer), QVMediaErr_NoErr);
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 0x80);
    for (int f = 0; f < 5; ++f)
      ASSERT_EQ(QVMovieWriterAddFrame(writer, pixels.data(), w * 4, kQVMovieWriterBGRA8), QVMediaErr_NoErr);
    ASSERT_EQ(QVMovieWriterFinish(writer), QVMediaErr_NoErr);
  }
  BuildMenuBar();
  EnableSessionMenus(true);
  gImageLoaded = false;
  HandleMenuEnableItems();
  TKMenu* file = TKGetMenu(kAppMenuFile);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(TKGetMenuItemText(file, 1), "Import Media");
  EXPECT_TRUE(TKIsMenuItemEnabled(file, 1)) << "importing needs no picture";
  TKMenu* imports = TKGetMenuItemSubmenu(file, 1);
  ASSERT_EQ(imports, TKGetMenu(kAppMenuImportMedia));

  struct Case {
    int32_t item;  // of the Import Media menu
    const char* title;
    std::string chosen;
    std::string source;  // the clip's path afterwards
    int64_t frameCount;
    uint32_t width;
  };
  const Case cases[] = {
      {1, "Import Image", frames[2], frames[2], 1, kClipWidth},
      {2, "Import Image Sequence", frames[2], frames[0], 6, kClipWidth},
      {3, "Import Movie", movie, movie, 5, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SetSourceMedia(nullptr);
    TKClearDialogScript();
    TKDialogAnswer answer;
    answer.path = c.chosen;
    TKQueueDialogAnswer(answer);
    TKEvent e;
    e.kind = kTKEventCommand;
    e.command = TKGetMenuItemCommand(imports, c.item);
    EXPECT_EQ(HandleApplicationEvents(e), kQVErrNotHandled);
    TKRunPending();
    const std::vector<TKDialogRequest> asked = TKScriptedDialogRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].panel.title, c.title);
    EXPECT_EQ(SourcePath(), c.source);
    int64_t count = 0;
    ASSERT_EQ(QVMediaGetFrameCount(SourceMedia(), &count), QVMediaErr_NoErr);
    EXPECT_EQ(count, c.frameCount);
    ASSERT_NE(gSourceFrame, nullptr);
    EXPECT_EQ(gSourceFrame->width, c.width);
    EXPECT_EQ(ImagePaneGetClipRef(gCurrentImagePane), SourceMedia()) << "the transport steps the clip";
    EXPECT_TRUE(PLAlertScriptRecorded().empty());
  }

  // Cancelled: the source stays.
  TKClearDialogScript();
  TKDialogAnswer cancel;
  cancel.status = kQVErrCancelled;
  TKQueueDialogAnswer(cancel);
  EXPECT_EQ(ImportMediaCommand(kAppCmdImportImage), kQVErrCancelled);
  EXPECT_EQ(SourcePath(), movie);
  EXPECT_TRUE(PLAlertScriptRecorded().empty());

  // A file that is no picture: named, with the reason, and the source stays.
  const std::string bad = folder + "/notes.mov";
  std::ofstream(bad) << "not a movie";
  TKDialogAnswer answer;
  answer.path = bad;
  TKQueueDialogAnswer(answer);
  EXPECT_NE(ImportMediaCommand(kAppCmdImportMovie), kQVNoErr);
  EXPECT_EQ(SourcePath(), movie);
  const auto alerts = PLAlertScriptRecorded();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.rfind("Cannot open \"" + bad + "\" as the source: ", 0), 0u) << alerts[0].message;
}

}  // namespace
