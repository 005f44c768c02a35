// The message route between our programs: events and replies between two
// processes, refusals of other users and of malformed messages, and waits
// that end when the peer ends or stops answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/byte_order.h"
#include "platform/log.h"
#include "platform/message_route.h"
#include "platform/message_route_internal.h"
#include "platform/private_folder.h"
#include "tests/other_user.h"
#include "tests/scratch_folder.h"

namespace {

constexpr uint32_t kClass = QVFourCC("tEst");
constexpr uint32_t kEcho = QVFourCC("echo");
constexpr uint32_t kHang = QVFourCC("hang");
constexpr uint32_t kDie = QVFourCC("die!");

// Replies with the bytes reversed and the status 7.
QVStatus echoHandler(const PLMessage& m, PLDescriptor* reply, void* refcon) {
  auto* kept = static_cast<std::vector<uint8_t>*>(refcon);
  kept->assign(m.data.rbegin(), m.data.rend());
  reply->type = QVFourCC("rvrs");
  reply->data = kept->data();
  reply->size = kept->size();
  return 7;
}

QVStatus hangHandler(const PLMessage&, PLDescriptor*, void*) {
  pause();
  return 0;
}

QVStatus dieHandler(const PLMessage&, PLDescriptor*, void*) { _exit(0); }

// A child process that opens its route with the three handlers and serves
// it for `seconds`, or until it has handled `events` (0: no such end); its
// exit status is the number of events handled.
struct RouteChild {
  pid_t pid = -1;
  PLProcessSerial serial = 0;

  explicit RouteChild(double seconds, int events = 0) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      static std::vector<uint8_t> kept;
      // Without its handlers the child says nothing, and the test finds no route.
      if (PLRouteInstallHandler(kClass, kEcho, echoHandler, &kept) != kQVNoErr ||
          PLRouteInstallHandler(kClass, kHang, hangHandler, nullptr) != kQVNoErr ||
          PLRouteInstallHandler(kClass, kDie, dieHandler, nullptr) != kQVNoErr)
        _exit(101);
      const char one = 1;
      if (write(ready[1], &one, 1) != 1) _exit(100);
      int handled = 0;
      const double end = PLRouteNow() + seconds;
      // Served in short turns, so that it ends soon after its last event.
      while (PLRouteNow() < end && (events == 0 || handled < events))
        handled += PLRouteServe(std::min(0.05, end - PLRouteNow()));
      _exit(handled);
    }
    close(ready[1]);
    char byte = 0;
    if (read(ready[0], &byte, 1) == 1) serial = PLProcessSerialOf(pid);
    close(ready[0]);
  }
  int handled() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~RouteChild() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

PLDescriptor bytes(const std::vector<uint8_t>& v) {
  PLDescriptor d;
  d.type = kPLTypeBytes;
  d.data = v.data();
  d.size = v.size();
  return d;
}

