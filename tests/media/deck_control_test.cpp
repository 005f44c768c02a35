// Deck control over a pseudo-terminal: the test plays the deck on the
// terminal's other side, reading the commands and answering them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "media/deck_control.h"
#include "media/deck_line.h"
#include "tests/media/fake_deck.h"
#include "tests/scratch_folder.h"

namespace {

TEST(DeckControl, CommandsAndReplies) {
  struct Case {
    const char* what;
    bool record;
    std::vector<Exchange> script;
    QVMediaErr result;
    size_t commandsSeen;
    bool timesOut = false;  // the reply stops short: waited for as long as the protocol says
  } cases[] = {
      {"still acknowledged", false, {{kStill, kAck}}, 0, 1},
      {"still not acknowledged", false, {{kStill, kNak}}, 1032, 1},
      {"checksum off by one", false, {{kStill, {0x10, 0x01, 0x12}}}, 1032, 1},
      {"other group: two bytes", false, {{kStill, {0x20, 0x01}}}, 1032, 1},
      {"silent deck", false, {{kStill, {}}}, 1032, 1, true},
      {"reply cut short before its checksum", false, {{kStill, {0x11, 0x12, 0x23}}}, 1032, 1, true},
      {"record", true, {{kSense, {0x71, 0x20, 0x00, 0x91}}, {kRecord, kAck}}, 0, 2},
      {"record inhibit", true, {{kSense, {0x71, 0x20, 0x01, 0x92}}}, 1033, 1},
      {"record refused", true, {{kSense, {0x71, 0x20, 0x00, 0x91}}, {kRecord, kNak}}, 1032, 2},
      {"status sense unanswered", true, {{kSense, {}}}, 1032, 1, true},
  };
  for (const Case& c : cases) {
    // A deck that answers gets all the time it needs.
    Deck deck(c.timesOut ? kDeckByteDeadlineUs : kPlayedDeckByteUs);
    deck.Play(c.script);
    const QVMediaErr got = c.record ? DeckStartRecord(deck.line()) : DeckSendStill(deck.line());
    deck.Finish();
    EXPECT_EQ(got, c.result) << c.what;
    ASSERT_EQ(deck.received().size(), c.commandsSeen) << c.what;
    EXPECT_EQ(deck.received()[0], c.record ? kSense : kStill) << c.what;
    if (c.commandsSeen == 2) {
      EXPECT_EQ(deck.received()[1], kRecord) << c.what;
    }
  }
}

TEST(DeckControl, StaleRepliesAreDroppedBeforeACommand) {
  Deck deck;
  deck.Stale(kAck);  // a late acknowledge of something earlier
  deck.Play({{kStill, kNak}});
  EXPECT_EQ(DeckSendStill(deck.line()), QVMediaErr_DeviceCommunicationError)
      << "the stale acknowledge must not answer this still";
}

TEST(DeckControl, ReplyReaderLimitsAndTiming) {
  Deck deck(kDeckByteDeadlineUs);
  uint8_t buffer[kDeckReplyMax];
  size_t length = 0;
  // Fifteen data bytes, the most a block holds.
  Bytes longest = {0x7F, 0x20};
  unsigned sum = 0x7F + 0x20;
  for (int i = 0; i < 15; ++i) {
    longest.push_back(uint8_t(i));
    sum += uint8_t(i);
  }
  longest.push_back(uint8_t(sum));
  deck.Stale(longest);
  ASSERT_TRUE(DeckReadReply(deck.line(), buffer, &length));
  EXPECT_EQ(length, 17u);
  EXPECT_EQ(buffer[16], 14);
  // Silence: each expected byte waits 10 ms, no more.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DeckReadReply(deck.line(), buffer, &length));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, 9.5);
  EXPECT_LT(ms, 200.0);
  DeckConnection closed{0, -1};
  EXPECT_FALSE(DeckReadReply(&closed, buffer, &length));
  EXPECT_EQ(DeckSendStill(&closed), QVMediaErr_DeviceCommunicationError);
}

// The line opened by its path carries the commands; a path that is no
// serial line, or none, is refused naming the path and the reason.
TEST(DeckLine, OpensASerialLineByPathAndNamesWhatItCannotOpen) {
  Deck deck;
  char why[256];
  // A line opened before opens again: the settings it can take hold already
  // (a pseudo-terminal takes no parity), so the request changes nothing.
  for (int i = 0; i < 3; ++i) {
    DeckConnection again{};
    ASSERT_EQ(DeckOpenLine(deck.path().c_str(), &again, why, sizeof why), QVMediaErr_NoErr)
        << "open " << i << ": " << why;
    DeckCloseLine(&again);
  }
  DeckConnection opened{};
  ASSERT_EQ(DeckOpenLine(deck.path().c_str(), &opened, why, sizeof why), QVMediaErr_NoErr) << why;
  EXPECT_EQ(opened.opener, 1);
  EXPECT_EQ(opened.byteDeadlineUs, kDeckByteDeadlineUs) << "the protocol's deadline";
  opened.byteDeadlineUs = kPlayedDeckByteUs;  // the deck is played by a thread of the test
  deck.Play({{kStill, kAck}});
  EXPECT_EQ(DeckSendStill(&opened), QVMediaErr_NoErr);
  deck.Finish();
  EXPECT_EQ(deck.received(), std::vector<Bytes>{kStill});
  DeckCloseLine(&opened);
  EXPECT_EQ(opened.fd, -1);

  const std::string folder = MakeScratchFolder("deck_line");
  const std::string plain = folder + "/plain.txt";
  std::fclose(std::fopen(plain.c_str(), "w"));
  struct Case {
    std::string path;
    QVMediaErr result;
    const char* reason;
  } cases[] = {{folder + "/ttyNone", QVMediaErr_UnableToOpenDevice, "No such file"},
               {plain, QVMediaErr_UnableToOpenDevice, "not a serial line"},
               {"", QVMediaErr_NoSerialPortsFound, "no serial line"}};
  for (const Case& c : cases) {
    DeckConnection line{};
    EXPECT_EQ(DeckOpenLine(c.path.c_str(), &line, why, sizeof why), c.result) << c.path;
    EXPECT_EQ(line.fd, -1);
    EXPECT_NE(std::string(why).find(c.path), std::string::npos) << why;
    EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
    DeckCloseLine(&line);  // nothing to close
  }
}

}  // namespace
