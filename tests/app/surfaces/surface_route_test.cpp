/*
 * Tests the route that carries driver events between this program and a separate driver process.
 * An event's return id and parameters are packed into a big-endian byte form and unpacked back,
 * and malformed buffers are refused. A packed button event sent to this program's own route
 * reaches the link callback once the route is served. With no driver program found, sending fails
 * and the link stays down, and a real child process running the fake surface under its own name
 * answers the status request and receives a light.
 */
#include "app/surfaces/surface_driver_route.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/surfaces/surface_link.h"
#include "platform/message_route.h"
#include "platform/processes.h"
#include "tests/app/surfaces/surface_fake_driver.h"
#include "tests/scratch_folder.h"

namespace {

// Holds each (code, value) pair the link callback receives, in order; the third argument is
// dropped, and tests that read it clear it first.
std::vector<std::pair<int16_t, int32_t>> gEvents;
void Record(int16_t code, int32_t value, int32_t) { gEvents.emplace_back(code, value); }

}  // namespace

TEST(SurfaceRoute, ParametersPackBigEndianAndUnpackToTheSame) {
  SurfaceDriverEvent e;
  e.returnID = 0x1234;
  e.AddLong(QVFourCC("CtlN"), QVFourCC("magn"), 0x01020304);
  e.AddBytes(QVFourCC("JPSt"), QVFourCC("TEXT"), "\x03" "abc", 4);
  const std::vector<uint8_t> packed = SurfaceRoutePack(e);
  // The return id comes first as key 'rtid', type 'shor', length 2, then 0x12 0x34, high byte
  // first; each parameter follows as key, type, a four-byte big-endian length and its data, so
  // CtlN gives length 0 0 0 4 then 1 2 3 4.
  const std::vector<uint8_t> head = {'r', 't', 'i', 'd', 's', 'h', 'o', 'r', 0, 0, 0, 2, 0x12, 0x34,
                                     'C', 't', 'l', 'N', 'm', 'a', 'g', 'n', 0, 0, 0, 4, 1, 2, 3, 4};
  ASSERT_GE(packed.size(), head.size());
  EXPECT_EQ(head, std::vector<uint8_t>(packed.begin(), packed.begin() + long(head.size())));
  SurfaceDriverEvent back;
  ASSERT_TRUE(SurfaceRouteUnpack(packed.data(), packed.size(), &back));
  EXPECT_EQ(0x1234, back.returnID);
  int32_t v = 0;
  EXPECT_TRUE(back.GetLong(QVFourCC("CtlN"), &v));
  EXPECT_EQ(0x01020304, v);
  EXPECT_EQ(std::string("\x03" "abc", 4), back.Find(QVFourCC("JPSt"))->bytes);

  // Lengths that run past the end, short headers and too many parameters are refused.
  std::vector<uint8_t> bad = packed;
  // Byte 11 is the low byte of the return id's length field, so the length becomes 255, far past
  // the end of the packed bytes.
  bad[11] = 0xFF;
  EXPECT_FALSE(SurfaceRouteUnpack(bad.data(), bad.size(), &back));
  // Five bytes are shorter than one twelve-byte header of key, type and length.
  EXPECT_FALSE(SurfaceRouteUnpack(packed.data(), 5, &back));
  std::vector<uint8_t> many;
  // Each of the 17 entries is a well-formed twelve-byte header with zero length, so only their
  // count is refused.
  for (int i = 0; i < 17; ++i) many.insert(many.end(), {'a', 'b', 'c', 'd', 'T', 'E', 'X', 'T', 0, 0, 0, 0});
  EXPECT_FALSE(SurfaceRouteUnpack(many.data(), many.size(), &back));
  // An empty buffer is accepted.
  EXPECT_TRUE(SurfaceRouteUnpack(nullptr, 0, &back));
}