// Connects straight to the route at `path`, as a program outside ours might.
int rawConnect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (path.empty() || PLRouteAttach(fd, path, false) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int rawConnect(pid_t pid) { return rawConnect(PLRoutePath(pid, nullptr)); }

std::vector<uint8_t> header(uint32_t magic, uint32_t kind, uint32_t id, uint32_t length) {
  std::vector<uint8_t> h(kPLRouteHeaderBytes);
  PLRouteHeader r;
  r.kind = kind;
  r.eventClass = kClass;
  r.eventID = id;
  r.type = kPLTypeBytes;
  r.length = length;
  PLRouteEncodeHeader(r, h.data());
  QVWriteBE32(h.data(), magic);
  return h;
}

TEST(MessageRoute, EventsAndRepliesTravelBetweenProcesses) {
  // Served until its four events are handled, however busy the machine.
  RouteChild child(120.0, 4);
  ASSERT_NE(child.serial, 0u);
  const std::vector<uint8_t> sent = {1, 2, 3, 4, 5};
  PLReply reply;
  EXPECT_EQ(PLRouteSend(child.serial, kClass, kEcho, bytes(sent), &reply), 7);
  EXPECT_EQ(reply.status, 7);
  EXPECT_EQ(reply.type, QVFourCC("rvrs"));
  EXPECT_EQ(reply.data, (std::vector<uint8_t>{5, 4, 3, 2, 1}));

  // A large descriptor arrives whole.
  std::vector<uint8_t> big(3 << 20);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  ASSERT_EQ(PLRouteSend(child.serial, kClass, kEcho, bytes(big), &reply), 7);
  ASSERT_EQ(reply.data.size(), big.size());
  EXPECT_TRUE(std::equal(big.rbegin(), big.rend(), reply.data.begin()));

  // No handler for the pair: answered, not handled.
  EXPECT_EQ(PLRouteSend(child.serial, kClass, QVFourCC("none"), bytes(sent), &reply), kQVErrEventNotHandled);
  // Without a reply the send returns once written; the event is still handled.
  EXPECT_EQ(PLRouteSend(child.serial, kClass, kEcho, bytes(sent), nullptr), kQVNoErr);

  // The sender's release procedure runs once, after the send.
  static int released = 0;
  PLDescriptor d = bytes(sent);
  d.release = [](const uint8_t*, void*) { ++released; };
  EXPECT_EQ(PLRouteSend(child.serial, kClass, kEcho, d, &reply), 7);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(child.handled(), 4);
}

TEST(MessageRoute, NoProcessOrNoRouteIsReportedAtOnce) {
  PLReply reply;
  EXPECT_EQ(PLRouteSend(0, kClass, kEcho, PLDescriptor{}, &reply), kPLErrNoProcess);
  // A live process without a route.
  const pid_t quiet = fork();
  if (quiet == 0) {
    pause();
    _exit(0);
  }
  EXPECT_EQ(PLRouteSend(PLProcessSerialOf(quiet), kClass, kEcho, PLDescriptor{}, &reply), kPLErrNoProcess);
  kill(quiet, SIGKILL);
  waitpid(quiet, nullptr, 0);
}

TEST(MessageRoute, MalformedMessagesAreRefusedAndTheRouteServesOn) {
  RouteChild child(120.0, 1);
  ASSERT_NE(child.serial, 0u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"wrong magic", header(QVFourCC("VLrx"), kPLRouteEventWithReply, kEcho, 0)},
      {"a reply where an event belongs", header(kPLRouteMagic, kPLRouteReply, kEcho, 0)},
      {"an unknown kind", header(kPLRouteMagic, 9, kEcho, 0)},
      {"a length past the limit", header(kPLRouteMagic, kPLRouteEventWithReply, kEcho, uint32_t(kPLRouteMaxData + 1))},
      {"the largest length, no data", header(kPLRouteMagic, kPLRouteEventWithReply, kEcho, 0xFFFFFFFFu)},
      {"a cut-off header", std::vector<uint8_t>{0x56, 0x4C, 0x72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = rawConnect(child.pid);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
    shutdown(fd, SHUT_WR);
    char answer = 0;
    EXPECT_EQ(read(fd, &answer, 1), 0) << "closed without an answer";
    close(fd);
  }
  const std::vector<uint8_t> sent = {9};
  PLReply reply;
  EXPECT_EQ(PLRouteSend(child.serial, kClass, kEcho, bytes(sent), &reply), 7);
  EXPECT_EQ(child.handled(), 1) << "no malformed message reached a handler";
}

TEST(MessageRoute, WaitsEndWhenThePeerEndsOrStopsAnswering) {
  // Both children serve until the test ends them; the statuses say why each
  // wait ended, the clock only keeps generous bounds.
  RouteChild child(120.0);
  ASSERT_NE(child.serial, 0u);
  PLReply reply;
  // The receiver stops answering: the sender's time-out ends the wait.
  double start = PLRouteNow();
  EXPECT_EQ(PLRouteSend(child.serial, kClass, kHang, PLDescriptor{}, &reply, 0.3), kQVErrTimeout);
  EXPECT_LT(PLRouteNow() - start, 10.0);

  // The receiver ends during the exchange: the wait ends by the broken
  // connection, before its time-out.
  RouteChild dying(120.0);
  ASSERT_NE(dying.serial, 0u);
  start = PLRouteNow();
  EXPECT_EQ(PLRouteSend(dying.serial, kClass, kDie, PLDescriptor{}, &reply, 30.0), kPLErrConnection);
  EXPECT_LT(PLRouteNow() - start, 20.0);

  // The idle procedure runs while waiting and may give up.
  static int idles = 0;
  auto giveUp = [](int32_t* ticks, void*) {
    *ticks = 1;
    return ++idles >= 3;
  };
  EXPECT_EQ(PLRouteSend(child.serial, kClass, kHang, PLDescriptor{}, &reply, 30.0, giveUp, nullptr),
            kQVErrCancelled);
  EXPECT_EQ(idles, 3);
}

TEST(MessageRoute, ASenderEndingMidMessageEndsTheReceiversRead) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // A header that promises 1,000 bytes, then the sender is gone.
  const std::vector<uint8_t> h = header(kPLRouteMagic, kPLRouteEventWithReply, kEcho, 1000);
  ASSERT_EQ(write(fds[1], h.data(), h.size()), ssize_t(h.size()));
  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  close(fds[1]);
  PLRouteHeader got;
  std::vector<uint8_t> data;
  const double start = PLRouteNow();
  EXPECT_EQ(PLRouteReadMessage(fds[0], start + 10.0, &got, &data), kPLErrConnection);
  EXPECT_LT(PLRouteNow() - start, 1.0);
  close(fds[0]);
}

// The temporary folder pointed at a scratch folder others may write in (as
// /tmp is), with no runtime folder, for the length of a test.
struct PrivateTemp {
  std::string folder;
  std::string saved;
  bool hadRuntime = false;
  std::string runtime;
  explicit PrivateTemp(const char* name) {
    folder = MakeScratchFolder(name);
    std::filesystem::permissions(folder, std::filesystem::perms(01777));
    setenv("VELMORA_TEMP", folder.c_str(), 1);
    if (const char* r = std::getenv("XDG_RUNTIME_DIR")) {
      hadRuntime = true;
      runtime = r;
    }
    unsetenv("XDG_RUNTIME_DIR");
  }
  ~PrivateTemp() {
    unsetenv("VELMORA_TEMP");
    if (hadRuntime) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // The fixed name used only when the user has no folder of its own to keep
  // the private folder's link in.
  std::string fixedFolder() const { return folder + "/velmora-" + std::to_string(geteuid()); }
};

// The user's support folder pointed at a folder of the test's, closed to
// others (`open`: others may write in it), for the length of a test.
struct SupportFolder {
  std::string folder;
  std::string saved;
  explicit SupportFolder(const std::string& path, bool open = false) : folder(path) {
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(open ? 0777 : 0700));
    saved = std::getenv("VELMORA_USER_SUPPORT") ? std::getenv("VELMORA_USER_SUPPORT") : "";
    setenv("VELMORA_USER_SUPPORT", folder.c_str(), 1);
  }
  ~SupportFolder() {
    if (saved.empty()) unsetenv("VELMORA_USER_SUPPORT");
    else setenv("VELMORA_USER_SUPPORT", saved.c_str(), 1);
  }
  std::string link() const { return folder + "/" + kPLPrivateFolderLink; }
};

// The folder of this process's route.
std::string routeFolder() {
  const std::string path = PLRoutePath(getpid(), nullptr);
  return path.empty() ? path : path.substr(0, path.rfind('/'));
}

std::string* gLogged = nullptr;
void keepLog(const char* tag, const char* text, void*) { *gLogged += std::string(tag) + ": " + text + "\n"; }

// The old route names lay in the abstract namespace, where any user could
// take the name of a process to come; a taken name there stops nothing now.
TEST(MessageRoute, ANameAnotherUserHoldsDoesNotStopTheRoute) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  PrivateTemp temp("route-taken");
  PLRouteClose();
  const std::string name = "velmora-route." + std::to_string(geteuid()) + "." + std::to_string(getpid());
  OtherUserProcess other(
      [&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path + 1, name.data(), name.size());
        return bind(fd, reinterpret_cast<sockaddr*>(&a), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) ==
                   0 &&
               listen(fd, 4) == 0;
      },
      true);
  ASSERT_TRUE(other.planted);
  EXPECT_EQ(PLRouteOpen(), kQVNoErr);
  EXPECT_TRUE(PLRouteIsOpen());
  PLRouteClose();
}

