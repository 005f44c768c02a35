// The panel family: remembered folders and hide-extension state per dialog
// id, type lists, outputs on confirm and cancel. Panels answer from the
// toolkit's script.
#include "settings/file_panels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fourcc.h"
#include "platform/prefs_store.h"
#include "platform/ui/ui_dialogs.h"
#include "tests/scratch_folder.h"

namespace {

// Two dialog ids built from four-character codes; panel memory is keyed by id, so passing one or
// the other shows whether a remembered folder or checkbox belongs to that id alone.
constexpr int32_t kSaveCurve = int32_t(QVFourCC("SvCv"));
constexpr int32_t kLoadCurve = int32_t(QVFourCC("LdCv"));

// Five entries then a terminator; the fourth, with extension "-", is a separator that the type
// popup keeps as an item and the plain panels drop, so the popup offers five types and the plain
// panels four.
const QVFileTypeListEntry kCurveTypes[] = {
    {QVFourCC("8BSC"), ".acv", "Curve Files", nullptr},
    {QVFourCC("8BLT"), ".amp", "Arbitrary Map Files", nullptr},
    {QVFourCC("TEXT"), ".lut", "Autodesk 1D LUT Files", nullptr},
    {QVFourCC("????"), "-", "-", nullptr},
    {QVFourCC("????"), ".*", "All Documents", nullptr},
    {0, nullptr, nullptr, nullptr},
};

// Each test gets a scratch root with a fake home holding grades/look.acv and grades/other.acv, a
// preferences folder of its own, an empty panels domain and an empty dialog script.
class FilePanels : public testing::Test {
 protected:
  // HOME is saved before it is pointed at the scratch home so TearDown can put it back; the domain
  // and script are cleared last so no remembered folder or queued answer from an earlier test
  // carries over.
  void SetUp() override {
    root_ = MakeScratchFolder("panels");
    home_ = root_ + "/home";
    std::filesystem::create_directories(home_ + "/grades");
    std::ofstream(home_ + "/grades/look.acv") << "x";
    std::ofstream(home_ + "/grades/other.acv") << "x";
    const char* home = std::getenv("HOME");
    savedHome_ = home ? home : "";
    setenv("HOME", home_.c_str(), 1);
    setenv("VELMORA_PREFERENCES", (root_ + "/prefs").c_str(), 1);
    PLPrefsDiscard(kQVPanelsDomain);
    TKClearDialogScript();
  }
  // Clears the script and domain before the environment is restored, leaving the next test the
  // same empty start SetUp gives.
  void TearDown() override {
    TKClearDialogScript();
    PLPrefsDiscard(kQVPanelsDomain);
    unsetenv("VELMORA_PREFERENCES");
    setenv("HOME", savedHome_.c_str(), 1);
  }
  // Queues one scripted confirm that the next panel call consumes as the user's choice; typeIndex
  // defaults to the first type and hide to unchecked.
  static void Answer(const std::string& path, int32_t typeIndex = 0, bool hide = false) {
    TKDialogAnswer a;
    a.path = path;
    a.typeIndex = typeIndex;
    a.hideExtension = hide;
    TKQueueDialogAnswer(a);
  }
  // Only the status is set, so the next panel call reports a cancel with no path in the answer.
  static void Cancel() {
    TKDialogAnswer a;
    a.status = kQVErrCancelled;
    TKQueueDialogAnswer(a);
  }
  // The request the most recent panel opened with (folder, title, prompt, file name, types,
  // checkbox, multiple), taken from the back of the script's log, so it must follow at least one
  // panel call.
  static TKPanelRequest LastPanel() { return TKScriptedDialogRequests().back().panel; }
  std::string root_, home_, savedHome_;
};

// Follows one load id through first use and reuse, then shows that another id, and the put kind of
// the same id, keep separate memory.
TEST_F(FilePanels, FolderIsRememberedPerDialogIdAndKind) {
  QVFileRef file;
  Answer(home_ + "/grades/look.acv", 2);
  int32_t typeIndex = -1;
  ASSERT_EQ(kQVNoErr, QVGetFileSelectionSingleWithTypeList(&file, &typeIndex, "Load Curve", "Load", nullptr,
                                                           kLoadCurve, kCurveTypes));
  // Nothing is stored yet for this id, so the panel opens at home_.
  EXPECT_EQ(home_, LastPanel().folder) << "first use opens in the home folder";
  EXPECT_EQ("Load Curve", LastPanel().title);
  EXPECT_EQ("Load", LastPanel().prompt);
  EXPECT_EQ(home_ + "/grades/look.acv", std::string(file.path));
  EXPECT_EQ(2, typeIndex);
  std::string stored;
  // The chosen file's folder is stored with the home prefix written as a tilde, so home_/grades
  // becomes "~/grades".
  ASSERT_TRUE(GetOpenPanelPathPref(kQVPanelKindGet, kLoadCurve, &stored));
  EXPECT_EQ("~/grades", stored);

  // The same id opens there again, also from a fresh read of the domain.
  PLPrefsDiscard(kQVPanelsDomain);
  // After the discard the stored "~/grades" is read back from the domain and the tilde expanded to
  // home_ again.
  Answer(home_ + "/grades/other.acv");
  ASSERT_EQ(kQVNoErr, QVGetFileSelectionSingle(&file, nullptr, nullptr, nullptr, kLoadCurve, kCurveTypes));
  EXPECT_EQ(home_ + "/grades", LastPanel().folder);
  // Another id, and the save kind of the same id, start at home.
  Answer(home_ + "/grades/other.acv");
  // kSaveCurve has never been used with a get panel, so it opens at home like any new id.
  ASSERT_EQ(kQVNoErr, QVGetFileSelectionSingle(&file, nullptr, nullptr, nullptr, kSaveCurve, kCurveTypes));
  EXPECT_EQ(home_, LastPanel().folder);
  QVPutFileReply reply;
  std::string name;
  Answer(home_ + "/new.acv");
  // A put panel under the load id still opens at home, since get and put memory are kept apart;
  // the file ref receives only the folder and name receives the file name.
  ASSERT_EQ(kQVNoErr, QVPutFileSelection(&file, &name, &reply, nullptr, nullptr, nullptr, kLoadCurve, "acv",
                                         "Untitled Curve"));
  EXPECT_EQ(home_, LastPanel().folder);
  EXPECT_EQ(home_, std::string(file.path));
  EXPECT_EQ("new.acv", name);
  EXPECT_TRUE(reply.hasSelection);
  EXPECT_EQ("new.acv", reply.selection);
  // Completing the reply clears its selection.
  QVPutFileComplete(&reply);
  EXPECT_FALSE(reply.hasSelection);
}

// Save panels of every id keep to the folder the user last saved into: one
// never used opens there, one used before opens where it saved itself.
TEST_F(FilePanels, ASavePanelNeverUsedOpensWhereTheLastSavePanelSaved) {
  // Two more save ids never used before this test, so their first panels show where an unused save
  // id opens.
  constexpr int32_t kSaveLUT = int32_t(QVFourCC("SVcl")), kSaveCDL = int32_t(QVFourCC("Excd"));
  std::filesystem::create_directories(home_ + "/luts");
  QVFileRef folder;
  std::string name;
  QVPutFileReply reply;
  struct Step {
    int32_t id;
    std::string opens, saves;
  } steps[] = {
      {kSaveCurve, home_, home_ + "/grades/a.acv"},         // nothing saved yet: home
      {kSaveLUT, home_ + "/grades", home_ + "/luts/a.lut"},  // never used: the curve's folder
      {kSaveCDL, home_ + "/luts", home_ + "/luts/a.cdl"},    // never used: the last save's folder
      {kSaveCurve, home_ + "/grades", home_ + "/b.acv"},     // used before: its own folder
  };
  // Order matters: each save moves the shared last-save folder, so every step's expected folder
  // depends on the step before it.
  for (const Step& s : steps) {
    Answer(s.saves);
    ASSERT_EQ(kQVNoErr, QVPutFileSelection(&folder, &name, &reply, nullptr, nullptr, nullptr, s.id, nullptr, "x"));
    EXPECT_EQ(s.opens, LastPanel().folder) << s.saves;
  }
  // Open panels keep to their own folders.
  QVFileRef file;
  // After all those saves the load id still opens at home: save folders do not carry over to open
  // panels.
  Answer(home_ + "/grades/look.acv");
  ASSERT_EQ(kQVNoErr, QVGetFileSelectionSingle(&file, nullptr, nullptr, nullptr, kLoadCurve, kCurveTypes));
  EXPECT_EQ(home_, LastPanel().folder);
}

// The checkbox state is stored per id for the put kind and restored as the next panel's initial
// state.
TEST_F(FilePanels, HideExtensionIsRememberedForSavePanels) {
  QVPutFileReply reply;
  char path[kQVMaxPath];
  Answer(home_ + "/grades/a.acv", 0, true);
  ASSERT_EQ(kQVNoErr, QVPutFileSelectionAsPath(path, sizeof path, &reply, "Save Curve", "Save", nullptr, kSaveCurve,
                                               "acv", "Untitled Curve"));
  // The answer checks the box, but the panel itself opened unchecked because nothing was stored
  // for this id.
  EXPECT_FALSE(LastPanel().hideExtension) << "unchecked when nothing is stored";
  EXPECT_EQ("Untitled Curve", LastPanel().fileName);
  // A put panel offers just the one extension it was given, and without a leading dot.
  ASSERT_EQ(1u, LastPanel().types.size());
  EXPECT_EQ("acv", LastPanel().types[0].extension);
  EXPECT_EQ(home_ + "/grades/a.acv", std::string(path));
  // The path form writes straight into the buffer and leaves the reply without a selection.
  EXPECT_FALSE(reply.hasSelection);
  bool stored = false;
  // The state lands in the panels domain under a key naming the put kind and the id, next to the
  // folder key read below.
  ASSERT_TRUE(PLPrefsGetBool(kQVPanelsDomain, "NSNavLastUserSetHideExtensionButtonState:PutFile:1400259446", &stored));
  EXPECT_TRUE(stored);
  EXPECT_TRUE(GetOpenPanelHideExtensionPref(kQVPanelKindPut, kSaveCurve));
  EXPECT_FALSE(GetOpenPanelHideExtensionPref(kQVPanelKindGet, kSaveCurve));
  // A null kind answers like the put kind here: true, where the get kind answers false.
  EXPECT_TRUE(GetOpenPanelHideExtensionPref(nullptr, kSaveCurve));
  std::string folder;
  ASSERT_TRUE(PLPrefsGetString(kQVPanelsDomain, "NSNavLastCurrentDirectory:PutFile:1400259446", &folder));
  EXPECT_EQ("~/grades", folder);

  // Second use: the panel opens checked and in ~/grades from what the first save stored, and
  // answering unchecked overwrites the stored state.
  Answer(home_ + "/grades/b.acv", 0, false);
  ASSERT_EQ(kQVNoErr, QVPutFileSelectionAsPath(path, sizeof path, &reply, nullptr, nullptr, nullptr, kSaveCurve,
                                               "acv", nullptr));
  EXPECT_TRUE(LastPanel().hideExtension);
  EXPECT_EQ(home_ + "/grades", LastPanel().folder);
  EXPECT_FALSE(GetOpenPanelHideExtensionPref(kQVPanelKindPut, kSaveCurve));
}

// Each panel form is cancelled in turn; outputs are reset or left as shown and nothing is written.
TEST_F(FilePanels, CancelChangesNothing) {
  QVFileRef file;
  std::strcpy(file.path, "/before");
  Cancel();
  EXPECT_EQ(kQVErrCancelled, QVGetFileSelectionSingle(&file, nullptr, nullptr, nullptr, kLoadCurve, kCurveTypes));
  EXPECT_STREQ("/before", file.path);
  // files starts pointing at a real ref and count at 5, so the cancel is seen to set them to null
  // and 0.
  QVFileRef* files = reinterpret_cast<QVFileRef*>(&file);
  int32_t count = 5;
  Cancel();
  EXPECT_EQ(kQVErrCancelled, QVGetFileSelectionMultiple(&files, &count, nullptr, nullptr, nullptr, kLoadCurve, kCurveTypes));
  EXPECT_EQ(nullptr, files);
  EXPECT_EQ(0, count);
  QVPutFileReply reply;
  // The reply starts with a stale selection so the cancel is seen to clear it, while name is left
  // untouched.
  reply.hasSelection = true;
  reply.selection = "old";
  std::string name = "kept";
  Cancel();
  EXPECT_EQ(kQVErrCancelled, QVPutFileSelection(&file, &name, &reply, nullptr, nullptr, nullptr, kSaveCurve, "acv", nullptr));
  EXPECT_FALSE(reply.hasSelection);
  EXPECT_EQ("kept", name);
  Cancel();
  EXPECT_EQ(kQVErrCancelled, QVGetFolderSelection(&file, nullptr, nullptr, nullptr, kLoadCurve));
  // No folder was stored for either kind and the domain file was never created, so a cancel writes
  // nothing at all.
  EXPECT_FALSE(GetOpenPanelPathPref(kQVPanelKindGet, kLoadCurve, nullptr));
  EXPECT_FALSE(GetOpenPanelPathPref(kQVPanelKindPut, kSaveCurve, nullptr));
  EXPECT_FALSE(std::filesystem::exists(PLPrefsDomainPath(kQVPanelsDomain)));
}

TEST_F(FilePanels, TypeListsMultipleChoicesAndShortBuffers) {
  // A list holding only the terminator gives a panel with no type filter.
  const QVFileTypeListEntry none[] = {{0, nullptr, nullptr, nullptr}};
  QVFileRef file;
  Answer(home_ + "/grades/look.acv");
  ASSERT_EQ(kQVNoErr, QVGetFileSelectionSingle(&file, nullptr, nullptr, nullptr, kLoadCurve, none));
  EXPECT_TRUE(LastPanel().types.empty());
  // With the type popup every entry is offered in order, separators included,
  // so the chosen index is the list's; without it separators are left out.
  int32_t index = 0;
  Answer(home_ + "/grades/look.acv", 4);
  ASSERT_EQ(kQVNoErr, QVGetFileSelectionSingleWithTypeList(&file, &index, nullptr, nullptr, nullptr, kLoadCurve,
                                                           kCurveTypes));
  // Five entries, separator included; index 4 is All Documents, and each extension is given
  // without its dot.
  ASSERT_EQ(5u, LastPanel().types.size());
  EXPECT_EQ("amp", LastPanel().types[1].extension);
  EXPECT_EQ("*", LastPanel().types[4].extension);
  EXPECT_EQ(4, index);
  Answer(home_ + "/grades/look.acv");
  ASSERT_EQ(kQVNoErr, QVGetFileSelectionSingle(&file, nullptr, nullptr, nullptr, kLoadCurve, kCurveTypes));
  // The same list without the popup drops the separator, leaving four.
  EXPECT_EQ(4u, LastPanel().types.size());

  TKDialogAnswer several;
  // One answer carries several paths for the multiple-selection panel.
  several.paths = {home_ + "/grades/look.acv", home_ + "/grades/other.acv"};
  TKQueueDialogAnswer(several);
  QVFileRef* files = nullptr;
  int32_t count = 0;
  ASSERT_EQ(kQVNoErr, QVGetFileSelectionMultiple(&files, &count, nullptr, nullptr, nullptr, kLoadCurve, kCurveTypes));
  EXPECT_TRUE(LastPanel().multiple);
  EXPECT_EQ(4u, LastPanel().types.size()) << "the separator allows no type";
  ASSERT_EQ(2, count);
  ASSERT_NE(nullptr, files);
  EXPECT_EQ(home_ + "/grades/other.acv", std::string(files[1].path));
  // The caller owns the returned array of count refs and releases it with std::free.
  std::free(files);

  // Eight bytes hold seven characters plus a terminator; a longer path gives kQVErrParam yet still
  // writes the first seven characters, terminated.
  char small[8];
  Answer(home_ + "/grades/look.acv");
  EXPECT_EQ(kQVErrParam, QVGetFileSelectionSingleAsPath(small, sizeof small, nullptr, nullptr, nullptr, kLoadCurve,
                                                        kCurveTypes));
  EXPECT_EQ(std::string(home_).substr(0, 7), std::string(small)) << "cut and terminated";
  QVPutFileReply reply;
  Answer(home_ + "/grades/new.acv");
  EXPECT_EQ(kQVErrParam, QVPutFileSelectionAsPath(small, sizeof small, &reply, nullptr, nullptr, nullptr, kSaveCurve,
                                                  "acv", nullptr));
  // The put path form cuts the same way, to seven characters.
  EXPECT_EQ(7u, std::strlen(small));
}

}  // namespace
