// The gallery pane on a headless window: rows for the tree, buttons that
// follow the selection, deleting with its question, new folders, drags,
// dropped files, and the list's layout kept in the preferences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/library/gallery_pane.h"
#include "app/library/gallery_presets.h"
#include "platform/alert_script.h"
#include "platform/fourcc.h"
#include "platform/prefs_store.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_internal.h"
#include "settings/preset_file.h"
#include "tests/scratch_folder.h"

namespace {

class GalleryPaneTest : public testing::Test {
 protected:
  void SetUp() override {
    root = MakeScratchFolder("pane");
    for (const char* sub : {"prefs", "system", "user", "files"}) std::filesystem::create_directories(root + "/" + sub);
    setenv("VELMORA_PREFERENCES", (root + "/prefs").c_str(), 1);
    setenv("VELMORA_SYSTEM_SUPPORT", (root + "/system").c_str(), 1);
    setenv("VELMORA_USER_SUPPORT", (root + "/user").c_str(), 1);
    PLPrefsDiscard(kPFDomain);
    PFLoadDefaultPreferences(&gPrefsSettings);
    GalleryResetModel();
    TKUseFakeClock(true);
    ASSERT_EQ(TKInitToolkit(kTKBackendHeadless), kQVNoErr);
    PLAlertScriptBegin();
    window = TKCreateWindow(kTKWindowPlain, TKMakeRect(50, 50, 800, 500), "Gallery");
    TKShowWindow(window);
    MakePane();
  }
  void TearDown() override {
    ForgetGalleryPane();
    GalleryResetModel();
    PLAlertScriptEnd();
    TKShutdownToolkit();
    TKUseFakeClock(false);
    PLPrefsDiscard(kPFDomain);
    for (const char* v : {"VELMORA_PREFERENCES", "VELMORA_SYSTEM_SUPPORT", "VELMORA_USER_SUPPORT"}) unsetenv(v);
  }
  void MakePane() {
    // The pane fills a 780 x 400 area of the window, and list is its list control, which every
    // row, cell and column check below reads.
    ASSERT_EQ(CreateGalleryControl(window, TKMakeRect(0, 0, 780, 400), nullptr, 7, &pane), kQVNoErr);
    list = GalleryListControl(pane);
  }
  // File writes a one-byte file under files/ and returns its ref; it uses EXPECT because gtest's
  // ASSERT cannot be used in a function that returns a value.
  QVFileRef File(const std::string& name) {
    std::string path = root + "/files/" + name;
    std::ofstream(path) << "x";
    QVFileRef ref{};
    EXPECT_EQ(PLFileRefFromPath(path.c_str(), &ref), kQVNoErr);
    return ref;
  }
  // Each shown row becomes its column-0 cell with one '-' per depth level, so a file inside an
  // open top-level folder reads as "-a.png".
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int32_t r = 0; r < TKListRowCount(list); ++r)
      out.push_back(std::string(size_t(TKListRowDepth(list, r)), '-') + TKListGetCell(list, r, 0));
    return out;
  }
  // The point is 60 pixels into the list and 5 pixels into the row below the header, so row 2 is
  // at top + header height + 2 row heights + 5.
  TKPoint RowPoint(int32_t row) {
    TKRect b = TKGetControlBounds(list);
    return TKPoint{b.left + 60, b.top + kTKListHeaderHeight + row * kTKListRowHeight + 5};
  }
  bool Enabled(GalleryButton b) { return TKIsControlEnabled(GalleryButtonControl(pane, b)); }

  std::string root;
  TKWindow* window = nullptr;
  TKControl* pane = nullptr;
  TKControl* list = nullptr;
};

