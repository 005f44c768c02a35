// Who holds the other end of a TCP connection, from the system's socket
// tables: the socket at the other end of the connection, else a listener on
// this machine, and nothing for a peer elsewhere.
#include "platform/tcp_peer.h"
#include "platform/tcp_peer_internal.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

PLTcpEnd v4(const char* dotted, uint16_t port) {
  PLTcpEnd e;
  e.address[10] = e.address[11] = 0xFF;
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  std::memcpy(e.address + 12, &a, 4);
  e.port = port;
  return e;
}

// An address as the tables print it: each 32-bit word as it lies in memory,
// written as a number of this machine's order.
std::string printed(const void* bytes, size_t words) {
  std::string text;
  for (size_t w = 0; w < words; ++w) {
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(bytes) + w * 4, 4);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", word);
    text += hex;
  }
  return text;
}

// "ADDRESS:PORT" as the tables print an end, from an address's text.
std::string printedEnd(int family, const char* text, uint16_t port) {
  in6_addr a{};
  inet_pton(family, text, &a);
  char p[6];
  std::snprintf(p, sizeof p, ":%04X", port);
  return printed(&a, family == AF_INET ? 1 : 4) + p;
}

std::string end4(const char* dotted, uint16_t port) { return printedEnd(AF_INET, dotted, port); }
std::string end6(const char* text, uint16_t port) { return printedEnd(AF_INET6, text, port); }

std::string row(const std::string& local, const std::string& remote, const char* state, unsigned uid) {
  return "   0: " + local + " " + remote + " " + state + " 00000000:00000000 00:00000000 00000000 " +
         std::to_string(uid) + "        0 12345 1 0000000000000000 100 0 0 10 0\n";
}

const char* kHeading = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

TEST(TcpPeer, TheOtherEndOrAListenerOfThisMachineNamesTheHolder) {
  const PLTcpEnd peer = v4("127.0.0.1", 9000), self = v4("127.0.0.1", 50000);
  struct Case {
    const char* name;
    std::string table;
    PLTcpEnd peer, self;
    bool found;
    unsigned uid;
  };
  const Case cases[] = {
      {"the other end", std::string(kHeading) + row(end4("127.0.0.1", 9000), end4("0.0.0.0", 0), "0A", 1000) +
                            row(end4("127.0.0.1", 9000), end4("127.0.0.1", 50000), "01", 65534),
       peer, self, true, 65534},
      {"a listener at the address", std::string(kHeading) + row(end4("127.0.0.1", 9000), end4("0.0.0.0", 0), "0A", 65534),
       peer, self, true, 65534},
      {"a listener at every address", std::string(kHeading) + row(end4("0.0.0.0", 9000), end4("0.0.0.0", 0), "0A", 42),
       peer, self, true, 42},
      {"an IPv6 listener at every address", std::string(kHeading) + row(end6("::", 9000), end6("::", 0), "0A", 43),
       peer, self, true, 43},
      {"the other end in the IPv6 table",
       std::string(kHeading) + row(end6("::ffff:127.0.0.1", 9000), end6("::ffff:127.0.0.1", 50000), "01", 44), peer,
       self, true, 44},
      {"a listener on another port", std::string(kHeading) + row(end4("0.0.0.0", 9001), end4("0.0.0.0", 0), "0A", 7),
       peer, self, false, 0},
      {"a connection, not a listener, on the port",
       std::string(kHeading) + row(end4("127.0.0.1", 9000), end4("127.0.0.1", 40000), "01", 7), peer, self, false, 0},
      {"a peer on another machine", std::string(kHeading) + row(end4("0.0.0.0", 9000), end4("0.0.0.0", 0), "0A", 7),
       v4("10.1.2.3", 9000), v4("10.1.2.4", 50000), false, 0},
      {"lines of another form",
       std::string(kHeading) + "   0: 0100007F:2328 00000000:0000 0A\n   0: 0100007G:2328 00000000:0000 0A 0 0 0 7\n" +
           "   0: 0100007F:2328 00000000:0000 0A 00000000:00000000 00:00000000 00000000 99999999999 0 1\n",
       peer, self, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t uid = 0;
    EXPECT_EQ(PLTcpTableOwner(c.table, c.peer, c.self, &uid), c.found);
    if (c.found) {
      EXPECT_EQ(uid, c.uid);
    }
  }
}

// A listener on a free loopback port of this process and a connection to
// it; the port is the listener's.
void ConnectOnLoopback(int* listener, int* fd, sockaddr_in* at) {
  *listener = socket(AF_INET, SOCK_STREAM, 0);
  *at = sockaddr_in{};
  at->sin_family = AF_INET;
  at->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(*listener, reinterpret_cast<sockaddr*>(at), sizeof *at), 0);
  ASSERT_EQ(listen(*listener, 1), 0);
  socklen_t size = sizeof *at;
  ASSERT_EQ(getsockname(*listener, reinterpret_cast<sockaddr*>(at), &size), 0);
  *fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(*fd, reinterpret_cast<sockaddr*>(at), sizeof *at), 0);
}

