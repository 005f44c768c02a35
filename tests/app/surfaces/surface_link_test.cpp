#include "app/surfaces/surface_link.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/state/folder_context.h"
#include "app/surfaces/surface_midi.h"
#include "app/surfaces/surface_start.h"
#include "settings/prefs.h"
#include "platform/alert_script.h"
#include "platform/tcp_peer_internal.h"
#include "platform/ui/ui_loop.h"
#include "tests/app/surfaces/surface_fake_driver.h"
#include "tests/other_user.h"
#include "tools/fake_surface/fake_surface.h"

namespace {

std::vector<std::pair<int16_t, int32_t>> gEvents;
void Record(int16_t code, int32_t value, int32_t) { gEvents.emplace_back(code, value); }

}  // namespace

TEST(SurfaceMIDI, DecodeTable) {
  struct Case {
    uint8_t b[3];
    bool taken;
    int16_t code;
    int32_t value;
  } cases[] = {
      {{0xB6, 0x05, 0x7F}, true, 90, -1},   {{0xB6, 0x05, 0x40}, true, 90, -64},
      {{0xB6, 0x05, 0x3F}, true, 90, 63},   {{0xB6, 0x00, 0x00}, true, 74, 0},
      {{0xB6, 0x01, 0x0D}, true, 87, 1},    {{0xB6, 0x02, 0x17}, true, 512, 2},
      {{0xB6, 0x02, 0x0E}, false, 0, 0},    {{0xB6, 0x0C, 0x01}, true, 0, 1},
      {{0xB6, 0x10, 0x02}, true, 94, 2},    {{0xB6, 0x11, 0x02}, true, 96, 2},
      {{0xB6, 0x18, 0x7E}, true, 101, -2},  {{0xB6, 0x19, 0x00}, false, 0, 0},
      {{0xB5, 0x03, 0x00}, true, 115, 1},   {{0xB5, 0x02, 0x0D}, true, 114, 0},
      {{0xB5, 0x02, 0x0E}, false, 0, 0},    {{0xB5, 0x08, 0x01}, true, 103, 1},
      {{0xB5, 0x10, 0x41}, true, 125, -63}, {{0xB5, 0x11, 0x00}, false, 0, 0},
      {{0x80, 0x01, 0x7F}, true, 512, 1},   {{0x80, 0x02, 0x10}, true, 115, 2},
      {{0x80, 0x00, 0x0F}, true, 0, 0},     {{0x80, 0x01, 0x1D}, true, 114, 1},
      {{0x80, 0x01, 0x1E}, false, 0, 0},    {{0x80, 0x03, 0x01}, true, 88, 1},
      {{0x80, 0x1F, 0x01}, true, 0, 1},     {{0x80, 0x20, 0x7F}, true, 103, -1},
      {{0x80, 0x28, 0x01}, true, 125, 1},   {{0x80, 0x29, 0x01}, false, 0, 0},
      {{0x90, 0x01, 0x01}, false, 0, 0},    {{0xB6, 0xFF, 0xFF}, false, 0, 0},
  };
  for (const Case& c : cases) {
    int16_t code = -7;
    int32_t value = -7;
    EXPECT_EQ(c.taken, SurfaceDecodeMIDI(c.b, 3, &code, &value)) << int(c.b[0]) << " " << int(c.b[1]) << " " << int(c.b[2]);
    if (c.taken) {
      EXPECT_EQ(c.code, code) << int(c.b[1]) << " " << int(c.b[2]);
      EXPECT_EQ(c.value, value) << int(c.b[1]) << " " << int(c.b[2]);
    }
  }
  const uint8_t two[3] = {0xB6, 0x05, 0x7F};
  int16_t code;
  int32_t value;
  EXPECT_FALSE(SurfaceDecodeMIDI(two, 2, &code, &value));
}

