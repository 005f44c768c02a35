// The process table's files: the bytes as a line of /proc/<pid>/stat and as
// a process's environment. A stat line written with any command name (the
// bytes up to the first newline), any state and start time reads back as
// that state and start time; a variable set last in an environment is found
// with its value.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/processes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  char state = 0;
  uint64_t start = 0;
  (void)PLParseProcStatLine(bytes, &state, &start);
  bool present = false;
  (void)PLEnvironValue(bytes, "VELMORA_SESSION", &present);

  if (size < 9) return 0;
  uint64_t wanted = 0;
  std::memcpy(&wanted, data, sizeof wanted);
  const char wantedState = "RSDZTtXxKWPI"[data[8] % 12];
  const std::string name = bytes.substr(9, bytes.find('\n', 9) - 9);
  char fields[256];
  std::snprintf(fields, sizeof fields, ") %c 1 2 3 0 -1 4194560 100 0 0 0 5 6 0 0 20 0 1 0 %" PRIu64 " 1000 200\n",
                wantedState, wanted);
  const std::string line = "4242 (" + name + fields;
  if (!PLParseProcStatLine(line, &state, &start) || state != wantedState || start != wanted) __builtin_trap();

  // The bytes as entries, then the variable once more at the end: the first
  // entry of that name wins, so it is looked for under a name of its own.
  const std::string value = name.substr(0, name.find('\0'));
  const std::string entries = bytes + '\0' + "VELMORA_FUZZ_WANTED=" + value + '\0';
  const bool inBytes = bytes.find("VELMORA_FUZZ_WANTED=") != std::string::npos;
  const std::string found = PLEnvironValue(entries, "VELMORA_FUZZ_WANTED", &present);
  if (!present || (!inBytes && found != value)) __builtin_trap();
  return 0;
}