TEST_F(GalleryPaneTest, RowsFollowTheTreeAndButtonsFollowTheSelection) {
  // Parent 0 puts the folder at the top level, and its ID 11 is what the "first" file names as its
  // parent.
  GalleryItem* shots = AddGalleryFolderItem(pane, "Shots", kGalleryBlankComment, 100, 11, 0);
  ASSERT_NE(shots, nullptr);
  QVFileRef a = File("a.png"), b = File("b.tif");
  AddGalleryFileItem(pane, &a, "first", 11);
  AddGalleryFileItem(pane, &b, "second", 0);
  // A parent ID that matches no folder makes the add fail with nullptr instead of falling back to
  // the top level.
  EXPECT_EQ(AddGalleryFolderItem(pane, "Lost", "", 0, 12, 999), nullptr);  // no such parent
  // Shots is still closed, so its child a.png has no row yet.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Shots", "b.tif"}));
  // With nothing selected, only the buttons that need no selection are enabled.
  EXPECT_FALSE(Enabled(kGalleryButtonApply));
  EXPECT_FALSE(Enabled(kGalleryButtonDelete));
  EXPECT_TRUE(Enabled(kGalleryButtonNewFolder));
  EXPECT_TRUE(Enabled(kGalleryButtonSavePreset));
  ASSERT_TRUE(TKListOpenContainer(list, shots->refNum));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Shots", "-a.png", "b.tif"}));
  EXPECT_TRUE(shots->open);
  // After Shots is opened, row 2 is b.tif. TKRunPending delivers the queued click so the
  // selection, and the buttons that follow it, update.
  TKInjectClick(window, RowPoint(2));
  TKRunPending();
  EXPECT_TRUE(Enabled(kGalleryButtonApply));
  EXPECT_TRUE(Enabled(kGalleryButtonDelete));
  // Column 4 holds the file's full path, and column 2 holds the comment given when the file was
  // added.
  EXPECT_EQ(TKListGetCell(list, 2, 4), std::string(root + "/files/b.tif"));
  EXPECT_EQ(TKListGetCell(list, 2, 2), "second");
  EXPECT_EQ(TKListGetCell(list, 0, 4), "");  // folders have no path

  // The system presets cannot be deleted.
  std::string system = root + "/system/Quorvane/Velmora Presets";
  // The system presets folder is made under the system support root, so the rebuild adds the
  // system presets item to the gallery.
  std::filesystem::create_directories(system);
  RebuildPresetGalleryFolders();
  GalleryItem* sys = FindGalleryItemByName(Gallery().root, kGallerySystemPresetsName);
  GallerySelectItems(pane, {sys});
  UpdateGalleryButtons(pane);
  EXPECT_TRUE(Enabled(kGalleryButtonApply));
  EXPECT_FALSE(Enabled(kGalleryButtonDelete));
  // The delete handler is called directly, bypassing the disabled button, and it still leaves the
  // system folder in place.
  GalleryButtonHandler(pane, kGalleryButtonDelete);
  EXPECT_NE(FindGalleryItemByName(Gallery().root, kGallerySystemPresetsName), nullptr);
  // Drawing the pane with one item selected fills in its thumbnail.
  TKImage* image = TKImageCreate(800, 500);
  TKContext* ctx = TKBeginDrawing(image);
  // The item is reached through its row's ID in the byRef map, which must resolve to the same item
  // as shots.
  GallerySelectItems(pane, {Gallery().byRef[TKListRowID(list, TKListFindRow(list, shots->refNum))]});
  DrawGalleryPane(pane, ctx);
  TKEndDrawing(ctx);
  TKImageDispose(image);
}

