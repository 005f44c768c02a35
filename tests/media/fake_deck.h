// A tape deck played by a test over a pseudo-terminal: the code under test
// gets the line's other side, and the deck reads the commands and answers
// them from a thread, keeping what it read. A thread of a busy machine can
// take longer than the protocol's 10 ms to answer, so the line it hands out
// allows each byte kPlayedDeckByteUs unless the test asks for the
// protocol's own deadline (to see silence end in time).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "media/deck_control.h"

using Bytes = std::vector<uint8_t>;

constexpr int64_t kPlayedDeckByteUs = 10'000'000;

// One exchange: the command the deck expects and what it answers (nothing: silence).
struct Exchange {
  Bytes command;
  Bytes reply;
  // Run once the command is read, before the reply is sent: what the test
  // does while the code under test waits on the deck.
  std::function<void()> meanwhile = nullptr;
};

class Deck {
 public:
  explicit Deck(int64_t byteDeadlineUs = kPlayedDeckByteUs) {
    line_.byteDeadlineUs = byteDeadlineUs;
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    line_.opener = 0;
    line_.fd = open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(line_.fd, 0);
    termios t;
    tcgetattr(line_.fd, &t);
    cfmakeraw(&t);
    tcsetattr(line_.fd, TCSANOW, &t);
  }
  ~Deck() {
    if (player_.joinable()) player_.join();
    close(line_.fd);
    close(master_);
  }
  const DeckConnection* line() const { return &line_; }
  // The path of the line's end that code under test opens itself.
  std::string path() const { return ptsname(master_); }

  // Plays the exchanges on a thread; what the deck read is kept. It waits
  // up to waitMs for each command's bytes.
  void Play(std::vector<Exchange> script, int waitMs = int(kPlayedDeckByteUs / 1000)) {
    player_ = std::thread([this, script, waitMs] {
      for (const Exchange& e : script) {
        Bytes got;
        while (got.size() < e.command.size()) {
          pollfd p{master_, POLLIN, 0};
          if (poll(&p, 1, waitMs) <= 0) return;
          uint8_t b;
          if (read(master_, &b, 1) == 1) got.push_back(b);
        }
        received_.push_back(got);
        if (e.meanwhile) e.meanwhile();
        if (!e.reply.empty()) {
          EXPECT_EQ(write(master_, e.reply.data(), e.reply.size()), ssize_t(e.reply.size()));
        }
      }
    });
  }
  void Finish() {
    if (player_.joinable()) player_.join();
  }
  const std::vector<Bytes>& received() const { return received_; }
  // Bytes put on the line that nobody has asked for.
  void Stale(const Bytes& bytes) {
    EXPECT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

 private:
  int master_ = -1;
  DeckConnection line_{};
  std::thread player_;
  std::vector<Bytes> received_;
};

const Bytes kStill = {0x21, 0x13, 0x00, 0x34};
const Bytes kSense = {0x61, 0x20, 0x81, 0x02};
const Bytes kRecord = {0x20, 0x02, 0x22};
const Bytes kAck = {0x10, 0x01, 0x11};
// Not acknowledged, the reason byte saying the command is unknown.
const Bytes kNak = {0x11, 0x12, 0x01, 0x24};
// Status sense answers: ready to record, and record inhibit.
const Bytes kStatusReady = {0x71, 0x20, 0x00, 0x91};
const Bytes kStatusInhibit = {0x71, 0x20, 0x01, 0x92};