// Things that may stand at a name the private folder could have, none of
// them a private folder of this user.
struct Plant {
  const char* what;
  bool needsRoot;
  std::function<void(const std::string& path)> plant;
  const char* reason;
};

const std::vector<Plant>& plants() {
  static const std::vector<Plant> table = {
      {"made by another user", true,
       [](const std::string& path) {
         OtherUserProcess other([&] { return mkdir(path.c_str(), 0777) == 0 && chmod(path.c_str(), 0777) == 0; }, false);
         EXPECT_TRUE(other.planted);
       },
       "it belongs to another user"},
      {"open to others", false,
       [](const std::string& path) {
         ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
         ASSERT_EQ(chmod(path.c_str(), 0755), 0);
       },
       "other users may enter it (mode 0755)"},
      {"a link to a folder", false,
       [](const std::string& path) {
         const std::string target = path + ".target";
         ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
         ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
       },
       "it is a symbolic link"},
      {"a file", false, [](const std::string& path) { std::fclose(std::fopen(path.c_str(), "w")); },
       "it is not a folder"},
  };
  return table;
}

// Without a folder of the user's own for the link (the support folder is
// open to others), the fixed name in the temporary folder is used: a folder
// in its place that is not private is never used, and the refusal is said
// with its path and reason.
TEST(MessageRoute, WithoutAFolderOfTheUsersOwnAPlantedOrOpenFolderIsRefusedAndSaid) {
  for (const Plant& c : plants()) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0) continue;
    PrivateTemp temp("route-planted");
    SupportFolder support(temp.folder + "/open-support", true);
    c.plant(temp.fixedFolder());
    std::string log;
    gLogged = &log;
    PLSetLogSink(keepLog, nullptr);
    PLRouteClose();
    EXPECT_EQ(PLRouteOpen(), kQVErrIO);
    PLSetLogSink(nullptr, nullptr);
    gLogged = nullptr;
    EXPECT_FALSE(PLRouteIsOpen());
    EXPECT_NE(log.find("The message route can't be opened (" + temp.fixedFolder() + ": " + c.reason), std::string::npos)
        << log;
    PLRouteClose();
  }
}