TEST_F(GalleryPaneTest, DeletingAFolderAsksFirstAndUserPresetsLeaveTheDisk) {
  std::string user = root + "/user/Quorvane/Velmora Presets";
  std::filesystem::create_directories(user);
  VL_SettingsStruct s;
  std::memset(&s, 0, sizeof s);
  VL_SetDefaultControlValues(&s, kVLMaskAll);
  QVFileRef userRef;
  ASSERT_EQ(PLFileRefFromPath(user.c_str(), &userRef), kQVNoErr);
  // The preset is written to disk first, so the rebuild below lists it as "Mine" in the user
  // presets folder.
  ASSERT_EQ(CCSaveSettingsToRefAndString(&userRef, "Mine.vlpreset", &s), kQVNoErr);
  RebuildPresetGalleryFolders();
  GalleryItem* folder = AddGalleryFolderItem(pane, "Full", "", 0, 21, 0);
  QVFileRef a = File("a.png");
  AddGalleryFileItem(pane, &a, "", 21);

  // Cancel, the default, keeps the folder; Delete takes it with its contents.
  GallerySelectItems(pane, {folder});
  // The default answer is Cancel, as the recorded alert shows below, so this delete keeps folder
  // 21. kPLAnswerOther is the Delete answer.
  PLAlertScriptAnswer(kPLAnswerDefault);
  GalleryButtonHandler(pane, kGalleryButtonDelete);
  EXPECT_NE(FindGalleryItemByID(Gallery().root, 21), nullptr);
  PLAlertScriptAnswer(kPLAnswerOther);
  GalleryButtonHandler(pane, kGalleryButtonDelete);
  EXPECT_EQ(FindGalleryItemByID(Gallery().root, 21), nullptr);
  // Deleting a folder removes its file items only from the gallery; the files they point to stay
  // on disk.
  EXPECT_TRUE(std::filesystem::exists(a.path));  // a gallery file stays on disk
  // One discard alert is recorded for each of the two delete attempts on the folder.
  ASSERT_EQ(PLAlertScriptRecorded().size(), 2u);
  EXPECT_EQ(PLAlertScriptRecorded()[0].kind, kPLAlertDiscard);
  EXPECT_EQ(PLAlertScriptRecorded()[0].defaultButton, "Cancel");

  // A user preset goes from the disk too; the user folder itself only from the gallery.
  GalleryItem* userFolder = FindGalleryItemByName(Gallery().root, kGalleryUserPresetsName);
  // The user folder is opened so that its preset has a row to select.
  ASSERT_TRUE(TKListOpenContainer(list, userFolder->refNum));
  GallerySelectItems(pane, {FindGalleryItemByName(Gallery().root, "Mine")});
  UpdateGalleryButtons(pane);
  EXPECT_TRUE(Enabled(kGalleryButtonDelete));
  GalleryButtonHandler(pane, kGalleryButtonDelete);
  EXPECT_FALSE(std::filesystem::exists(user + "/Mine.vlpreset"));
  // A fresh preset is saved and the folders rebuilt, so the next check can show that deleting the
  // user folder leaves its files on disk.
  ASSERT_EQ(CCSaveSettingsToRefAndString(&userRef, "Again.vlpreset", &s), kQVNoErr);
  RebuildPresetGalleryFolders();
  GallerySelectItems(pane, {FindGalleryItemByName(Gallery().root, kGalleryUserPresetsName)});
  PLAlertScriptAnswer(kPLAnswerOther);
  GalleryButtonHandler(pane, kGalleryButtonDelete);
  EXPECT_EQ(FindGalleryItemByName(Gallery().root, kGalleryUserPresetsName), nullptr);
  EXPECT_TRUE(std::filesystem::exists(user + "/Again.vlpreset"));
  RebuildPresetGalleryFolders();
  // Because the file is still on disk, a rebuild brings the preset back into the gallery.
  EXPECT_NE(FindGalleryItemByName(Gallery().root, "Again"), nullptr);
}

TEST_F(GalleryPaneTest, NewFoldersAreNamedInTheListAndDragsAndDroppedFilesMoveItems) {
  GalleryButtonHandler(pane, kGalleryButtonNewFolder);
  // A new folder goes to the head of the tree, and its row is put straight into name editing.
  ASSERT_EQ(TKListEditingRow(list), TKListFindRow(list, Gallery().root->refNum));
  EXPECT_NE(Gallery().root->id, 0u);
  EXPECT_TRUE(GalleryEditingText());
  // The backspaces clear the proposed name, so the typed text alone becomes the name; Return then
  // ends the editing.
  for (int i = 0; i < 10; ++i) TKInjectKey(kTKKeyBackspace);
  TKInjectText("Dailies");
  TKInjectKey(kTKKeyReturn);
  TKRunPending();
  EXPECT_FALSE(GalleryEditingText());
  GalleryItem* dailies = Gallery().root;
  EXPECT_STREQ(dailies->name, "Dailies");
  EXPECT_STREQ(dailies->kind, "Folder");

  QVFileRef a = File("a.png");
  AddGalleryFileItem(pane, &a, kGalleryBlankComment, 0);
  GalleryReloadList(pane);
  // The reload lists a.png before Dailies because each new item goes to the head of its list.
  ASSERT_EQ(Rows(), (std::vector<std::string>{"a.png", "Dailies"}));
  // Drag the file onto the folder.
  TKInjectMouseDown(window, RowPoint(0));
  // A small move after the press turns it into a drag. The drag then ends over row 1, which is
  // Dailies, so the file moves into that folder.
  TKInjectMouseDrag(window, TKPoint{RowPoint(0).x, RowPoint(0).y + 6});
  TKInjectMouseDrag(window, RowPoint(1));
  TKInjectMouseUp(window, RowPoint(1));
  TKRunPending();
  // Dailies stays at the head of the top level once a.png has left it.
  EXPECT_EQ(Gallery().root, dailies);
  ASSERT_NE(dailies->firstChild, nullptr);
  EXPECT_EQ(GalleryShownName(dailies->firstChild), "a.png");
  // Files dropped from outside onto the folder join it; unknown kinds do
  // not, and are named in the alert after the drop.
  File("b.jpg");
  File("c.exr");
  TKRect b = TKGetControlBounds(list);
  // Row 0 is now Dailies, because a.png moved inside it, so both files are dropped onto the
  // folder.
  EXPECT_TRUE(TKDropFiles(window, TKPoint{b.left + 60, b.top + kTKListHeaderHeight + 5},
                          {root + "/files/b.jpg", root + "/files/c.exr"}));
  int children = 0;
  for (GalleryItem* i = dailies->firstChild; i; i = i->next) ++children;
  // Only a.png and b.jpg are counted; c.exr is refused because of its kind.
  EXPECT_EQ(children, 2);
  const auto alerts = PLAlertScriptRecorded();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].message.find("\"" + root + "/files/c.exr\": the gallery takes no \".exr\" files"),
            std::string::npos)
      << alerts[0].message;
}

