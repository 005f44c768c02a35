/*
 * Runs a panel script file on the effect's panel, opened on one frame of the clip. The script is
 * read whole and its "png" lines are checked before anything runs, so that no picture it writes
 * lands on an input frame or on the script itself. Only then is the chosen frame decoded into a
 * frame of the requested layout. The panel is opened on the host with that frame and that frame's
 * time, runs the script, and is closed whether or not the script succeeded.
 */
#include "tools/standin_host/sh_panel_run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/standin_host/driver/sh_panel.h"
#include "tools/standin_host/sh_file_failure.h"
#include "tools/standin_host/sh_png.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxScriptBytes = 64u << 20;

// Two paths that both exist match when they name one file. Otherwise, as for a picture not yet
// written, their canonical forms are compared, so a relative and an absolute spelling of one new
// path still match.
bool SamePath(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// The pictures a script writes must not replace an input.
bool CheckPictures(const std::string& text, const std::vector<SHBatchFrame>& frames, const std::string& script,
                   std::string* error) {
  std::stringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Anything after a '#' is dropped first. A line with no verb, another verb or no path is
    // skipped.
    std::stringstream words(line.substr(0, line.find('#')));
    std::string verb, path;
    if (!(words >> verb) || verb != "png" || !(words >> path)) continue;
    bool input = SamePath(path, script);
    for (const SHBatchFrame& f : frames) input = input || SamePath(path, f.input);
    if (input) {
      *error = script + ": line " + std::to_string(number) + ": " + path + " is an input; name another picture";
      return false;
    }
  }
  return true;
}

}  // namespace

bool SHRunPanelScriptFile(SHHost* host, const std::vector<SHBatchFrame>& frames, size_t first, SHLayout layout,
                          const std::string& script, std::string* error) {
  // Read whole and without waiting: a named pipe or a device is refused.
  std::string text;
  if (const QVStatus status = PLReadFileContents(script.c_str(), kMaxScriptBytes, &text); status != kQVNoErr) {
    *error = SHReadFailureText(script, status);
    return false;
  }
  // The check comes before the frame is read, so a refused script costs no decoding.
  if (!CheckPictures(text, frames, script, error)) return false;
  if (first >= frames.size()) {
    *error = "there is no frame " + std::to_string(first + 1) + " to open the panel on";
    return false;
  }
  SHImage image;
  if (!SHReadPNG(frames[first].input, &image, error)) return false;
  SHFrame frame;
  SHMakeFrame(layout, image.width, image.height, 0, &frame);
  SHImageToFrame(image, &frame);

  SHPanel panel;
  SHPanelOpen(&panel, host);
  panel.frame = &frame;
  // The time is the 0-based index times the host's step: frame 3 with a step of 100 is at time
  // 300.
  panel.time = int32_t(first) * host->config.time_step;
  std::string why;
  const bool ok = SHRunPanelScript(&panel, text, &why);
  SHPanelClose(&panel);
  if (!ok) *error = script + ": " + why;
  return ok;
}