TEST(SurfaceLink, DriverEventsReachTheCallbackOnlyWhileConnected) {
  gEvents.clear();
  SurfaceDriverSetSender(nullptr);
  SurfaceLinkConnect(1, "", 0);  // no driver answers: not connected
  EXPECT_FALSE(SurfaceLinkIsConnected());
  SurfaceLinkSetCallback(Record);
  SurfaceDriverEvent button;
  button.eventClass = kSurfaceDriverClass;
  button.eventID = QVFourCC("JBtn");
  button.AddLong(QVFourCC("CtlN"), QVFourCC("long"), 0x10053);
  button.AddLong(QVFourCC("CVal"), QVFourCC("long"), 1);
  EXPECT_EQ(kQVNoErr, SurfaceLinkHandleEvent(button, 1000));
  EXPECT_TRUE(gEvents.empty());

  // A status reply with the wrong return id or length changes nothing.
  SurfaceDriverEvent answer;
  answer.eventClass = QVFourCC("aevt");
  answer.eventID = QVFourCC("ansr");
  answer.returnID = 0x1234;
  const uint32_t shortRecord[6] = {};
  answer.AddBytes(QVFourCC("StDt"), QVFourCC("TEXT"), shortRecord, sizeof shortRecord);
  EXPECT_EQ(kQVNoErr, SurfaceLinkHandleEvent(answer, 1007));
  EXPECT_FALSE(SurfaceLinkIsConnected());
  answer.params.clear();
  const uint32_t record[7] = {0x70001, 0x20008, 3, 0x1FF, 0x102, 3, 4};
  answer.AddBytes(QVFourCC("StDt"), QVFourCC("TEXT"), record, sizeof record);
  // An answer to another request is taken as read and ignored; a status
  // answer without its record is a parameter that cannot be read.
  answer.returnID = 1;
  EXPECT_EQ(kQVNoErr, SurfaceLinkHandleEvent(answer, 1007));
  EXPECT_FALSE(SurfaceLinkIsConnected());
  SurfaceDriverEvent bare = answer;
  bare.params.clear();
  EXPECT_EQ(kQVNoErr, SurfaceLinkHandleEvent(bare, 1007));
  bare.returnID = 0x1234;
  EXPECT_EQ(-1701, SurfaceLinkHandleEvent(bare, 1007));
  EXPECT_FALSE(SurfaceLinkIsConnected());
  answer.returnID = 0x1234;
  EXPECT_EQ(kQVNoErr, SurfaceLinkHandleEvent(answer, 1007));
  ASSERT_TRUE(SurfaceLinkIsConnected());
  EXPECT_EQ(1, SurfaceLinkGetStatus().words[0]);
  EXPECT_EQ(8, SurfaceLinkGetStatus().words[1]);
  EXPECT_EQ(0xFF, SurfaceLinkGetStatus().bytes[0]);
  EXPECT_EQ(2, SurfaceLinkGetStatus().bytes[1]);

  EXPECT_EQ(kQVNoErr, SurfaceLinkHandleEvent(button, 1000));
  SurfaceDriverEvent wheel;
  wheel.AddLong(QVFourCC("CVal"), QVFourCC("long"), -3);
  EXPECT_EQ(kQVNoErr, SurfaceLinkHandleEvent(wheel, 1001));
  EXPECT_EQ(kQVNoErr, SurfaceLinkHandleEvent(wheel, 1002));
  EXPECT_EQ(kQVNoErr, SurfaceLinkHandleEvent(button, 1005));  // read and ignored
  SurfaceDriverEvent raw;
  raw.AddBytes(QVFourCC("JRaw"), QVFourCC("TEXT"), "\xB6\x05", 2);  // two bytes: ignored
  EXPECT_EQ(kQVNoErr, SurfaceLinkHandleEvent(raw, 1008));
  raw.params.clear();
  raw.AddBytes(QVFourCC("JRaw"), QVFourCC("TEXT"), "\xB6\x05\x7F", 3);
  EXPECT_EQ(kQVNoErr, SurfaceLinkHandleEvent(raw, 1008));
  const std::vector<std::pair<int16_t, int32_t>> expected = {{0x53, 1}, {24, -3}, {26, -3}, {90, -1}};
  EXPECT_EQ(expected, gEvents);

  EXPECT_EQ(kQVErrEventNotHandled, SurfaceLinkHandleEvent(button, 999));
  EXPECT_EQ(kQVErrEventNotHandled, SurfaceLinkHandleEvent(button, 1009));
  EXPECT_EQ(-1701, SurfaceLinkHandleEvent(wheel, 1000));  // no CtlN
  SurfaceLinkSetCallback(nullptr);
}