// The person's own column layout: the Type column widened by its header's
// edge and the Path column dragged first by its header are what the
// preferences keep.
TEST_F(GalleryPaneTest, ColumnsResizedAndMovedByHandAreKeptInThePreferences) {
  const TKRect b = TKGetControlBounds(list);
  // y is the middle of the header, so the presses hit header cells and not rows.
  const int32_t y = b.top + kTKListHeaderHeight / 2;
  const int32_t typeWidth = TKListGetColumnWidth(list, 1);
  const int32_t typeEdge = TKListColumnLeft(list, 1) + typeWidth;
  TKInjectMouseDown(window, TKPoint{typeEdge, y});
  TKInjectMouseDrag(window, TKPoint{typeEdge + 20, y});
  // The release is 40 pixels past the edge, while the last drag was only 20, so the saved width
  // shows that the release position decides the width.
  TKInjectMouseUp(window, TKPoint{typeEdge + 40, y});
  TKRunPending();
  const int32_t pathLeft = TKListColumnLeft(list, 4);
  ASSERT_LT(pathLeft + 20, b.right) << "the Path header is in sight";
  TKInjectMouseDown(window, TKPoint{pathLeft + 20, y});
  // Dragging the Path header left, past the list's left edge, moves that column to position 0.
  TKInjectMouseDrag(window, TKPoint{pathLeft - 100, y});
  TKInjectMouseUp(window, TKPoint{b.left + 5, y});
  TKRunPending();
  SaveGalleryColumnPrefs(pane, &gPrefsSettings);
  EXPECT_EQ(gPrefsSettings.galleryColWidth[1], typeWidth + 40);
  EXPECT_EQ(gPrefsSettings.galleryColPosition[4], 0);
  // Path taking position 0 pushes Name from 0 to 1.
  EXPECT_EQ(gPrefsSettings.galleryColPosition[0], 1);
  EXPECT_EQ(TKListSortColumn(list), -1) << "neither drag sorted";
}

