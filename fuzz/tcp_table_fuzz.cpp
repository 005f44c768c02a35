// The system's TCP socket tables as the control surface's link reads them to
// learn who holds the other end of its connection: the first 36 bytes give
// the two ends looked for (the peer's and our own: 16 address bytes and a
// big-endian port each), the rest is the tables' text.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/tcp_peer.h"

namespace {

constexpr size_t kEndBytes = 18;

PLTcpEnd endFrom(const uint8_t* bytes) {
  PLTcpEnd end;
  std::memcpy(end.address, bytes, 16);
  end.port = uint16_t(bytes[16] << 8 | bytes[17]);
  return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 * kEndBytes) return 0;
  const PLTcpEnd peer = endFrom(data);
  const PLTcpEnd self = endFrom(data + kEndBytes);
  const std::string tables(reinterpret_cast<const char*>(data) + 2 * kEndBytes, size - 2 * kEndBytes);
  uint32_t uid = 0xFFFFFFFFu;
  if (!PLTcpTableOwner(tables, peer, self, &uid) && uid != 0xFFFFFFFFu) __builtin_trap();
  return 0;
}