// With the user's own support folder to keep its link in, the private
// folder has a name drawn at random: what stands at the fixed name, or at
// the name the link gave (the temporary folder emptied, the name taken
// meanwhile), costs only that name. A new folder is made, closed to others,
// and the link turned to it; the planted thing is left as it is.
TEST(MessageRoute, APlantedNameOnlyCostsThatName) {
  for (const Plant& c : plants()) {
    for (bool atLinkedName : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (atLinkedName ? " at the linked name" : " at the fixed name"));
      if (c.needsRoot && geteuid() != 0) continue;
      PrivateTemp temp("route-fresh");
      SupportFolder support(temp.folder + "/support");
      PLRouteClose();
      std::string planted = temp.fixedFolder();
      if (atLinkedName) {
        ASSERT_EQ(PLRouteOpen(), kQVNoErr);
        planted = routeFolder();
        PLRouteClose();
        std::filesystem::remove_all(planted);
      }
      c.plant(planted);
      ASSERT_EQ(PLRouteOpen(), kQVNoErr);
      EXPECT_TRUE(PLRouteIsOpen());
      const std::string folder = routeFolder();
      EXPECT_NE(folder, planted);
      EXPECT_EQ(folder.rfind(temp.folder + "/velmora-" + std::to_string(geteuid()) + "-", 0), 0u) << folder;
      std::string why;
      EXPECT_TRUE(PLIsPrivateToUser(folder.c_str(), true, &why)) << why;
      EXPECT_EQ(std::filesystem::read_symlink(support.link()).string(), folder);
      struct stat st {};
      EXPECT_EQ(lstat(planted.c_str(), &st), 0) << "the planted thing is left alone";
      PLRouteClose();
    }
  }
}

