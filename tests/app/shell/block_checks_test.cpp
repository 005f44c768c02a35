// The application against blocks this test writes by hand, playing the
// plug-in: start-up checks, the other byte order, and blocks that must be
// refused without a crash.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "core/frame_buffer.h"
#include "platform/byte_order.h"
#include "platform/message_route.h"
#include "platform/processes.h"
#include "platform/shared_memory.h"
#include "tests/app/shell/exchange_fixture.h"
#include "tests/other_user.h"

namespace {

constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 30;
constexpr int32_t kRowBytes = kWidth * 4 + 8;
constexpr size_t kFrameBytes = size_t(kRowBytes) * kHeight;

// Gives the segment another owner and mode, as its maker may (system calls
// only: it runs in a child as another user too).
bool HandOver(int id, uid_t owner, int mode) {
  struct shmid_ds ds {};
  if (syscall(SYS_shmctl, id, IPC_STAT, &ds) != 0) return false;
  ds.shm_perm.uid = owner;
  ds.shm_perm.mode = unsigned(mode);
  return syscall(SYS_shmctl, id, IPC_SET, &ds) == 0;
}

// Run as another user: a segment under the key, of a block's size, handed
// to this user and open to everyone.
bool PlantHandedOver(int32_t key, uid_t self) {
  const int id = int(syscall(SYS_shmget, key, kCCHeaderBytes + kFrameBytes, IPC_CREAT | IPC_EXCL | 0600));
  return id >= 0 && HandOver(id, self, 0666);
}

struct HandMadeBlock {
  int32_t id = -1;
  CCUIComm* block = nullptr;
  size_t size = 0;
  std::vector<uint8_t> pixels;  // the frame in native order

  // Fills a segment made here, or (made elsewhere) the one under the key.
  explicit HandMadeBlock(int32_t key, size_t segmentBytes = kCCHeaderBytes + kFrameBytes, bool make = true)
      : size(segmentBytes) {
    EXPECT_EQ(make ? PLShmCreate(key, size, &id) : PLShmOpen(key, &id), kQVNoErr);
    block = static_cast<CCUIComm*>(PLShmAttach(id));
    std::memset(block, 0, size);
    if (size < kCCHeaderBytes) return;
    block->version = kCCVersion;
    block->signature = kCCSignature;
    block->flags = kCCFlagInline;
    block->state = kCCStatePosted;
    block->segmentID = uint32_t(id);
    const PLProcessSerial self = PLCurrentProcessSerial();
    block->hostSerial[0] = uint32_t(self);
    block->hostSerial[1] = uint32_t(self >> 32);
    block->hostCreator = QVFourCC("FXTC");
    block->width = kWidth;
    block->height = kHeight;
    block->rowBytes = kRowBytes;
    block->pixelFormat = kFBPixFormatBGRA;
    block->chunkSize = block->bytesNow = uint32_t(kFrameBytes);
    block->timeStep = 100;
    block->timeScale = 2400;
    block->lastFrameTime = 0;
    block->pixelAspect = 1.0f;
    VL_SetDefaultControlValues(&block->settings, kVLMaskAll);
    pixels.assign(kFrameBytes, 0);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        uint8_t* p = pixels.data() + size_t(y) * kRowBytes + size_t(x) * 4;
        p[0] = 255;
        p[1] = uint8_t(x * 6);
        p[2] = uint8_t(y * 8);
        p[3] = uint8_t(x + y);
      }
    std::memcpy(block->frameData, pixels.data(), std::min(kFrameBytes, size - kCCFrameDataOffset));
  }
  ~HandMadeBlock() {
    PLShmDetach(block);
    // The segment goes with the test; one that will not go is only a leftover.
    QVIgnoreStatus(PLShmRemove(id));
  }

  // Every numeric field turned, as a machine of the other byte order writes it.
  void turnAround() {
    for (size_t offset : {CC_OFFSET(version), CC_OFFSET(signature), CC_OFFSET(flags), CC_OFFSET(state),
                          CC_OFFSET(segmentID), CC_OFFSET(width), CC_OFFSET(height), CC_OFFSET(rowBytes),
                          CC_OFFSET(currentTime), CC_OFFSET(timeStep), CC_OFFSET(lastFrameTime), CC_OFFSET(timeScale),
                          CC_OFFSET(pixelFormat), CC_OFFSET(chunkSize), CC_OFFSET(bytesNow), CC_OFFSET(bytesToSend),
                          CC_OFFSET(pixelAspect), CC_OFFSET(hostSerial), CC_OFFSET(hostSerial) + 4,
                          CC_OFFSET(hostCreator)}) {
      auto* w = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(block) + offset);
      *w = QVByteSwap32(*w);
    }
    CCTurnWords(&block->settings, sizeof block->settings);
    CCTurnWords(block->frameData, kFrameBytes);
  }
  uint32_t rawState() const { return __atomic_load_n(&block->state, __ATOMIC_ACQUIRE); }
};

