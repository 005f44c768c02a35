// The plug-in's 'VLae' handlers refuse events that are not a block from the
// exchange's own application, and blocks that name another frame size or
// timing than the exchange's (the host would allocate and fetch what they say).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/alert_script.h"
#include "plugin/ui_exchange.h"
#include "tests/scratch_folder.h"

namespace {

PLMessage carrying(const UIHExchange& x, size_t size, int32_t pid) {
  PLMessage m;
  m.eventClass = kUIHEventClass;
  m.eventID = kUIHEventGetClipFrame;
  m.type = kPLTypeBytes;
  m.senderPID = pid;
  m.data.assign(size, 0);
  auto put = [&](size_t offset, int32_t v) { std::memcpy(m.data.data() + offset, &v, 4); };
  put(CC_OFFSET(width), x.width);
  put(CC_OFFSET(height), x.height);
  put(CC_OFFSET(rowBytes), x.rowBytes);
  put(CC_OFFSET(timeStep), x.timeStep);
  put(CC_OFFSET(timeScale), int32_t(x.timeScale));
  put(CC_OFFSET(currentTime), 100);
  return m;
}

TEST(ExchangeEvents, OnlyABlockOfTheExchangeFromItsApplicationIsServed) {
  UIHExchange x;
  x.width = 64;
  x.height = 48;
  x.rowBytes = 256;
  x.timeStep = 100;
  x.timeScale = 2400;
  x.application = PLCurrentProcessSerial();
  const int32_t app = PLProcessIDOf(x.application);
  struct Case {
    const char* what;
    size_t offset;  // field to change; 0 for none
    int32_t value;
    size_t size;
    int32_t pid;
    uint32_t type;
    QVStatus expected;
  };
  const Case cases[] = {
      {"another process", 0, 0, kCCAttachBytes, app + 1, kPLTypeBytes, kPLErrPermission},
      {"not bytes", 0, 0, kCCAttachBytes, app, QVFourCC("TEXT"), kQVErrParam},
      {"a cut-off block", 0, 0, kCCAttachBytes - 1, app, kPLTypeBytes, kQVErrParam},
      {"a longer block", 0, 0, kCCHeaderBytes + 1, app, kPLTypeBytes, kQVErrParam},
      {"a taller frame", CC_OFFSET(height), 48000, kCCAttachBytes, app, kPLTypeBytes, kQVErrParam},
      {"wider rows", CC_OFFSET(rowBytes), 1 << 30, kCCHeaderBytes, app, kPLTypeBytes, kQVErrParam},
      {"a width of its own", CC_OFFSET(width), 63, kCCAttachBytes, app, kPLTypeBytes, kQVErrParam},
      {"no time scale", CC_OFFSET(timeScale), 0, kCCAttachBytes, app, kPLTypeBytes, kQVErrParam},
      {"another time step", CC_OFFSET(timeStep), 1, kCCAttachBytes, app, kPLTypeBytes, kQVErrParam},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PLMessage m = carrying(x, std::max<size_t>(c.size, CC_OFFSET(settings)), c.pid);
    m.data.resize(c.size);
    m.type = c.type;
    if (c.offset) std::memcpy(m.data.data() + c.offset, &c.value, 4);
    PLDescriptor reply;
    EXPECT_EQ(AEHandlerGetClipFrame(m, &reply, &x), c.expected);
    EXPECT_EQ(reply.size, 0u);
    EXPECT_EQ(reply.release, nullptr);
  }
}

// A block in memory shared with a child process that plays the grading
// application.
struct SharedBlock {
  void* memory = mmap(nullptr, kCCHeaderBytes + 64, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  CCView view() const {
    CCView v;
    v.block = static_cast<CCUIComm*>(memory);
    v.segmentBytes = kCCHeaderBytes;
    return v;
  }
  // A word after the block where the child writes what it saw.
  int32_t* said() const { return reinterpret_cast<int32_t*>(static_cast<uint8_t*>(memory) + kCCHeaderBytes); }
  ~SharedBlock() { munmap(memory, kCCHeaderBytes + 64); }
};

// Sends one 'VLae' event carrying the block to `target`, trying again while
// its route is not open yet; the status of the send.
QVStatus sendEvent(PLProcessSerial target, uint32_t id, const CCView& v) {
  PLDescriptor d;
  d.type = kPLTypeBytes;
  d.data = reinterpret_cast<const uint8_t*>(v.block);
  d.size = kCCAttachBytes;
  QVStatus s = kPLErrNoProcess;
  for (int i = 0; i < 500 && s == kPLErrNoProcess; ++i) {
    PLReply reply;
    s = PLRouteSend(target, kUIHEventClass, id, d, &reply, 5.0);
    if (s == kPLErrNoProcess) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return s;
}

// The wait that serves events but no chunks: it answers the application's
// events while it waits and ends when the application says it is done, or
// when the application ends without a word; the frame and preview-toggle
// handlers go with the wait, the colour-manage one stays.
TEST(ExchangeEvents, TheWaitServesEventsUntilTheApplicationIsDoneOrGone) {
  const PLProcessSerial effect = PLCurrentProcessSerial();
  for (bool saysDone : {true, false}) {
    SCOPED_TRACE(saysDone ? "done" : "gone");
    SharedBlock shared;
    ASSERT_NE(shared.memory, MAP_FAILED);
    UIHExchange x;
    x.view = shared.view();
    CCSet32(x.view, CC_OFFSET(state), kCCStateWorking);
    *shared.said() = 1;
    const pid_t app = fork();
    if (app == 0) {
      *shared.said() = sendEvent(effect, kUIHEventColorManageFrame, x.view);
      if (saysDone) CCSet32(x.view, CC_OFFSET(state), kCCStateDone);
      _exit(0);
    }
    x.application = PLProcessSerialOf(app);
    // The outcome says why the wait ended (done or gone, not a time-out);
    // the clock only keeps a generous outer bound.
    const auto start = std::chrono::steady_clock::now();
    UIH_WaitForUIServer(&x);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    waitpid(app, nullptr, 0);
    EXPECT_EQ(*shared.said(), kQVNoErr) << "the colour-manage event was answered during the wait";
    EXPECT_EQ(x.outcome, saysDone ? kUIHOutcomeDone : kUIHOutcomeGone);
    EXPECT_EQ(x.application, 0u);

    // After the wait: the frame and toggle events are not handled any more,
    // the colour-manage event still is.
    *shared.said() = 1;
    std::atomic<bool> stop{false};
    std::thread serve([&] {
      while (!stop) PLRouteServe(0.02);
    });
    const pid_t later = fork();
    if (later == 0) {
      const bool frameGone = sendEvent(effect, kUIHEventGetClipFrame, x.view) == kQVErrEventNotHandled;
      const bool toggleGone = sendEvent(effect, kUIHEventToggleVideoPreview, x.view) == kQVErrEventNotHandled;
      const bool manageStays = sendEvent(effect, kUIHEventColorManageFrame, x.view) == kQVNoErr;
      *shared.said() = frameGone && toggleGone && manageStays ? 0 : 2;
      _exit(0);
    }
    waitpid(later, nullptr, 0);
    stop = true;
    serve.join();
    EXPECT_EQ(*shared.said(), 0);
  }
  PLRouteRemoveHandler(kUIHEventClass, kUIHEventColorManageFrame);
  PLRouteClose();
}

// Plays the running grading application for the test below, as a program
// of its own (started with this test's name and the variable below): counts
// the bring-to-front events it gets and writes the count and
// the steady clock's milliseconds at the first into the file named.
constexpr const char* kStandInOutput = "VELMORA_TEST_FRONT_OUTPUT";
TEST(ExchangeEvents, DISABLED_FrontStandIn) {
  const char* output = std::getenv(kStandInOutput);
  if (!output) GTEST_SKIP() << "started only by the test below";
  static int64_t count = 0, first = 0;
  auto activate = [](const PLMessage&, PLDescriptor*, void*) -> QVStatus {
    if (count++ == 0)
      first = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    return kQVNoErr;
  };
  ASSERT_EQ(PLRouteInstallHandler(kPLEventClassProcess, kPLEventActivate, activate, nullptr), kQVNoErr);
  std::ofstream(std::string(output) + ".ready") << "ready\n";
  // Serves until a second has passed since the first event (time for a
  // repeat to show), or a minute without one.
  const auto begun = std::chrono::steady_clock::now();
  auto nowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  while (count == 0 ? std::chrono::steady_clock::now() - begun < std::chrono::seconds(60) : nowMs() - first < 1000)
    PLRouteServe(0.02);
  // Whole or not at all: the test reads it as soon as the name appears.
  std::ofstream(std::string(output) + ".part") << count << " " << first << "\n";
  std::filesystem::rename(std::string(output) + ".part", output);
}

// Without waiting: the host is recorded in the block, the running
// application (found by its program's name and the exchange key) is taken,
// and it is asked to come to the front once, no sooner than 100 ms later, by
// the timer task that the effect's waits run (how much later depends on how
// busy the machine is, and is not judged).
TEST(ExchangeEvents, WithoutWaitingARunningApplicationIsBroughtToTheFrontOnceLater) {
  const std::string dir = MakeScratchFolder("front");
  const std::string output = dir + "/front.txt";
  setenv(kCCKeyVariable, std::to_string(0x57100000u | (uint32_t(getpid()) & 0xFFFFu)).c_str(), 1);
  setenv(kStandInOutput, output.c_str(), 1);
  // Only the name counts in finding it; a program of that name that is not
  // running is not there to be launched.
  const std::string self = PLExecutablePath();
  setenv(kUIHProgramVariable, ("/nonexistent" + self.substr(self.rfind('/'))).c_str(), 1);
  PLProcessSerial app = 0;
  ASSERT_EQ(PLLaunchProgram(self, {self, "--gtest_filter=ExchangeEvents.DISABLED_FrontStandIn",
                                   "--gtest_also_run_disabled_tests"}, &app),
            kQVNoErr);
  // The child says when it serves; under an emulator on a busy machine its
  // start can take many seconds, so the wait ends on its word, with only an
  // outer deadline for a child that hangs.
  const auto started = std::chrono::steady_clock::now();
  while (!std::filesystem::exists(output + ".ready") &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(120))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(output + ".ready"));

  SharedBlock shared;
  ASSERT_NE(shared.memory, MAP_FAILED);
  UIHExchange x;
  x.view = shared.view();
  const auto asked = std::chrono::steady_clock::now();
  PLAlertScriptBegin();  // a program not found would be said in an alert
  EXPECT_EQ(UIH_InvokeUIServerNoWait(&x), 0);
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
  PLAlertScriptEnd();
  EXPECT_EQ(x.application, app);
  const uint64_t host = uint64_t(CCGet32(x.view, CC_OFFSET(hostSerial))) |
                        uint64_t(CCGet32(x.view, CC_OFFSET(hostSerial) + 4)) << 32;
  EXPECT_EQ(host, PLCurrentProcessSerial());
  TimerDoSetFrontTask();  // too early: nothing yet
  while (std::chrono::steady_clock::now() - asked < std::chrono::milliseconds(1000)) UIH_BackOffStep();
  // The child writes its count when it has served a second past the first
  // event (or a minute without one).
  const auto served = std::chrono::steady_clock::now();
  while (!std::filesystem::exists(output) && std::chrono::steady_clock::now() - served < std::chrono::seconds(120))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  int64_t count = -1, first = 0;
  std::ifstream(output) >> count >> first;
  EXPECT_EQ(count, 1) << "brought to the front once";
  const int64_t askedMs = std::chrono::duration_cast<std::chrono::milliseconds>(asked.time_since_epoch()).count();
  // Not before its 100 ms; how soon after depends on the machine's load.
  EXPECT_GE(first - askedMs, 100);
  unsetenv(kUIHProgramVariable);
  unsetenv(kStandInOutput);
  unsetenv(kCCKeyVariable);
}

}  // namespace