TEST(SurfaceRoute, TheDriversEventsArriveOverTheRoute) {
  // The test plays the driver: its answer connects the link, then its
  // button event travels over this program's own route.
  FakeDriver::Connect();
  ASSERT_TRUE(SurfaceLinkIsConnected());
  ASSERT_TRUE(PLRouteIsOpen());
  gEvents.clear();
  SurfaceLinkSetCallback(Record);
  SurfaceDriverEvent button;
  button.AddLong(QVFourCC("CtlN"), QVFourCC("long"), 12);
  button.AddLong(QVFourCC("CVal"), QVFourCC("long"), 1);
  const std::vector<uint8_t> packed = SurfaceRoutePack(button);
  PLDescriptor d;
  d.type = kSurfaceRouteDescriptorType;
  d.data = packed.data();
  d.size = packed.size();
  // Sent to this process's own serial, so the route delivers it to this program; PLRouteServe then
  // handles it and the callback sees CtlN 12 with value 1.
  ASSERT_EQ(kQVNoErr, PLRouteSend(PLCurrentProcessSerial(), kSurfaceDriverClass, QVFourCC("JBtn"), d, nullptr));
  PLRouteServe(0.5);
  const std::vector<std::pair<int16_t, int32_t>> expected = {{12, 1}};
  EXPECT_EQ(expected, gEvents);
  SurfaceLinkSetCallback(nullptr);
  SurfaceDriverSetSender(nullptr);
}

TEST(SurfaceRoute, WithoutADriverNothingIsSentAndTheLinkStaysDown) {
  // Names the driver program to look for; with no program of that name, the status request gets no
  // answer and sends fail with kPLErrNoProcess.
  setenv("VELMORA_SURFACE_DRIVER", "no-such-surface-driver", 1);
  SurfaceDriverSetSender(SurfaceRouteSend);
  SurfaceLinkConnect(1, "", 0);
  EXPECT_FALSE(SurfaceLinkIsConnected());
  SurfaceDriverEvent e;
  EXPECT_EQ(kPLErrNoProcess, SurfaceRouteSend(e, nullptr));
  unsetenv("VELMORA_SURFACE_DRIVER");
  SurfaceDriverSetSender(nullptr);
}

// The fake surface plays the driver program in a process of its own: the
// link connects through its status answer and its lights reach it. The
// driver is found by its program's name, and other tests run the fake
// surface beside this one: the driver here is the fake surface under a name
// of its own.
TEST(SurfaceRoute, TheDriverProgramAnswersAndTakesTheLights) {
  // The process id keeps this name apart from fake surfaces that other tests run at the same time.
  const std::string name = "velmora-fake-driver-" + std::to_string(getpid());
  const std::string program = MakeScratchFolder("surface_route") + "/" + name;
  std::error_code linked;
  // Where a hard link can't be made, the program is copied instead.
  std::filesystem::create_hard_link(FAKE_SURFACE_PROGRAM, program, linked);
  if (linked) std::filesystem::copy_file(FAKE_SURFACE_PROGRAM, program);
  int out[2];
  ASSERT_EQ(0, pipe(out));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's standard output goes into the pipe, so the parent reads the driver's lines one
    // at a time.
    dup2(out[1], 1);
    close(out[0]);
    execl(program.c_str(), program.c_str(), "--driver", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char line[256] = {};
  // Waiting for "driver ready" means the driver is listening before the status request goes out.
  ASSERT_TRUE(std::fgets(line, sizeof line, lines));
  EXPECT_STREQ("driver ready\n", line);
  setenv("VELMORA_SURFACE_DRIVER", name.c_str(), 1);
  SurfaceDriverSetSender(SurfaceRouteSend);
  SurfaceLinkConnect(1, "", 0);
  const bool connected = SurfaceLinkIsConnected();
  EXPECT_TRUE(connected);
  SurfaceLinkSetLight(30, 1);
  std::vector<std::string> seen;
  // Skipped when not connected, so fgets does not wait on a driver that will print no light line.
  while (connected && std::fgets(line, sizeof line, lines)) {
    seen.emplace_back(line);
    if (seen.back() == "driver light 30 on\n") break;
  }
  // The child is stopped and reaped before the assertions, since a failing ASSERT returns at once
  // and would leave it running.
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  std::fclose(lines);
  unsetenv("VELMORA_SURFACE_DRIVER");
  SurfaceDriverSetSender(nullptr);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("driver status request\n", seen.front());
  EXPECT_EQ("driver light 30 on\n", seen.back());
}
