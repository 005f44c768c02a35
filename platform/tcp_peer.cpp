#include "platform/tcp_peer.h"
#include "platform/tcp_peer_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The tables are read up to this much; a machine with more sockets than
// fit is answered from what was read, and a row not found there is of an
// unknown owner.
constexpr size_t kMaxTableBytes = size_t(16) << 20;
constexpr int kStateListen = 0x0A;

struct TableLine {
  PLTcpEnd local;
  PLTcpEnd remote;
  int state = 0;
  uint32_t uid = 0;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hexadecimal digits into a number; false on anything else.
bool hexValue(const std::string& text, size_t from, size_t count, uint32_t* value) {
  if (count == 0 || count > 8 || from + count > text.size()) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < count; ++i) {
    const int d = hexDigit(text[from + i]);
    if (d < 0) return false;
    v = v << 4 | uint32_t(d);
  }
  *value = v;
  return true;
}

// "ADDRESS:PORT": 8 or 32 hexadecimal digits, each group of 8 the 32-bit
// word as it lies in memory, printed as a number of this machine's order.
bool parseEnd(const std::string& text, PLTcpEnd* end) {
  const size_t colon = text.find(':');
  if (colon != 8 && colon != 32) return false;
  uint32_t port = 0;
  if (text.size() != colon + 5 || !hexValue(text, colon + 1, 4, &port)) return false;
  *end = PLTcpEnd{};
  end->port = uint16_t(port);
  const size_t words = colon / 8;
  uint8_t* into = end->address;
  if (words == 1) {
    end->address[10] = end->address[11] = 0xFF;
    into = end->address + 12;
  }
  for (size_t w = 0; w < words; ++w) {
    uint32_t word = 0;
    if (!hexValue(text, w * 8, 8, &word)) return false;
    std::memcpy(into + w * 4, &word, 4);
  }
  return true;
}

// "sl local remote st tx:rx tr:when retrnsmt uid ...".
bool parseLine(const std::string& line, TableLine* out) {
  std::vector<std::string> fields;
  size_t at = 0;
  while (fields.size() < 8) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) return false;
    const size_t stop = line.find_first_of(" \t", at);
    fields.push_back(line.substr(at, stop == std::string::npos ? std::string::npos : stop - at));
    at = stop;
    if (stop == std::string::npos) break;
  }
  if (fields.size() < 8 || fields[0].empty() || fields[0].back() != ':') return false;
  uint32_t state = 0;
  if (!parseEnd(fields[1], &out->local) || !parseEnd(fields[2], &out->remote) || fields[3].size() != 2 ||
      !hexValue(fields[3], 0, 2, &state))
    return false;
  out->state = int(state);
  const std::string& uid = fields[7];
  if (uid.empty() || uid.size() > 10 || uid.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long value = std::stoull(uid);
  if (value > 0xFFFFFFFFull) return false;
  out->uid = uint32_t(value);
  return true;
}

bool sameAddress(const PLTcpEnd& a, const PLTcpEnd& b) { return std::memcmp(a.address, b.address, 16) == 0; }

