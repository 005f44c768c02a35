// Running the velmora-host program with the grading application headless:
// private folders and segment key, the application driven by a script of
// input instead of a person, and what the run printed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct HostRun {
  int status = -1;
  std::string out, err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// `command` (the program, quoted, with whatever runs it) in `dir` with
// `args`, the application on `script`; the segment key is `keyBase` with
// this process's id in it, so parallel tests keep to their own segments.
// `environment` adds NAME=VALUE words (or -u NAME) ahead of the others.
inline HostRun RunHostWithScript(const std::string& dir, const std::string& script, const std::string& command,
                                 const std::vector<std::string>& args, uint32_t keyBase,
                                 const std::string& environment = "") {
  std::ofstream(dir + "/script.txt") << script;
  const std::string key = std::to_string(keyBase | (uint32_t(getpid()) & 0xFFFFFu) << 4);
  std::string cmd = "cd '" + dir + "' && env " + environment + " VELMORA_PREFERENCES='" + dir +
                    "/prefs' VELMORA_USER_SUPPORT='" + dir + "/support' VELMORA_SHM_KEY=" + key +
                    " VELMORA_UI_HEADLESS=1 VELMORA_UI_SCRIPT='" + dir + "/script.txt' " + command;
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " >'" + dir + "/stdout.txt' 2>'" + dir + "/stderr.txt' </dev/null";
  const int raw = std::system(cmd.c_str());
  HostRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(dir + "/stdout.txt");
  r.err = slurp(dir + "/stderr.txt");
  return r;
}