TEST_F(GalleryPaneTest, ColumnLayoutAndSortAreKeptInThePreferences) {
  QVFileRef a = File("shot 10.png"), b = File("Shot 9.png");
  AddGalleryFileItem(pane, &a, "z", 0);
  AddGalleryFileItem(pane, &b, "y", 0);
  // Sorting by Name puts "Shot 9.png" ahead of "shot 10.png": 9 is less than 10 as a number, and
  // case is ignored.
  TKListSort(list, 0, true);
  EXPECT_EQ(TKListGetCell(list, 0, 0), "Shot 9.png");  // numbers in names by value, case ignored
  TKListSetColumnWidth(list, 2, 222);
  TKListSetColumnPosition(list, 4, 1);
  TKListSort(list, 2, false);
  SaveGalleryColumnPrefs(pane, &gPrefsSettings);
  // The sort column is stored as a four-character code rather than a column index, and a
  // descending sort is stored as order 2.
  EXPECT_EQ(gPrefsSettings.gallerySortCol, int32_t(QVFourCC("cmnt")));
  EXPECT_EQ(gPrefsSettings.gallerySortOrder, 2);
  ASSERT_EQ(PFSavePreferences(&gPrefsSettings), kQVNoErr);
  PFSaveGallery(pane);

  // A new run: defaults, then the stored values.
  ForgetGalleryPane();
  GalleryResetModel();
  PLPrefsDiscard(kPFDomain);
  PFLoadDefaultPreferences(&gPrefsSettings);
  PFLoadPreferences(&gPrefsSettings);
  MakePane();
  // Loading the gallery restores the two file items, and the restored pane keeps the saved
  // descending sort by comment.
  PFLoadGallery(pane);
  EXPECT_EQ(TKListGetColumnWidth(list, 2), 222);
  EXPECT_EQ(TKListGetColumnPosition(list, 4), 1);
  EXPECT_EQ(TKListSortColumn(list), 2);
  EXPECT_FALSE(TKListSortAscending(list));
  std::vector<std::string> names;
  for (int32_t r = 0; r < TKListRowCount(list); ++r)
    if (TKListGetCell(list, r, 1) == "PNG") names.push_back(TKListGetCell(list, r, 0));
  // The comments "z" and "y" in descending order put "shot 10.png" first.
  EXPECT_EQ(names, (std::vector<std::string>{"shot 10.png", "Shot 9.png"}));
}

// Saving the gallery into a preferences folder that cannot be made (a file
// has its name) tells the user, naming the preferences file.
TEST_F(GalleryPaneTest, AGalleryThatCannotBeSavedIsReported) {
  QVFileRef a = File("shot.png");
  AddGalleryFileItem(pane, &a, "kept", 0);
  PFSaveGallery(pane);
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
  // A plain file named "blocked" makes the folder blocked/prefs impossible to create.
  std::ofstream(root + "/blocked") << "x";
  setenv("VELMORA_PREFERENCES", (root + "/blocked/prefs").c_str(), 1);
  // The domain is discarded after the variable changes, so the next save is aimed under
  // blocked/prefs and fails.
  PLPrefsDiscard(kPFDomain);
  PFSaveGallery(pane);
  const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE((alerts[0].message + alerts[0].detail).find("Cannot save \"" + PLPrefsDomainPath(kPFDomain) + "\""),
            std::string::npos);
}

// Applying a file item whose file cannot be opened as the reference image
// names the file in an alert.
TEST_F(GalleryPaneTest, AReferenceThatCannotBeOpenedIsReported) {
  QVFileRef a = File("gone.png");
  AddGalleryFileItem(pane, &a, "", 0);
  // A new item goes to the head of its list; file items go by their path.
  GalleryItem* item = Gallery().root;
  ASSERT_NE(item, nullptr);
  ASSERT_STREQ(item->file.path, a.path);
  // The file is removed only after it has been added, so the item still points at its path.
  std::filesystem::remove(a.path);
  const GalleryMediaHooks kept = GalleryMedia();
  struct Case {
    QVStatus status;
    size_t alerts;
  } cases[] = {{kQVNoErr, 0}, {kQVErrFileNotFound, 1}};
  for (const Case& c : cases) {
    // The hook must be a plain function pointer, so the lambda cannot capture c; it reads the
    // status from this static instead.
    static QVStatus answer;
    answer = c.status;
    GalleryMedia().applyReference = [](const QVFileRef*, int32_t, int32_t, bool) -> QVStatus { return answer; };
    PLAlertScriptEnd();
    // Restarting the alert script for each case makes the recorded count belong to that case
    // alone.
    PLAlertScriptBegin();
    // Even though the file is gone, the hook's status alone decides the outcome: kQVNoErr gives no
    // alert, and kQVErrFileNotFound gives one naming the file.
    ApplyGalleryItem(item, false);
    const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
    ASSERT_EQ(alerts.size(), c.alerts) << c.status;
    if (c.alerts) {
      EXPECT_NE((alerts[0].message + alerts[0].detail).find(a.path), std::string::npos);
    }
  }
  // The saved media hooks are put back so later tests see the usual applyReference.
  GalleryMedia() = kept;
}

}  // namespace