// Programs of the user that start together meet in one private folder,
// made by whichever comes first; later ones find it through the link.
TEST(MessageRoute, ProgramsOfTheUserMeetInOnePrivateFolder) {
  PrivateTemp temp("route-meet");
  SupportFolder support(temp.folder + "/support");
  constexpr int kPrograms = 6;
  int go[2], answers[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(answers), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kPrograms; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      close(go[1]);
      char byte;
      // Every child waits for the same moment: the end of the pipe.
      if (read(go[0], &byte, 1) != 0) _exit(2);
      std::string path;
      if (PLPrivateFolder(&path, nullptr) != kQVNoErr) _exit(3);
      path.resize(256, '\0');
      _exit(write(answers[1], path.data(), path.size()) == ssize_t(path.size()) ? 0 : 4);
    }
    children.push_back(child);
  }
  close(go[0]);
  close(go[1]);
  close(answers[1]);
  std::set<std::string> found;
  char path[256];
  while (read(answers[0], path, sizeof path) == ssize_t(sizeof path)) found.insert(std::string(path));
  close(answers[0]);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(found.size(), 1u) << "all in one folder";
  std::string mine;
  ASSERT_EQ(PLPrivateFolder(&mine, nullptr), kQVNoErr);
  EXPECT_EQ(mine, *found.begin()) << "and a later program in the same";
  size_t folders = 0;
  for (const auto& e : std::filesystem::directory_iterator(temp.folder))
    folders += e.path().filename().string().rfind("velmora-", 0) == 0;
  EXPECT_EQ(folders, 1u) << "no second folder made";
}

// A sender that connects and says nothing holds up neither the serving
// program nor the events of other senders.
TEST(MessageRoute, ASilentConnectionHoldsUpNoOne) {
  PrivateTemp temp("route-silent");
  static std::vector<uint8_t> kept;
  ASSERT_EQ(PLRouteInstallHandler(kClass, kEcho, echoHandler, &kept), kQVNoErr);
  const int silent = rawConnect(getpid());
  ASSERT_GE(silent, 0);
  const int talking = rawConnect(getpid());
  ASSERT_GE(talking, 0);
  const std::vector<uint8_t> h = header(kPLRouteMagic, kPLRouteEventNoReply, kEcho, 0);
  ASSERT_EQ(write(talking, h.data(), h.size()), ssize_t(h.size()));
  const double start = PLRouteNow();
  int handled = PLRouteServe(0);
  EXPECT_LT(PLRouteNow() - start, 0.5) << "serving waited on the silent sender";
  EXPECT_EQ(handled, 1);
  // Its event, once it comes, is served as well.
  ASSERT_EQ(write(silent, h.data(), h.size()), ssize_t(h.size()));
  const double end = PLRouteNow() + 5;
  while (handled < 2 && PLRouteNow() < end) handled += PLRouteServe(0.05);
  EXPECT_EQ(handled, 2);
  close(silent);
  close(talking);
  PLRouteRemoveHandler(kClass, kEcho);
  PLRouteClose();
}

