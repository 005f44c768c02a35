// Another user for tests of what a hostile local user can do: a child
// process switched to the unprivileged user id 65534 plants a name (a
// segment, a socket, a folder) and, when asked, stays alive to hold it.
// Switching user needs root (CI runs as root); tests skip otherwise.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

constexpr uid_t kOtherUser = 65534;
constexpr const char* kNeedsRoot = "needs root to act as another user (user id 65534)";

// A child running as the other user. `plant` runs first; its result (true:
// done) is sent back before the child, when `stay` is set, waits to be
// ended by the destructor.
struct OtherUserProcess {
  pid_t pid = -1;
  bool planted = false;

  OtherUserProcess(const std::function<bool()>& plant, bool stay) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      const bool switched = setgroups(0, nullptr) == 0 && setgid(kOtherUser) == 0 && setuid(kOtherUser) == 0;
      const char done = switched && plant() ? 1 : 0;
      if (write(ready[1], &done, 1) != 1) _exit(2);
      if (stay)
        for (;;) pause();
      _exit(0);
    }
    close(ready[1]);
    char done = 0;
    planted = pid > 0 && read(ready[0], &done, 1) == 1 && done == 1;
    close(ready[0]);
    if (!stay) end();
  }
  void end() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~OtherUserProcess() { end(); }
};