TEST(SurfaceLink, OutgoingDriverEvents) {
  FakeDriver::Connect();
  ASSERT_TRUE(SurfaceLinkIsConnected());
  SurfaceLinkSetLight(30, 5);
  ASSERT_EQ(1u, FakeDriver::Lights().size());
  EXPECT_EQ(std::make_pair(30, 1), FakeDriver::Lights()[0]);

  std::vector<uint8_t> big(1025, 0x41);
  FakeDriver::Clear();
  SurfaceLinkWriteRaw(big.data(), big.size());
  EXPECT_TRUE(FakeDriver::RawWrites().empty());
  SurfaceLinkWriteRaw(big.data(), 1024);
  ASSERT_EQ(1u, FakeDriver::RawWrites().size());

  FakeDriver::Clear();
  const uint8_t line0[] = {8, 'Q', 'u', 'o', 'r', 'v', 'a', 'n', 'e'}, line1[] = {0};
  SurfaceLinkWriteLCD(line0, 1, line1, 1);
  SurfaceLinkWriteTimecode(0x01020304);
  ASSERT_EQ(3u, FakeDriver::Events().size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(line0), 9), FakeDriver::Events()[0].Find(QVFourCC("JPSt"))->bytes);
  EXPECT_EQ(1u, FakeDriver::Events()[1].Find(QVFourCC("JPSt"))->bytes.size());
  int32_t tc = 0;
  EXPECT_TRUE(FakeDriver::Events()[2].GetLong(QVFourCC("JTCd"), &tc));
  EXPECT_EQ(0x01020304, tc);
}

TEST(SurfaceLink, AddressesThatDoNotLeadAnywhereSayWhy) {
  PLAlertScriptBegin();
  SurfaceLinkConnect(kSurfaceLinkNetwork, "no.such.host.invalid", 23);
  EXPECT_FALSE(SurfaceLinkIsConnected());
  EXPECT_FALSE(SurfaceLinkHasSocket());
  // Nothing listens on this port of the loopback address.
  SurfaceLinkConnect(kSurfaceLinkNetwork, "127.0.0.1", 1);
  EXPECT_FALSE(SurfaceLinkIsConnected());
  EXPECT_FALSE(SurfaceLinkHasSocket());
  const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
  PLAlertScriptEnd();
  ASSERT_EQ(2u, alerts.size());
  EXPECT_EQ("Invalid control surface IP address \"no.such.host.invalid\"\n", alerts[0].message);
  EXPECT_EQ("Unable to connect to control surface IP address \"127.0.0.1\"\n", alerts[1].message);
  SurfaceLinkDisconnect();
}

// The surface's protocol has no password: a program of another user that
// listens on the surface's port of this machine first would be given the
// displays and lights and could move the grade. The link does not take it,
// whether it listens at the loopback address, at every IPv4 address or at
// every IPv6 address (which takes IPv4 connections too), and says who
// holds the port.
TEST(SurfaceLink, AListenerOfAnotherUserOnThisMachineIsNotTaken) {
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  for (const char* address : {"127.0.0.1", "0.0.0.0", "::"}) {
    SCOPED_TRACE(address);
    int portPipe[2];
    ASSERT_EQ(pipe(portPipe), 0);
    OtherUserProcess other(
        [&] {
          const bool six = std::strchr(address, ':') != nullptr;
          const int fd = socket(six ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
          sockaddr_storage at{};
          socklen_t size = 0;
          if (six) {
            auto& in6 = reinterpret_cast<sockaddr_in6&>(at);
            in6.sin6_family = AF_INET6;
            in6.sin6_addr = in6addr_any;
            const int no = 0;
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
            size = sizeof in6;
          } else {
            auto& in = reinterpret_cast<sockaddr_in&>(at);
            in.sin_family = AF_INET;
            inet_pton(AF_INET, address, &in.sin_addr);
            size = sizeof in;
          }
          if (bind(fd, reinterpret_cast<sockaddr*>(&at), size) != 0 || listen(fd, 4) != 0 ||
              getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return false;
          const uint16_t port = ntohs(six ? reinterpret_cast<sockaddr_in6&>(at).sin6_port
                                          : reinterpret_cast<sockaddr_in&>(at).sin_port);
          return write(portPipe[1], &port, sizeof port) == ssize_t(sizeof port);
        },
        true);
    close(portPipe[1]);
    uint16_t port = 0;
    ASSERT_EQ(read(portPipe[0], &port, sizeof port), ssize_t(sizeof port));
    close(portPipe[0]);
    ASSERT_TRUE(other.planted);
    PLAlertScriptBegin();
    SurfaceLinkConnect(kSurfaceLinkNetwork, "127.0.0.1", port);
    EXPECT_FALSE(SurfaceLinkIsConnected());
    EXPECT_FALSE(SurfaceLinkHasSocket());
    const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
    PLAlertScriptEnd();
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ("Unable to connect to control surface IP address \"127.0.0.1\": port " + std::to_string(port) +
                  " is held by another user (user id 65534)\n",
              alerts[0].message);
    SurfaceLinkDisconnect();
  }
}

namespace {

// A listener on a free port of the loopback address; its port.
int LoopbackListener(uint16_t* port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&at), size) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
    return -1;
  *port = ntohs(at.sin_port);
  return listener;
}

constexpr const char* kStalled = "The control surface stopped taking messages and has been disconnected.\n";

}  // namespace

