// The temporary file a writer killed mid-write leaves behind, made for the
// tests of the clean-ups that remove such files: a child process begins the
// replacement of a file, writes part of it and ends without committing it,
// as a killed one would.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/file_contents.h"

// The left temporary file's path; empty when it could not be made.
inline std::string LeftByAKilledWriter(const std::string& file) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    PLReplacement r;
    if (PLBeginReplacement(file.c_str(), 0666, &r) == kQVNoErr && write(r.fd, "half", 4) == 4 &&
        write(ends[1], r.temp.data(), r.temp.size()) == ssize_t(r.temp.size()))
      _exit(0);
    _exit(1);
  }
  close(ends[1]);
  std::string temp;
  char buffer[256];
  for (ssize_t n; child > 0 && (n = read(ends[0], buffer, sizeof buffer)) > 0;) temp.append(buffer, size_t(n));
  close(ends[0]);
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return temp;
}
