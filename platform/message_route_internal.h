// The message route's reading and serving of one connection, open to tests
// and the fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>

#include "platform/message_route.h"

struct PLRouteHeader {
  uint32_t kind = 0;
  uint32_t eventClass = 0;
  uint32_t eventID = 0;
  int32_t status = 0;
  uint32_t type = kPLTypeNull;
  uint32_t length = 0;
};

// Decodes and checks a header: the magic, a known kind, a length within
// kPLRouteMaxData. kPLErrConnection when any is wrong.
QVStatus PLRouteDecodeHeader(const uint8_t bytes[kPLRouteHeaderBytes], PLRouteHeader* header);
void PLRouteEncodeHeader(const PLRouteHeader& header, uint8_t bytes[kPLRouteHeaderBytes]);

// Reads one message from the socket before `deadline` (seconds of the
// steady clock): the header, checked, then its data, the buffer growing
// only as bytes arrive.
QVStatus PLRouteReadMessage(int fd, double deadline, PLRouteHeader* header, std::vector<uint8_t>* data);

// Serves one accepted connection, waiting for its bytes up to
// kPLRouteReadSeconds: the peer's user checked, the event read, handed to its
// handler and answered. (PLRouteServe itself never waits on a connection:
// it reads what has arrived and comes back to the rest later.) True when a handler ran. The socket is
// left open (the caller closes it).
bool PLRouteServeConnection(int fd);

// The socket file of a process's route: "route.<pid>" in the user's private
// folder (private_folder.h). Empty when there is no such folder, with the
// reason in *reason when given.
std::string PLRoutePath(int32_t pid, std::string* reason);
// Binds (bind set) or connects the socket to the file at `path`; a path too
// long for a socket address is reached through a descriptor of its folder.
// 0, or the error number.
int PLRouteAttach(int fd, const std::string& path, bool bind);

// Seconds of the steady clock.
double PLRouteNow();
// Seconds a receiver waits for an event's bytes once a sender has connected.
constexpr double kPLRouteReadSeconds = 2.0;
