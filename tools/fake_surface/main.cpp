// velmora-fake-surface: a network control surface for trying the
// application's surface link by hand and in tests. It listens on a loopback
// port, waits for the application to connect, announces itself, plays a
// script of knob turns and presses, and prints every light, display line
// and message it receives until the application closes the link.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_contents.h"
#include "tools/fake_surface/fake_surface.h"

namespace {

// Written only by the signal handler and polled by every loop below; a volatile sig_atomic_t is
// the type a handler may portably write, so each loop sees a stop on its next pass.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

void Usage(FILE* to) {
  std::fputs(
      "usage: velmora-fake-surface [--port N] [--script FILE] [--timeout SECONDS] [--driver]\n"
      "  Listens on 127.0.0.1 port N (default 23; 0 picks a free one and prints it),\n"
      "  takes one connection, announces itself and plays the script, then prints\n"
      "  what the application sends until it closes the link.\n"
      "  --driver plays the surface's driver application instead: no network; the\n"
      "  application finds it when VELMORA_SURFACE_DRIVER=velmora-fake-surface is\n"
      "  set for it. It prints the driver events it receives until interrupted.\n"
      "Script lines:\n"
      "  announce               the surface's announcement\n"
      "  send NAME VALUE        a control by name: encoder_s1 3, page_s2 0, button_n1 0 ...\n"
      "  bytes HEX...           bytes as they are (garbage, half messages)\n"
      "  wait SECONDS           a pause\n"
      "  hangup                 closes the connection\n"
      "  driver button NAME V   a driver event to velmora-ui (also: driver wheel V, driver ring V)\n"
      "  # comment\n",
      to);
}

// Accepts only a whole decimal number within low to high. "80" passes for a port. "" fails, "80x"
// fails because end stops at the x, and "70000" fails as above 65535. Each failure leaves *out
// unchanged.
bool ParseNumber(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  // strtol reports overflow only by setting errno, so it is cleared first to tell a new error from
  // an old one.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno || !*text || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long port = 23, timeout = 60;
  bool driver = false;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    if (a == "--version") {
      std::puts("velmora-fake-surface 3.0.14(309)");
      return 0;
    }
    // Checked before any option reads argv[++i], so a trailing --port is reported instead of
    // reading past the last argument.
    if ((a == "--port" || a == "--script" || a == "--timeout") && i + 1 >= argc) {
      std::fprintf(stderr, "velmora-fake-surface: %s wants a value\n", a.c_str());
      return 2;
    }
    if (a == "--port") {
      if (!ParseNumber(argv[++i], 0, 65535, &port)) {
        std::fprintf(stderr, "velmora-fake-surface: --port: not a port number: %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--timeout") {
      if (!ParseNumber(argv[++i], 1, 86400, &timeout)) {
        std::fprintf(stderr, "velmora-fake-surface: --timeout: not a number of seconds: %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--driver") {
      driver = true;
    } else if (a == "--script") {
      script = argv[++i];
    } else {
      std::fprintf(stderr, "velmora-fake-surface: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  std::vector<std::string> lines;
  if (!script.empty()) {
    // Read whole and without waiting: a named pipe or a device is refused.
    std::string text;
    // Caps the script at 64 MiB (64 << 20 bytes); a failure to read it exits with status 1 before
    // anything is opened.
    if (const QVStatus status = PLReadFileContents(script.c_str(), size_t(64) << 20, &text); status != kQVNoErr) {
      std::fprintf(stderr, "velmora-fake-surface: %s: %s\n", script.c_str(), PLReadFailureReason(status));
      return 1;
    }
    std::istringstream in(text);
    // Every line is kept, blank and comment lines included, so the i + 1 in the error messages
    // below is the line's number in the file.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::string error;
  if (driver) {
    auto surface = FakeSurfaceOpen(0, &error);
    if (!surface || !FakeSurfaceOpenDriver(surface.get())) {
      std::fprintf(stderr, "velmora-fake-surface: cannot open the message route\n");
      return 1;
    }
    std::printf("driver ready\n");
    std::fflush(stdout);
    size_t shown = 0;
    // At most one script line runs per pass, followed by a 0.02 serving step and the printing of
    // new log entries, so a script of N lines is spread over N passes; after the last line the
    // loop only serves and prints.
    for (size_t i = 0; !gStop; ++i) {
      if (i < lines.size() && !FakeSurfaceRunLine(surface.get(), lines[i], &error)) {
        std::fprintf(stderr, "velmora-fake-surface: %s line %zu: %s\n", script.c_str(), i + 1, error.c_str());
        return 1;
      }
      FakeSurfaceServeDriver(0.02);
      const std::vector<std::string> log = FakeSurfaceLog(surface.get());
      // shown counts the entries already printed; the log is fetched whole each pass and only the
      // entries past shown are printed.
      for (; shown < log.size(); ++shown) std::printf("%s\n", log[shown].c_str());
      std::fflush(stdout);
    }
    // Reached only through a signal: 130 is the shell convention of 128 plus SIGINT's number,
    // returned for SIGTERM too.
    return 130;
  }
  auto surface = FakeSurfaceOpen(uint16_t(port), &error);
  if (!surface) {
    std::fprintf(stderr, "velmora-fake-surface: cannot listen on 127.0.0.1:%ld: %s\n", port, error.c_str());
    return 1;
  }
  // Prints the port actually bound, which differs from port when 0 asked for a free one.
  std::printf("listening on 127.0.0.1:%u\n", FakeSurfacePort(surface.get()));
  std::fflush(stdout);
  // Waits at most timeout seconds, which ParseNumber kept between 1 and 86400.
  if (!FakeSurfaceAccept(surface.get(), double(timeout))) {
    std::fprintf(stderr, "velmora-fake-surface: nobody connected within %ld seconds\n", timeout);
    return 1;
  }
  // The announcement always goes out before the first script line.
  FakeSurfaceAnnounce(surface.get());
  // A stop signal ends the script early; the loop below is then skipped and 130 returned.
  for (size_t i = 0; i < lines.size() && !gStop; ++i)
    if (!FakeSurfaceRunLine(surface.get(), lines[i], &error)) {
      std::fprintf(stderr, "velmora-fake-surface: %s line %zu: %s\n", script.c_str(), i + 1, error.c_str());
      return 1;
    }
  size_t shown = 0;
  while (!gStop) {
    const std::vector<std::string> log = FakeSurfaceLog(surface.get());
    for (; shown < log.size(); ++shown) std::printf("%s\n", log[shown].c_str());
    std::fflush(stdout);
    // Checked after printing, so messages that arrived just before the close are still shown.
    if (FakeSurfaceClosedByPeer(surface.get()) || !FakeSurfaceConnected(surface.get())) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // 0 when the link ended, 130 when a signal stopped the program.
  return gStop ? 130 : 0;
}