// A port of this machine whose holder the system's tables don't show
// (they can't be read here) may be another user's: it is refused as one.
TEST(SurfaceLink, AListenerWhoseOwnerCannotBeToldIsNotTaken) {
  uint16_t port = 0;
  const int listener = LoopbackListener(&port);
  ASSERT_GE(listener, 0);
  const std::string none = ::testing::TempDir() + "/surface_link_no_such_table";
  PLTcpSetTableSources(none.c_str(), none.c_str(), 0);
  PLAlertScriptBegin();
  SurfaceLinkConnect(kSurfaceLinkNetwork, "127.0.0.1", port);
  PLTcpSetTableSources(nullptr, nullptr, 0);
  EXPECT_FALSE(SurfaceLinkIsConnected());
  EXPECT_FALSE(SurfaceLinkHasSocket());
  const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
  PLAlertScriptEnd();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Unable to connect to control surface IP address \"127.0.0.1\": the system does not tell who holds port " +
                std::to_string(port) + ", so it may be another user\n",
            alerts[0].message);
  // With the tables read, the same listener (ours) is taken.
  PLAlertScriptBegin();
  SurfaceLinkConnect(kSurfaceLinkNetwork, "127.0.0.1", port);
  EXPECT_TRUE(SurfaceLinkIsConnected());
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
  PLAlertScriptEnd();
  SurfaceLinkDisconnect();
  close(listener);
}

// A surface that stays connected but stops reading cannot hold the program
// up: sending never waits (what the socket can't take waits in a queue and
// the rest is dropped), so the loop's clock does not move while the
// program sends. Once the queue has stayed full for the send time-out on
// that clock, though the surface takes a little now and then, the link is
// closed and the user told once; later messages go nowhere.
TEST(SurfaceLink, ASurfaceThatStopsReadingIsDisconnected) {
  TKUseFakeClock(true);
  uint16_t port = 0;
  const int listener = LoopbackListener(&port);
  ASSERT_GE(listener, 0);
  PLAlertScriptBegin();
  SurfaceLinkConnect(kSurfaceLinkNetwork, "127.0.0.1", port);
  const int surface = accept(listener, nullptr, nullptr);
  ASSERT_GE(surface, 0);
  ASSERT_TRUE(SurfaceLinkIsConnected());

  // Far more than the two sides' buffers and the queue hold.
  const std::vector<uint8_t> lights(64 * 1024, 0x90);
  for (int sent = 0; sent < 400; ++sent) SurfaceLinkWriteRaw(lights.data(), lights.size());
  EXPECT_TRUE(SurfaceLinkIsConnected());
  EXPECT_GT(SurfaceLinkWaitingBytes(), kSurfaceSendQueueBytes / 2);
  EXPECT_EQ(TKNow(), 0.0) << "sending waited";

  // A little taken just inside the time-out, and more sent: still full.
  char taken[4096];
  ASSERT_GT(recv(surface, taken, sizeof taken, 0), 0);
  TKRunOnce(0);
  TKAdvanceClock(kSurfaceSendTimeout - 0.1);
  SurfaceLinkWriteRaw(lights.data(), lights.size());
  EXPECT_TRUE(SurfaceLinkIsConnected());
  EXPECT_TRUE(PLAlertScriptRecorded().empty());

  TKAdvanceClock(0.2);
  EXPECT_FALSE(SurfaceLinkIsConnected());
  EXPECT_FALSE(SurfaceLinkHasSocket());
  EXPECT_EQ(SurfaceLinkWaitingBytes(), 0u);
  SurfaceLinkWriteRaw(lights.data(), lights.size());
  TKAdvanceClock(5);
  const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
  PLAlertScriptEnd();
  TKUseFakeClock(false);
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ(kStalled, alerts[0].message);
  close(surface);
  close(listener);
  SurfaceLinkDisconnect();
}

