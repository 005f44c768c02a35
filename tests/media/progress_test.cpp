// Progress events and the job list: posted from other threads, handled on
// the main thread by a recording view and by the toolkit's windows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/job_list.h"
#include "media/output_job.h"
#include "media/progress_protocol.h"

namespace {

// Records what the main thread asks of the windows.
struct Recorder {
  struct Window {
    QVProgressWindowSetup setup;
    std::string title, text;
    int16_t value = 0;
    int redraws = 0;
    bool closed = false;
  };
  std::vector<Window> windows;

  // The handle is the window's 1-based index, not a pointer, so a later push_back that moves the
  // vector leaves earlier handles valid. No window is ever handle 0.
  static void* Create(void* c, const QVProgressWindowSetup* setup) {
    auto* r = static_cast<Recorder*>(c);
    r->windows.push_back(Window{*setup, setup->title, setup->message});
    return reinterpret_cast<void*>(r->windows.size());  // 1-based index as the handle
  }
  // Turns a handle back into an index by subtracting one. Only handles returned by Create name a
  // window.
  static Window& At(void* c, void* w) { return static_cast<Recorder*>(c)->windows[reinterpret_cast<size_t>(w) - 1]; }
  static void SetText(void* c, void* w, const char* text) { At(c, w).text = text; }
  // The bool adds 0 or 1, so redraws counts only the calls that report a change. In the first test
  // the values 5, 5 and 70000 give two redraws.
  static void SetValue(void* c, void* w, int16_t v, bool changed) {
    At(c, w).value = v;
    At(c, w).redraws += changed;
  }
  static void Close(void* c, void* w) { At(c, w).closed = true; }
};

class Progress : public testing::Test {
 protected:
  // The view's last pointer comes back as `c` in every callback. Clearing the wake hook keeps a
  // hook left by an earlier test from being called here.
  void SetUp() override {
    const QVProgressView view{Recorder::Create, Recorder::SetText, Recorder::SetValue, Recorder::Close, nullptr,
                              &recorder_};
    QVProgressSetView(&view);
    QVProgressSetWakeHook(nullptr, nullptr);
  }
  // Every id below the slot count is closed, and each close must succeed even if it was never
  // opened. The drain runs before the view is unset, so the posted closes reach `recorder_` and
  // the open count can fall to zero.
  void TearDown() override {
    for (uint32_t id = 1; id < kQVProgressSlotCount; ++id) EXPECT_EQ(kQVNoErr, QVProgressClose(id));
    // Each window the main thread makes, as recorded: a copy of its setup, its current title and
    // text, the last value set, how many value calls reported a change, and whether it was closed.
    QVProgressDrainEvents();
    QVProgressSetView(nullptr);
    EXPECT_EQ(QVProgressOpenCount(), 0u);
  }
  Recorder recorder_;
};

TEST_F(Progress, WindowsMadeOnTheMainThreadFromAnotherThreadsEvents) {
  int32_t cancelWord = 99;
  int32_t id = 0;
  std::thread job([&] {
    // The maximum is 48 and the 100 shows up as a showDelay of 0.1. The cancel word is reset from
    // 99 to 0 at once, on this thread.
    id = QVProgressCreate("Generating DPX Sequence", "Exporting clip.mov...", 0, 48, true, 100, 1, &cancelWord,
                          nullptr);
    EXPECT_EQ(kQVNoErr, QVProgressSetValue(uint32_t(id), 5));
    EXPECT_EQ(kQVNoErr, QVProgressSetValue(uint32_t(id), 5));
    // 70000 − 65536 = 4464 is the value the window receives.
    EXPECT_EQ(kQVNoErr, QVProgressSetValue(uint32_t(id), 70000));  // taken as a 16-bit control value
    EXPECT_EQ(kQVNoErr, QVProgressSetText(uint32_t(id), "second"));
  });
  job.join();
  ASSERT_EQ(id, 1);
  EXPECT_TRUE(recorder_.windows.empty()) << "nothing is touched off the main thread";
  // Five events are drained: one create, three values and one text.
  EXPECT_EQ(QVProgressDrainEvents(), 5);
  ASSERT_EQ(recorder_.windows.size(), 1u);
  const Recorder::Window& w = recorder_.windows[0];
  EXPECT_EQ(w.title, "Generating DPX Sequence");
  EXPECT_EQ(w.text, "second");
  EXPECT_EQ(w.setup.maximum, 48);
  EXPECT_FALSE(w.setup.indeterminate);
  EXPECT_TRUE(w.setup.movableModal);
  EXPECT_DOUBLE_EQ(w.setup.showDelay, 0.1);
  EXPECT_EQ(w.value, int16_t(70000 - 65536));
  EXPECT_EQ(w.redraws, 2) << "an unchanged value is not redrawn";
  EXPECT_EQ(cancelWord, 0) << "the cancel word starts at 0";
  // A cancel hit on window 1 writes −128 into the word that was handed to its create.
  QVProgressCancelHit(1);
  EXPECT_EQ(cancelWord, -128);
  EXPECT_EQ(kQVNoErr, QVProgressClose(1));
  QVProgressDrainEvents();
  EXPECT_TRUE(recorder_.windows[0].closed);
  EXPECT_EQ(QVProgressOpenCount(), 0u);
}

TEST_F(Progress, ACancelWrittenBeforeTheWindowIsMadeIsKept) {
  // The job asks to stop (its job-list Cancel) after the create is posted but
  // before the main thread has made the window.
  int32_t cancelWord = 99;
  const int32_t id = QVProgressCreate("Generating DPX Sequence", "m", 0, 48, true, 0, 0, &cancelWord, nullptr);
  ASSERT_GT(id, 0);
  EXPECT_EQ(cancelWord, 0) << "the word starts at 0 when the window is asked for";
  // The cancel lands between posting and drain. Making the window during the drain must leave this
  // value alone.
  cancelWord = kQVProgressUserCancelled;
  QVProgressDrainEvents();
  EXPECT_EQ(cancelWord, kQVProgressUserCancelled);
}

// The expected numbers follow two rules. Width 0 behaves like 350. Without a cancel button the
// content is 96 narrower (350−96=254, 400−96=304). The bar ends 13 short of the content without
// the button (254−13=241) and 105 short with it (350−105=245).
TEST_F(Progress, LayoutByWidthAndCancelButton) {
  struct Case {
    int32_t width;
    bool cancel;
    int32_t content, barRight;
  } cases[] = {{0, false, 254, 241}, {0, true, 350, 245}, {400, false, 304, 291}, {400, true, 400, 295}};
  for (const Case& c : cases) {
    const QVProgressLayout l = QVProgressComputeLayout(c.width, c.cancel);
    EXPECT_EQ(l.contentWidth, c.content) << c.width << " " << c.cancel;
    EXPECT_EQ(l.contentHeight, 69);
    EXPECT_EQ(l.bar.right, c.barRight);
    EXPECT_EQ(l.text.right, c.content - 13);
    if (c.cancel) {
      EXPECT_EQ(l.cancel.left, c.content - 83);
    }
  }
}

TEST_F(Progress, IdsAreTheLowestFreeAndRunOutAt49) {
  // Each create takes the lowest free id, 1 through 49, and the 50th create gets kQVErrBusy. A
  // maximum of 0xFFFFFFFF makes the window indeterminate.
  for (int32_t i = 1; i <= 49; ++i) ASSERT_EQ(QVProgressCreate("t", "m", 0, 0xFFFFFFFFu, false, 0, 0, nullptr, nullptr), i);
  EXPECT_EQ(QVProgressCreate("t", "m", 0, 10, false, 0, 0, nullptr, nullptr), kQVErrBusy);
  QVProgressDrainEvents();
  EXPECT_TRUE(recorder_.windows[0].setup.indeterminate);
  EXPECT_EQ(kQVNoErr, QVProgressClose(7));
  QVProgressDrainEvents();
  // Id 7 is reused only after its close has been drained.
  EXPECT_EQ(QVProgressCreate("t", "m", 0, 10, false, 0, 0, nullptr, nullptr), 7);
  // Other classes are passed on; bad ids are refused.
  QVProgressEvent other{};
  other.eventClass = QVFourCC("QVMe");
  // An event of another class is left to other handlers. Ids 0 and 50 are both outside the usable
  // range.
  EXPECT_EQ(QVProgressEventHandler(&other), kQVErrNotHandled);
  EXPECT_EQ(QVProgressSetValue(0, 1), kQVErrParam);
  EXPECT_EQ(QVProgressClose(50), kQVErrParam);
}

TEST_F(Progress, LongTextsAreCutAtACharacterBoundary) {
  std::string title(199, 'a');
  // The title is 203 bytes, and a cut inside the first two-byte character would split it. The
  // whole character is dropped, leaving the 199 'a's.
  title += "\xC3\xA9\xC3\xA9";  // 'é' twice, the first straddling byte 200
  QVProgressCreate(title.c_str(), "", 0, 1, false, 0, 0, nullptr, nullptr);
  QVProgressDrainEvents();
  EXPECT_EQ(recorder_.windows[0].title, std::string(199, 'a'));
}

// The job list.
struct Rows {
  // The rows the browser shows, in insertion order. Remove drops every entry equal to the id.
  std::vector<uint32_t> ids;
  static void Add(void* c, uint32_t id) { static_cast<Rows*>(c)->ids.push_back(id); }
  static void Remove(void* c, uint32_t id) {
    auto& v = static_cast<Rows*>(c)->ids;
    std::erase(v, id);
  }
};

std::string Text(uint32_t id, uint32_t property) {
  QVJobItemData d;
  EXPECT_EQ(QVJobListItemData(id, property, &d, false), kQVNoErr);
  return d.hasData ? d.text : "<none>";
}

TEST(JobList, RowsIdsAndCells) {
  Rows rows;
  const QVJobListBrowser browser{Rows::Add, Rows::Remove, &rows};
  QVJobListSetBrowser(&browser);
  // Clears jobs and the dirty flag left by other tests, so the adds below are the only changes
  // seen.
  QVJobListFreeAll();
  QVJobListTakeDirty();

  static QVOutputJob jobs[3];
  // Format 7 has no format text, so its type cell reads the kind's text, "Generate Output".
  const uint32_t formats[] = {kQVOutputMovie, kQVOutputDPXSequence, 7};
  QVFileRef folder{};
  std::strcpy(folder.path, "/renders/shot");
  uint32_t ids[3] = {};
  for (int i = 0; i < 3; ++i) {
    jobs[i] = QVOutputJob{};
    jobs[i].kind = kQVJobKindGenerateOutput;
    jobs[i].outputFormat = formats[i];
    // Statuses 1, 2 and 3 read Pending, Running and Finalizing.
    jobs[i].status = uint32_t(i + 1);
    // 0.4567 of 1000 is 456.7, which reads back as 457.
    jobs[i].progress = 0.4567f;
    jobs[i].params.outputFolder.ref = &folder;
    // Each job is added from its own thread and joined at once. Even so, the ids come out
    // consecutive and the browser receives the rows in order.
    std::thread([&, i] { EXPECT_EQ(kQVNoErr, QVJobListAdd(&jobs[i], &ids[i])); }).join();
  }
  // Taking the dirty flag clears it, so a second take is false.
  EXPECT_TRUE(QVJobListTakeDirty());
  EXPECT_FALSE(QVJobListTakeDirty());
  const uint32_t first = ids[0];
  EXPECT_EQ(ids[1], first + 1);
  EXPECT_EQ(rows.ids, (std::vector<uint32_t>{first, first + 1, first + 2}));

  EXPECT_EQ(Text(first, kQVJobPropertyType), "QuickTime");
  EXPECT_EQ(Text(first + 1, kQVJobPropertyType), "DPX Sequence");
  EXPECT_EQ(Text(first + 2, kQVJobPropertyType), "Generate Output");
  EXPECT_EQ(Text(first, kQVJobPropertyStatus), "Pending");
  EXPECT_EQ(Text(first + 1, kQVJobPropertyStatus), "Running");
  EXPECT_EQ(Text(first + 2, kQVJobPropertyStatus), "Finalizing");
  // The task cell is the last component of the output folder's path.
  EXPECT_EQ(Text(first, kQVJobPropertyTask), "shot");
  EXPECT_EQ(Text(9999, kQVJobPropertyTask), "<none>");
  QVJobItemData d;
  ASSERT_EQ(QVJobListItemData(first, kQVJobPropertyProgress, &d, false), kQVNoErr);
  EXPECT_EQ(d.value, 457);
  EXPECT_EQ(d.maximum, 1000);
  EXPECT_EQ(QVJobListItemData(first, kQVJobPropertyProgress, &d, true), kQVErrPropertyNotSupported);
  EXPECT_EQ(QVJobListItemData(first, QVFourCC("what"), &d, false), kQVErrPropertyNotSupported);
  ASSERT_EQ(QVJobListItemData(first, kQVJobPropertyIsEditable, &d, false), kQVNoErr);
  EXPECT_FALSE(d.flag);
  ASSERT_EQ(QVJobListItemData(first, kQVJobPropertyIsContainer, &d, false), kQVNoErr);
  EXPECT_FALSE(d.hasData);

  // Cancel by id reaches that job only; an id not listed cancels nothing.
  EXPECT_TRUE(QVJobListCancel(first + 1));
  // Cancel by id sets that job's cancel field to 1 and its status to Canceling.
  EXPECT_EQ(jobs[1].cancel, 1);
  EXPECT_EQ(jobs[1].status, kQVJobCanceling);
  EXPECT_EQ(jobs[0].cancel, 0);
  EXPECT_FALSE(QVJobListCancel(9999));
  QVJobListTakeDirty();

  // An unknown id changes nothing; removing the head makes the second the head.
  EXPECT_EQ(QVJobListRemove(9999), kQVNoErr);
  EXPECT_FALSE(QVJobListTakeDirty());
  // A null buffer returns just the count of listed ids.
  EXPECT_EQ(QVJobListIds(nullptr, 0), 3u);
  EXPECT_EQ(kQVNoErr, QVJobListRemove(first));
  uint32_t left[3] = {};
  ASSERT_EQ(QVJobListIds(left, 3), 2u);
  EXPECT_EQ(left[0], first + 1);
  EXPECT_EQ(rows.ids, (std::vector<uint32_t>{first + 1, first + 2}));
  QVJobListFreeAll();
  QVJobListSetBrowser(nullptr);
}

TEST(JobList, KindAndStatusTexts) {
  // For kind 9 the text depends on the second argument, and some pairs, such as (9,1) and (10,2),
  // give an empty string. Status 0 reads Pending, like 1.
  EXPECT_STREQ(QVJobKindText(1, 0), "Primary Backup");
  EXPECT_STREQ(QVJobKindText(8, 0), "Project Verify");
  EXPECT_STREQ(QVJobKindText(9, 1), "");
  EXPECT_STREQ(QVJobKindText(9, 3), "Apple Device");
  EXPECT_STREQ(QVJobKindText(9, 6), "TIFF Sequence");
  EXPECT_STREQ(QVJobKindText(10, 2), "");
  EXPECT_STREQ(QVJobStatusText(4), "Canceling");
  EXPECT_STREQ(QVJobStatusText(5), "Paused");
  EXPECT_STREQ(QVJobStatusText(0), "Pending");
}

}  // namespace