// A loopback connection to a listener of this process: the tables name this user.
TEST(TcpPeer, AConnectionOnThisMachineIsNamedByItsListenersUser) {
  int listener = -1, fd = -1;
  sockaddr_in at{};
  ConnectOnLoopback(&listener, &fd, &at);
  ASSERT_FALSE(HasFatalFailure());
  uint32_t uid = 12345;
  EXPECT_EQ(PLTcpPeerOwner(fd, &uid), kPLTcpOwnerFound);
  EXPECT_EQ(uid, geteuid());
  close(fd);
  close(listener);
}

// A port of this machine has its row in the tables: when the tables can't
// be read, or its row lies past what is read of them, whose it is can't be
// told, and a row cut off at the cap never names a user by part of its
// number.
TEST(TcpPeer, AListenerOfThisMachineWhoseRowIsNotReadIsOfUnknownOwner) {
  int listener = -1, fd = -1;
  sockaddr_in at{};
  ConnectOnLoopback(&listener, &fd, &at);
  ASSERT_FALSE(HasFatalFailure());
  const uint16_t port = ntohs(at.sin_port);

  // Another user's listener on the port, after 40 rows of other ports.
  const std::string dir = ::testing::TempDir();
  const std::string table = dir + "/tcp_peer_table", none = dir + "/tcp_peer_no_such_table";
  std::string text = kHeading;
  for (uint16_t n = 0; n < 40; ++n)
    text += row(end4("127.0.0.1", uint16_t(port == 20000 + n ? 30000 : 20000 + n)), end4("0.0.0.0", 0), "0A", 7);
  const size_t before = text.size();
  text += row(end4("127.0.0.1", port), end4("0.0.0.0", 0), "0A", 65534);
  std::ofstream(table) << text;
  const size_t uidAt = text.find(" 65534 ", before) + 1;

  struct Case {
    const char* name;
    const char* tcp;
    size_t cap;
    PLTcpOwner owner;
  };
  const Case cases[] = {
      {"the row read", table.c_str(), 0, kPLTcpOwnerFound},
      {"tables that can't be read", none.c_str(), 0, kPLTcpOwnerUnknown},
      {"the row past the cap", table.c_str(), before / 2, kPLTcpOwnerUnknown},
      {"the row cut in its user's number", table.c_str(), uidAt + 3, kPLTcpOwnerUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PLTcpSetTableSources(c.tcp, none.c_str(), c.cap);
    uint32_t uid = 12345;
    EXPECT_EQ(PLTcpPeerOwner(fd, &uid), c.owner);
    if (c.owner == kPLTcpOwnerFound) {
      EXPECT_EQ(uid, 65534u);
    }
  }
  PLTcpSetTableSources(nullptr, nullptr, 0);
  close(fd);
  close(listener);
}

}  // namespace