// A surface that reads what it is sent, however slowly it starts, gets
// every message whole and in order from the queue, and stays connected.
TEST(SurfaceLink, WhatWaitsForTheSurfaceArrivesInOrder) {
  uint16_t port = 0;
  const int listener = LoopbackListener(&port);
  ASSERT_GE(listener, 0);
  PLAlertScriptBegin();
  SurfaceLinkConnect(kSurfaceLinkNetwork, "127.0.0.1", port);
  const int surface = accept(listener, nullptr, nullptr);
  ASSERT_GE(surface, 0);
  std::vector<uint8_t> received;
  // Numbered messages until some wait in the queue, short of filling it.
  std::string sent;
  for (uint32_t n = 0; SurfaceLinkWaitingBytes() < kSurfaceSendQueueBytes / 4 && n < 100000; ++n) {
    std::string message(1000, char('A' + n % 26));
    std::memcpy(message.data(), &n, sizeof n);
    SurfaceLinkWriteRaw(message.data(), message.size());
    sent += message;
  }
  ASSERT_GT(SurfaceLinkWaitingBytes(), 0u);
  std::thread reader([&] {
    char buffer[65536];
    while (received.size() < sent.size()) {
      const ssize_t n = recv(surface, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received.insert(received.end(), buffer, buffer + n);
    }
  });
  EXPECT_TRUE(TKRunUntil([] { return SurfaceLinkWaitingBytes() == 0; }, 60));
  reader.join();
  EXPECT_TRUE(SurfaceLinkIsConnected());
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
  PLAlertScriptEnd();
  ASSERT_EQ(received.size(), sent.size());
  EXPECT_TRUE(std::equal(received.begin(), received.end(), sent.begin(),
                         [](uint8_t a, char b) { return a == uint8_t(b); }));
  close(surface);
  close(listener);
  SurfaceLinkDisconnect();
}

// A test's fresh application is a fresh set of records: disposing them with
// the network link open ends the link (the surface sees it close) and the
// next use finds a link that was never connected.
TEST(SurfaceLink, AFreshApplicationEndsTheOpenLinkAndStartsUnconnected) {
  std::string error;
  auto fake = FakeSurfaceOpen(0, &error);
  ASSERT_TRUE(fake) << error;
  SurfaceLinkConnect(kSurfaceLinkNetwork, "127.0.0.1", FakeSurfacePort(fake.get()));
  ASSERT_TRUE(FakeSurfaceAccept(fake.get(), 10.0));
  ASSERT_TRUE(SurfaceLinkIsConnected());
  ASSERT_TRUE(SurfaceLinkHasSocket());

  UIDisposeContexts();
  EXPECT_FALSE(SurfaceLinkIsConnected());
  EXPECT_FALSE(SurfaceLinkHasSocket());
  EXPECT_EQ(0, SurfaceLinkGetStatus().words[0]);
  // The surface's reader sees the end of the stream; the deadline is only
  // an outer bound for a machine that is very busy.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!FakeSurfaceClosedByPeer(fake.get()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(FakeSurfaceClosedByPeer(fake.get()));
}

TEST(SurfaceStartStop, SurfaceKindOneMeansNoSurface) {
  FakeDriver::Connect();
  ASSERT_TRUE(SurfaceLinkIsConnected());
  const int32_t kind = gPrefsSettings.controlSurfaceMode;
  gPrefsSettings.controlSurfaceMode = 1;
  EXPECT_FALSE(SurfaceIsConnected());
  SurfaceConnect();
  SurfaceStart();
  EXPECT_TRUE(FakeDriver::Events().empty());
  EXPECT_EQ(0, SurfaceTimerCount());
  gPrefsSettings.controlSurfaceMode = kind;
  SurfaceDriverSetSender(nullptr);
}
