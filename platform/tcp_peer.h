// Who holds the other end of a TCP connection on this machine: the system's
// socket tables (/proc/net/tcp and /proc/net/tcp6) give the user of every
// socket. A connection to a port of this machine (loopback, or one of its
// own addresses) ends at the socket that accepted it, which belongs to the
// user whose program listens on that port. A connection to another machine
// is not in the tables: who holds it can't be told.
#pragma once

#include <cstdint>
#include <string>

// One end of a connection: an IPv6 address (an IPv4 one as its IPv4-mapped
// form, ::ffff:a.b.c.d) and a port.
struct PLTcpEnd {
  uint8_t address[16] = {};
  uint16_t port = 0;
};

// The user of the socket in the tables' text (either table, or both one
// after the other) whose local end is `peer` and whose remote end is `self`
// (the other end of our connection); failing that, when the peer is on this
// machine (a loopback address or our own end's), of a socket listening on
// peer's port at peer's address or at every address. False when the text
// holds neither. Lines not of the tables' form are skipped.
bool PLTcpTableOwner(const std::string& tables, const PLTcpEnd& peer, const PLTcpEnd& self, uint32_t* uid);

enum PLTcpOwner : int32_t {
  kPLTcpOwnerFound = 0,      // *uid holds the user
  kPLTcpOwnerElsewhere = 1,  // the peer is on another machine: no table of ours names it
  kPLTcpOwnerUnknown = 2,    // on this machine, but the tables don't say (unreadable, or its row not in what was read)
};
// The same for a connected socket, in this machine's tables.
PLTcpOwner PLTcpPeerOwner(int fd, uint32_t* uid);