// Waits for velmora-ui to end; its exit status, or -1 when it had to be
// killed or ended by a signal.
int waitForApplication(PLProcessSerial app) {
  const pid_t pid = PLProcessIDOf(app);
  int status = 0;
  for (int i = 0; i < 3000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

int runApplication() {
  PLProcessSerial app = 0;
  if (PLLaunchProgram(VELMORA_UI_PATH, {VELMORA_UI_PATH}, &app) != kQVNoErr) return -2;
  return waitForApplication(app);
}

std::string expectedFrame(const std::vector<uint8_t>& pixels) {
  char text[64];
  std::snprintf(text, sizeof text, "%dx%d %016llx", kWidth, kHeight,
                static_cast<unsigned long long>(Fingerprint(pixels.data(), pixels.size())));
  return text;
}

TEST(BlockChecks, AGoodBlockInEitherByteOrderIsImportedAndAnswered) {
  for (bool other : {false, true}) {
    SCOPED_TRACE(other ? "other byte order" : "native");
    ExchangeEnvironment env;
    HandMadeBlock b(env.key);
    if (other) b.turnAround();
    env.script("wait-exchange\nframe-sum\nset hsl_master_saturation 1.5\nok\nquit\n");
    EXPECT_EQ(runApplication(), 0) << env.logText();
    EXPECT_EQ(env.logValue("frame "), expectedFrame(b.pixels));
    EXPECT_EQ(b.rawState(), other ? QVByteSwap32(kCCStateDone) : uint32_t(kCCStateDone));
    VL_SettingsStruct back;
    std::memcpy(&back, &b.block->settings, sizeof back);
    if (other) CCTurnWords(&back, sizeof back);
    EXPECT_FLOAT_EQ(back.hsl[0].saturation, 1.5f);
    // The start-up steps, in order.
    const std::string log = env.logText();
    size_t at = 0;
    for (const char* step : {"Verifying configuration", "processors found", "Loading image", "Initializing interface",
                             "Loading Gallery", "Initializing control surface"}) {
      size_t found = log.find(step, at);
      EXPECT_NE(found, std::string::npos) << step << "\n" << log;
      at = found == std::string::npos ? at : found;
    }
  }
}

struct RefusedCase {
  const char* name;
  std::function<void(HandMadeBlock&)> spoil;
  uint32_t state;        // the state word afterwards
  const char* logText;   // what the application says
};

TEST(BlockChecks, BadBlocksAreRefusedWithoutACrash) {
  const uint32_t posted = kCCStatePosted, failed = kCCStateFailed;
  const char* noData = "No data passed to UI.";
  const char* cannotStart = "Unable to start user interface.";
  const RefusedCase cases[] = {
      {"another version", [](HandMadeBlock& b) { b.block->version = 8; }, failed,
       "Wrong CCUIComm structure version; received 0x8, expected 0x7"},
      {"another owner", [](HandMadeBlock& b) { EXPECT_TRUE(HandOver(b.id, 4242, 0600)); }, posted,
       "belongs to another user (user id 4242); it is not used"},
      {"open to other users", [](HandMadeBlock& b) { EXPECT_TRUE(HandOver(b.id, geteuid(), 0666)); }, posted,
       "is open to other users (mode 0666); it is not used"},
      // A host serial names one run of a process: its id alone, or another
      // process than the one that made the segment, is no host.
      {"a host serial without its start time", [](HandMadeBlock& b) { b.block->hostSerial[1] = 0; }, posted,
       "that did not make it; it is not used"},
      {"a host that did not make the segment",
       [](HandMadeBlock& b) {
         const PLProcessSerial first = PLProcessSerialOf(1);
         b.block->hostSerial[0] = uint32_t(first);
         b.block->hostSerial[1] = uint32_t(first >> 32);
       },
       posted, "names a host process (1) that did not make it; it is not used"},
      {"not posted", [](HandMadeBlock& b) { b.block->state = kCCStateCreated; }, kCCStateCreated, noData},
      {"negative width", [](HandMadeBlock& b) { b.block->width = -40; }, failed, cannotStart},
      {"zero height", [](HandMadeBlock& b) { b.block->height = 0; }, failed, cannotStart},
      {"rows shorter than the pixels", [](HandMadeBlock& b) { b.block->rowBytes = kWidth * 4 - 4; }, failed, cannotStart},
      {"frame beyond the segment", [](HandMadeBlock& b) { b.block->height = kHeight * 1000; }, failed, cannotStart},
      {"huge frame", [](HandMadeBlock& b) {
         b.block->height = 0x7FFFFFFF;
         b.block->rowBytes = 0x7FFFFFF0;
       }, failed, cannotStart},
      {"chunk size zero", [](HandMadeBlock& b) { b.block->chunkSize = 0; }, failed, cannotStart},
      {"chunks of broken rows",
       [](HandMadeBlock& b) {
         b.block->flags = kCCFlagInline | kCCFlagMoreChunks;
         b.block->chunkSize = uint32_t(kRowBytes) * 4;
         b.block->bytesNow = uint32_t(kRowBytes) * 2 + 3;
       },
       failed, cannotStart},
      {"chunk larger than the segment",
       [](HandMadeBlock& b) {
         b.block->flags = kCCFlagInline | kCCFlagMoreChunks;
         b.block->chunkSize = uint32_t(kRowBytes) * 4;
         b.block->bytesNow = 0x7FFFFFFF;
       },
       failed, cannotStart},
      {"pixels at an address", [](HandMadeBlock& b) { b.block->flags = 0; }, failed, cannotStart},
      {"unknown pixel format", [](HandMadeBlock& b) { b.block->pixelFormat = 0x1234; }, failed, cannotStart},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeEnvironment env;
    HandMadeBlock b(env.key);
    c.spoil(b);
    env.script("wait-exchange\nok\nquit\n");
    EXPECT_EQ(runApplication(), 1) << env.logText();
    EXPECT_EQ(b.rawState(), c.state);
    EXPECT_NE(env.logText().find(c.logText), std::string::npos) << env.logText();
  }
}

// Another user who makes a segment under the application's key (its key is
// listed by ipcs), hands it to this user, opens it and posts a block naming
// this host's process: the application does not take it, writes nothing
// into it, and says whose it is.
TEST(BlockChecks, ABlockAnotherUserPostsIsNotTaken) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  ExchangeEnvironment env;
  const int32_t key = env.key;
  const uid_t self = geteuid();
  OtherUserProcess other([key, self] { return PlantHandedOver(key, self); }, true);
  ASSERT_TRUE(other.planted);
  HandMadeBlock b(env.key, kCCHeaderBytes + kFrameBytes, false);
  ASSERT_NE(b.block, nullptr);
  b.block->hostSerial[1] = 0;  // the host's process id alone
  const VL_SettingsStruct before = b.block->settings;
  env.script("wait-exchange\nset hsl_master_saturation 1.5\nok\nquit\n");
  EXPECT_EQ(runApplication(), 1) << env.logText();
  EXPECT_EQ(b.rawState(), uint32_t(kCCStatePosted)) << "not taken";
  EXPECT_EQ(std::memcmp(&before, &b.block->settings, sizeof before), 0) << "no grade written into it";
  EXPECT_NE(env.logText().find("belongs to another user (user id 65534); it is not used"), std::string::npos)
      << env.logText();
}

// The same while the application waits, after OK, for the next exchange of
// its host: the key it polls is taken over by another user once the host's
// segment is gone. The application says whose the segment is and leaves it.
TEST(BlockChecks, AfterOKTheWaitingApplicationTakesNoBlockAnotherUserPosts) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  ExchangeEnvironment env;
  env.script("wait-exchange\nok\nwait-exchange\nset hsl_master_saturation 1.5\nok\nquit\n");
  PLProcessSerial app = 0;
  {
    HandMadeBlock first(env.key);
    ASSERT_EQ(PLLaunchProgram(VELMORA_UI_PATH, {VELMORA_UI_PATH}, &app), kQVNoErr);
    for (int i = 0; i < 2000 && first.rawState() != kCCStateDone && PLProcessIsAlive(app); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(first.rawState(), uint32_t(kCCStateDone)) << env.logText();
  }
  const int32_t key = env.key;
  const uid_t self = geteuid();
  OtherUserProcess other([key, self] { return PlantHandedOver(key, self); }, true);
  ASSERT_TRUE(other.planted);
  HandMadeBlock planted(env.key, kCCHeaderBytes + kFrameBytes, false);
  ASSERT_NE(planted.block, nullptr);
  planted.block->hostSerial[1] = 0;
  const VL_SettingsStruct before = planted.block->settings;
  EXPECT_TRUE(env.waitForLog("belongs to another user (user id 65534); it is not used", 20)) << env.logText();
  kill(PLProcessIDOf(app), SIGTERM);
  EXPECT_EQ(waitForApplication(app), 130);
  EXPECT_EQ(planted.rawState(), uint32_t(kCCStatePosted)) << "not taken";
  EXPECT_EQ(std::memcmp(&before, &planted.block->settings, sizeof before), 0) << "no grade written into it";
}

TEST(BlockChecks, ASegmentTooSmallForTheHeaderIsNotAttached) {
  ExchangeEnvironment env;
  HandMadeBlock b(env.key, 4096);
  env.script("quit\n");
  EXPECT_EQ(runApplication(), 1);
  EXPECT_NE(env.logText().find("No data passed to UI."), std::string::npos);
}

TEST(BlockChecks, ABlockLeftByADeadHostIsRemoved) {
  ExchangeEnvironment env;
  HandMadeBlock b(env.key);
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  b.block->hostSerial[0] = uint32_t(child);
  b.block->hostSerial[1] = 0;
  env.script("quit\n");
  EXPECT_EQ(runApplication(), 1);
  int32_t id;
  EXPECT_EQ(PLShmOpen(env.key, &id), kQVErrFileNotFound) << "the stale segment is removed";
}

// Started by hand, with no key or with a key no exchange is open under, it
// says that no exchange is open and how one is opened, and ends.
TEST(BlockChecks, LaunchedByHandTheApplicationSaysNoExchangeIsOpenAndEnds) {
  ExchangeEnvironment env;
  const std::string alert =
      "alert: No data passed to UI. This application is meant to be called by other applications, not run directly. | ";
  EXPECT_EQ(runApplication(), 1);
  EXPECT_NE(env.logText().find(alert + "No exchange is open under the key " + std::to_string(env.key) +
                               " given in VELMORA_SHM_KEY: it has ended, or the key is not an open one's. The effect "
                               "plug-in starts the application when its host opens the grading window"),
            std::string::npos)
      << env.logText();
  std::filesystem::remove(env.log);
  unsetenv(kCCKeyVariable);
  EXPECT_EQ(runApplication(), 1);
  EXPECT_NE(env.logText().find(alert + "No exchange is open for it to work on. The effect plug-in starts the "
                               "application when its host opens the grading window (velmora-host --full-interface "
                               "does so) and hands it the exchange's key in VELMORA_SHM_KEY."),
            std::string::npos)
      << env.logText();
}

TEST(BlockChecks, WithNoDisplayAndNoScriptTheApplicationEndsAtOnce) {
  // Nobody could see the picture or answer it, so the host must not be left
  // waiting: the application says so and ends before it takes the block.
  ExchangeEnvironment env;
  unsetenv("VELMORA_UI_HEADLESS");
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  unsetenv("DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const auto start = std::chrono::steady_clock::now();
  const int status = runApplication();
  if (display) setenv("DISPLAY", kept.c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(status, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Started by hand with DISPLAY set but empty, or naming a display that
// isn't there, the application must not fall back on windows nobody can
// see and wait on them: it says why there is no display and ends.
TEST(BlockChecks, AnEmptyOrMissingDisplayIsNoDisplay) {
  struct Case {
    const char* display;
    const char* said;
  };
  for (const Case& c : {Case{"", "(DISPLAY is set but empty)"}, Case{":0.97", "no display to show the picture on ("}}) {
    SCOPED_TRACE(c.display);
    ExchangeEnvironment env;
    const std::string err = env.folder + "/stderr.txt";
    const std::string command = "env -u VELMORA_UI_HEADLESS -u VELMORA_UI_SCRIPT -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                                "DISPLAY='" + std::string(c.display) + "' timeout 60 '" VELMORA_UI_PATH "' 2>'" + err +
                                "' </dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

TEST(BlockChecks, TheScreenMustBeAtLeast1024By768) {
  struct Case {
    const char* display;
    int status;
    bool alert;
  };
  for (const Case& c : {Case{"1024x768", 0, false}, Case{"1024x767", 1, true}, Case{"1023x900", 1, true}}) {
    SCOPED_TRACE(c.display);
    ExchangeEnvironment env;
    HandMadeBlock b(env.key);
    setenv("VELMORA_UI_DISPLAY", c.display, 1);
    env.script("wait-exchange\ncancel\nquit\n");
    EXPECT_EQ(runApplication(), c.status) << env.logText();
    EXPECT_EQ(env.logText().find("Insufficient screen resolution") != std::string::npos, c.alert);
    // The host's wait ends either way; a start-up that failed says so.
    EXPECT_EQ(b.rawState(), uint32_t(c.status == 0 ? kCCStateDone : kCCStateFailed));
  }
}

TEST(BlockChecks, QuittingBySignalSavesThePreferencesAndSlots) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    ExchangeEnvironment env;
    HandMadeBlock b(env.key);
    env.script("wait-exchange\nset hsl_master_hue 33\nslot store 4\nprint hsl_master_hue\nwait 60\n");
    PLProcessSerial app = 0;
    ASSERT_EQ(PLLaunchProgram(VELMORA_UI_PATH, {VELMORA_UI_PATH}, &app), kQVNoErr);
    ASSERT_TRUE(env.waitForLog("hsl_master_hue=", 20)) << env.logText();
    kill(PLProcessIDOf(app), signal);
    EXPECT_EQ(waitForApplication(app), 130);
    EXPECT_NE(env.logText().find("interrupted: the exchange is left"), std::string::npos) << env.logText();
    std::string stored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(env.folder + "/VELMORA_PREFERENCES")) {
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      stored += text.str();
    }
    EXPECT_NE(stored.find("Saved Settings 4"), std::string::npos);
    EXPECT_EQ(b.rawState(), uint32_t(kCCStateWorking)) << "the block is let go without a state";
  }
}

// Plays the plug-in's part for frame requests: each request is answered
// with `answer`, leaving `firstWord` at the start of the frame data.
struct RequestServer {
  CCUIComm* block;
  uint32_t answer;
  uint32_t firstWord;
  std::atomic<bool> stop{false};
  std::atomic<int> served{0};
  std::thread thread;

  RequestServer(CCUIComm* b, uint32_t a, uint32_t w) : block(b), answer(a), firstWord(w) {
    thread = std::thread([this] {
      while (!stop) {
        if (__atomic_load_n(&block->frameRequest, __ATOMIC_ACQUIRE) == kCCRequestFrame) {
          std::memcpy(block->frameData, &firstWord, 4);
          __atomic_store_n(&block->frameAnswer, answer, __ATOMIC_RELEASE);
          __atomic_store_n(&block->frameRequest, uint32_t(kCCRequestAnswered), __ATOMIC_RELEASE);
          ++served;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~RequestServer() {
    stop = true;
    thread.join();
  }
};

TEST(BlockChecks, AnswerThreeOrAStaleFrameWordGiveNoFrame) {
  struct Case {
    const char* name;
    uint32_t answer, firstWord;
  };
  for (const Case& c : {Case{"answer 3", kCCAnswerNone, 0x11223344}, Case{"stale word", kCCAnswerFrame, 0}}) {
    SCOPED_TRACE(c.name);
    ExchangeEnvironment env;
    HandMadeBlock b(env.key);
    b.block->lastFrameTime = 1000;
    RequestServer server(b.block, c.answer, c.firstWord);
    env.script("wait-exchange\nrequest-frame 500\nok\nquit\n");
    EXPECT_EQ(runApplication(), 0) << env.logText();
    EXPECT_EQ(env.logValue("request 500 "), "none");
    EXPECT_EQ(server.served, 2) << "the prefetch and the request";
    uint32_t word;
    std::memcpy(&word, b.block->frameData, 4);
    EXPECT_EQ(word, 0u) << "the frame word is cleared after every request";
  }
}

TEST(BlockChecks, NoRequestWithoutAClipOrThroughTheBlockWhenMessagesAreAsked) {
  struct Case {
    const char* name;
    int32_t lastFrameTime;
    uint32_t byMessage;
  };
  for (const Case& c : {Case{"one-frame clip", 1, 0}, Case{"frames by message", 1000, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(c.name);
    ExchangeEnvironment env;
    HandMadeBlock b(env.key);
    b.block->lastFrameTime = c.lastFrameTime;
    b.block->requestsByMessage = c.byMessage;
    RequestServer server(b.block, kCCAnswerFrame, 1);
    env.script(c.byMessage ? "wait-exchange\nrequest-frame 10\nok\nquit\n" : "wait-exchange\nok\nquit\n");
    EXPECT_EQ(runApplication(), 0) << env.logText();
    EXPECT_EQ(server.served, 0);
    EXPECT_EQ(b.block->requestTimestamp[0] | b.block->requestTimestamp[1], 0u);
  }
}

// Frames asked for by event: the plug-in's reply must be exactly one frame
// of the block's geometry in bytes. A reply a byte short, one longer, or of
// another type is no frame; only the reply of the right length is taken.
QVStatus replyByTime(const PLMessage& m, PLDescriptor* reply, void* refcon) {
  const auto* frame = static_cast<const std::vector<uint8_t>*>(refcon);
  int32_t time = 0;
  if (m.data.size() >= kCCAttachBytes) std::memcpy(&time, m.data.data() + CC_OFFSET(currentTime), 4);
  reply->type = time == 300 ? QVFourCC("TEXT") : kPLTypeBytes;
  reply->data = frame->data();
  reply->size = time == 100 ? kFrameBytes - 1 : time == 200 ? kFrameBytes + 4 : kFrameBytes;
  return kQVNoErr;
}

TEST(BlockChecks, AFrameReplyOfAnyOtherLengthOrTypeIsNoFrame) {
  ExchangeEnvironment env;
  HandMadeBlock b(env.key);
  b.block->lastFrameTime = 1000;
  b.block->requestsByMessage = 0xFFFFFFFFu;
  std::vector<uint8_t> later(kFrameBytes + 4);
  for (size_t i = 0; i < later.size(); ++i) later[i] = uint8_t(i * 13 + 1);
  ASSERT_EQ(PLRouteInstallHandler(QVFourCC("VLae"), QVFourCC("VLgf"), replyByTime, &later), kQVNoErr);
  std::atomic<bool> stop{false};
  std::thread server([&] {
    while (!stop) PLRouteServe(0.02);
  });
  env.script("wait-exchange\nrequest-frame 100\nrequest-frame 200\nrequest-frame 300\nrequest-frame 400\nok\nquit\n");
  EXPECT_EQ(runApplication(), 0) << env.logText();
  stop = true;
  server.join();
  PLRouteRemoveHandler(QVFourCC("VLae"), QVFourCC("VLgf"));
  PLRouteClose();
  EXPECT_EQ(env.logValue("request 100 "), "none") << "a byte short";
  EXPECT_EQ(env.logValue("request 200 "), "none") << "longer than the frame";
  EXPECT_EQ(env.logValue("request 300 "), "none") << "not bytes";
  EXPECT_EQ(env.logValue("request 400 "), expectedFrame(std::vector<uint8_t>(later.begin(), later.begin() + kFrameBytes)));
}

TEST(BlockChecks, APlugInThatStopsSendingChunksFailsTheImport) {
  ExchangeEnvironment env;
  HandMadeBlock b(env.key);
  b.block->flags = kCCFlagInline | kCCFlagMoreChunks;
  b.block->chunkSize = b.block->bytesNow = uint32_t(kRowBytes) * 10;
  env.script("wait-exchange\nok\nquit\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(runApplication(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
  EXPECT_EQ(b.rawState(), uint32_t(kCCStateFailed));
  EXPECT_NE(env.logText().find("Unable to start user interface."), std::string::npos) << env.logText();
}

TEST(BlockChecks, TheFirstPictureShowsTheBlocksCorrection) {
  ExchangeEnvironment env;
  HandMadeBlock b(env.key);
  // A grey picture.
  b.block->settings.hslEnable = 1;
  b.block->settings.hslControlsEnable = 1;
  b.block->settings.hsl[0].enable = 1;
  b.block->settings.hsl[0].saturation = 0;
  env.script("wait-exchange\nresult-pixel 30 5\ncancel\nquit\n");
  EXPECT_EQ(runApplication(), 0) << env.logText();
  const std::string pixel = env.logValue("result 30 5 ");
  ASSERT_EQ(pixel.size(), 8u) << env.logText();
  EXPECT_EQ(pixel.substr(2, 2), pixel.substr(4, 2));
  EXPECT_EQ(pixel.substr(4, 2), pixel.substr(6, 2)) << pixel;
}

}  // namespace