// 0.0.0.0 (written as ::ffff:0.0.0.0 here) or ::.
bool everyAddress(const PLTcpEnd& e) {
  static const uint8_t kAny6[16] = {};
  static const uint8_t kAny4[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
  return std::memcmp(e.address, kAny6, 16) == 0 || std::memcmp(e.address, kAny4, 16) == 0;
}

// A peer on this machine: a loopback address (127.0.0.0/8, ::1) or our
// own end's address.
bool onThisMachine(const PLTcpEnd& peer, const PLTcpEnd& self) {
  static const uint8_t kLoop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::memcmp(peer.address, kLoop6, 16) == 0 ||
         (std::memcmp(peer.address, kMapped, 12) == 0 && peer.address[12] == 127) || sameAddress(peer, self);
}

bool endOf(const sockaddr_storage& s, PLTcpEnd* end) {
  *end = PLTcpEnd{};
  if (s.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(s);
    end->address[10] = end->address[11] = 0xFF;
    std::memcpy(end->address + 12, &in.sin_addr, 4);
    end->port = ntohs(in.sin_port);
    return true;
  }
  if (s.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(s);
    std::memcpy(end->address, &in6.sin6_addr, 16);
    end->port = ntohs(in6.sin6_port);
    return true;
  }
  return false;
}

// The tables read and the most read of each; tests point them elsewhere.
const char* gTablePaths[2] = {"/proc/net/tcp", "/proc/net/tcp6"};
size_t gMaxTableBytes = kMaxTableBytes;

// Appends the file's text up to the cap, ending at a whole line (a row cut
// off at the cap could name the wrong user). False when the file can't be
// opened or read, or did not fit.
bool appendFile(const char* path, std::string* text) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const size_t start = text->size();
  bool whole = false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) whole = true;
    if (n <= 0) break;
    const size_t room = gMaxTableBytes - std::min(gMaxTableBytes, text->size() - start);
    text->append(buffer, std::min(size_t(n), room));
    if (size_t(n) > room) break;
  }
  close(fd);
  if (!whole) {
    const size_t lastLine = text->find_last_of('\n');
    text->resize(lastLine == std::string::npos || lastLine < start ? start : lastLine + 1);
  }
  text->push_back('\n');
  return whole;
}

}  // namespace

bool PLTcpTableOwner(const std::string& tables, const PLTcpEnd& peer, const PLTcpEnd& self, uint32_t* uid) {
  // A listener stands for the connection only on this machine: a socket of
  // another machine may have the same port.
  const bool local = onThisMachine(peer, self);
  bool listenerFound = false;
  uint32_t listenerUID = 0;
  size_t at = 0;
  while (at < tables.size()) {
    size_t stop = tables.find('\n', at);
    if (stop == std::string::npos) stop = tables.size();
    TableLine line;
    if (parseLine(tables.substr(at, stop - at), &line)) {
      if (line.local.port == peer.port && sameAddress(line.local, peer) && line.remote.port == self.port &&
          sameAddress(line.remote, self)) {
        *uid = line.uid;
        return true;
      }
      if (!listenerFound && local && line.state == kStateListen && line.local.port == peer.port &&
          (sameAddress(line.local, peer) || everyAddress(line.local))) {
        listenerFound = true;
        listenerUID = line.uid;
      }
    }
    at = stop + 1;
  }
  if (listenerFound) *uid = listenerUID;
  return listenerFound;
}

PLTcpOwner PLTcpPeerOwner(int fd, uint32_t* uid) {
  sockaddr_storage mine{}, theirs{};
  socklen_t mineSize = sizeof mine, theirsSize = sizeof theirs;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mineSize) != 0 ||
      getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirsSize) != 0)
    return kPLTcpOwnerUnknown;
  PLTcpEnd self, peer;
  if (!endOf(mine, &self) || !endOf(theirs, &peer)) return kPLTcpOwnerUnknown;
  std::string tables;
  for (const char* path : gTablePaths) appendFile(path, &tables);
  if (PLTcpTableOwner(tables, peer, self, uid)) return kPLTcpOwnerFound;
  // A port of this machine has its row in the tables: not finding it (a
  // table that could not be read, rows past the cap) says nothing of whose
  // it is.
  return onThisMachine(peer, self) ? kPLTcpOwnerUnknown : kPLTcpOwnerElsewhere;
}

void PLTcpSetTableSources(const char* tcp, const char* tcp6, size_t maxBytes) {
  gTablePaths[0] = tcp ? tcp : "/proc/net/tcp";
  gTablePaths[1] = tcp6 ? tcp6 : "/proc/net/tcp6";
  gMaxTableBytes = maxBytes ? maxBytes : kMaxTableBytes;
}