// Another user's events are refused: the private folder keeps them from
// the socket, and with the folder and socket opened to them (by mistake or
// by hand) the route still closes each of their connections unanswered.
TEST(MessageRoute, EventsFromAnotherUserAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  for (bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "folder opened to them" : "private folder");
    // In a temporary folder every user may pass through, as /tmp.
    PrivateTemp temp("route-other");
    SupportFolder support(temp.folder + "/support");
    std::atomic<int> handled{0};
    static std::vector<uint8_t> kept;
    ASSERT_EQ(PLRouteInstallHandler(kClass, kEcho, echoHandler, &kept), kQVNoErr);
    const std::string path = PLRoutePath(getpid(), nullptr);
    ASSERT_FALSE(path.empty());
    const std::string folder = path.substr(0, path.rfind('/'));
    if (opened) {
      ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
      ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    }
    std::atomic<bool> stop{false};
    std::thread server([&] {
      while (!stop) handled += PLRouteServe(0.05);
    });
    const pid_t other = fork();
    if (other == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      // More connections than the route keeps waiting at once, each with a
      // whole event: none is answered.
      for (int i = 0; i < 40; ++i) {
        const int fd = rawConnect(path);
        if (fd < 0) _exit(opened ? 3 : 0);
        // The route may close before the event is written; either way no answer comes.
        const std::vector<uint8_t> h = header(kPLRouteMagic, kPLRouteEventWithReply, kEcho, 0);
        QVIgnoreStatus(int32_t(send(fd, h.data(), h.size(), MSG_NOSIGNAL)));
        char answer = 0;
        if (read(fd, &answer, 1) > 0) _exit(5);
        close(fd);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(other, &status, 0);
    stop = true;
    server.join();
    if (opened) chmod(folder.c_str(), 0700);
    PLRouteRemoveHandler(kClass, kEcho);
    PLRouteClose();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's connections were closed unanswered";
    EXPECT_EQ(handled.load(), 0);
  }
}

// Connections of the user's own that say nothing, more than the route
// keeps waiting at once, shut out no event: each newcomer takes the place
// of the oldest silent one, and an event written whole is served at once.
TEST(MessageRoute, SilentConnectionsShutOutNoEvent) {
  PrivateTemp temp("route-crowd");
  static std::vector<uint8_t> kept;
  ASSERT_EQ(PLRouteInstallHandler(kClass, kEcho, echoHandler, &kept), kQVNoErr);
  std::vector<int> silent;
  for (int i = 0; i < 96; ++i) {
    const int fd = rawConnect(getpid());
    ASSERT_GE(fd, 0) << i;
    silent.push_back(fd);
    // Taken off the listener's queue as a serving program does between waits.
    if (i % 8 == 7) {
      EXPECT_EQ(PLRouteServe(0), 0);
    }
  }
  const std::vector<uint8_t> h = header(kPLRouteMagic, kPLRouteEventNoReply, kEcho, 0);
  for (int round = 0; round < 3; ++round) {
    const int talking = rawConnect(getpid());
    ASSERT_GE(talking, 0);
    ASSERT_EQ(write(talking, h.data(), h.size()), ssize_t(h.size()));
    EXPECT_EQ(PLRouteServe(0), 1) << "round " << round;
    close(talking);
  }
  // The silent connections taken in first were closed to make room.
  size_t closed = 0;
  for (int fd : silent) {
    char byte = 0;
    closed += recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    close(fd);
  }
  EXPECT_GE(closed, silent.size() - 32);
  PLRouteRemoveHandler(kClass, kEcho);
  PLRouteClose();
}

// The socket files of processes that ended without removing theirs (killed)
// are removed when the next route opens; those of running processes, and
// anything that is not a socket, stay.
TEST(MessageRoute, SocketsOfEndedProcessesAreRemovedWhenARouteOpens) {
  PrivateTemp temp("route-stale");
  PLRouteClose();
  ASSERT_EQ(PLRouteOpen(), kQVNoErr);
  const std::string folder = routeFolder();
  PLRouteClose();
  RouteChild killed(120.0), running(120.0);
  ASSERT_NE(killed.serial, 0u);
  ASSERT_NE(running.serial, 0u);
  const std::string killedPath = PLRoutePath(killed.pid, nullptr);
  kill(killed.pid, SIGKILL);
  waitpid(killed.pid, nullptr, 0);
  const pid_t gone = killed.pid;
  killed.pid = -1;
  struct stat st {};
  ASSERT_EQ(lstat(killedPath.c_str(), &st), 0) << "a killed process leaves its socket";
  // A plain file at a route's name is no socket of ours.
  const std::string plain = folder + "/route.999999999";
  std::fclose(std::fopen(plain.c_str(), "w"));
  ASSERT_EQ(PLRouteOpen(), kQVNoErr);
  EXPECT_NE(lstat(killedPath.c_str(), &st), 0) << "the socket of process " << gone << " is removed";
  EXPECT_EQ(lstat(PLRoutePath(running.pid, nullptr).c_str(), &st), 0) << "a running process keeps its socket";
  EXPECT_EQ(lstat(plain.c_str(), &st), 0);
  const std::vector<uint8_t> sent = {1};
  PLReply reply;
  EXPECT_EQ(PLRouteSend(running.serial, kClass, kEcho, bytes(sent), &reply), 7) << "and its route works";
  PLRouteClose();
  EXPECT_NE(lstat(PLRoutePath(getpid(), nullptr).c_str(), &st), 0) << "a route closed removes its socket";
}

}  // namespace
