/*
 * Turns a panel script into the commands fake_panel plays: button and encoder lines become whole
 * input reports, report lines become reports of the given bytes, and wait, shift and vanish lines
 * become steps. A Held record carries the buttons still down from line to line, so each later
 * button or turn report repeats them; raw report lines neither use nor change it. Parsing stops at
 * the first bad line with an error naming its number, and the commands already added stay in the
 * output.
 */
#include "tools/fake_panel/fake_panel_script.h"

#include <charconv>
#include <cstring>
#include <sstream>

#include "app/surfaces/tangent_reports.h"

namespace {

// The end check refuses trailing text, spaces and a leading '+'; "-3" parses, and an empty token
// is refused.
bool ParseInt(const std::string& token, int32_t* value) {
  const char* end = token.data() + token.size();
  auto r = std::from_chars(token.data(), end, *value);
  return !token.empty() && r.ec == std::errc() && r.ptr == end;
}

// Accepts 0 to 3600 seconds inclusive; "nan" parses but fails the range test.
bool ParseSeconds(const std::string& token, double* value) {
  const char* end = token.data() + token.size();
  auto r = std::from_chars(token.data(), end, *value);
  return !token.empty() && r.ec == std::errc() && r.ptr == end && *value >= 0 && *value <= 3600;
}

// An encoder is taken by name or by number: "jog" is index 12 in the list, and "knob3" and "3"
// both give 3.
bool EncoderIndex(const std::string& name, int32_t* index) {
  static const char* const kNames[kTangentEncoderCount] = {
      "knob0", "knob1", "knob2", "knob3",  "knob4",  "knob5",  "knob6",  "knob7",  "knob8", "ring1",
      "ring2", "ring3", "jog",   "ball1x", "ball1y", "ball2x", "ball2y", "ball3x", "ball3y"};
  for (int32_t i = 0; i < kTangentEncoderCount; ++i)
    if (name == kNames[i]) {
      *index = i;
      return true;
    }
  return ParseInt(name, index) && *index >= 0 && *index < kTangentEncoderCount;
}

// The button bytes the script holds down, sent with every report.
struct Held {
  uint8_t bytes[kTangentButtonBytes] = {};
  // A report always has kTangentInputReportSize bytes, the held button bytes first and zeros after
  // them.
  std::vector<uint8_t> Report() const {
    std::vector<uint8_t> r(kTangentInputReportSize, 0);
    std::memcpy(r.data(), bytes, sizeof bytes);
    return r;
  }
  // Button b lives in byte b/8 at bit b%8: button 10 is bit 2 of byte 1.
  void Set(int32_t button, bool down) {
    const uint8_t bit = uint8_t(1u << (button % 8));
    if (down)
      bytes[button / 8] |= bit;
    else
      bytes[button / 8] &= uint8_t(~bit);
  }
};

}  // namespace

bool FakePanelParse(const std::string& text, std::vector<FakePanelCommand>* out, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  Held held;
  int32_t number = 0;
  // The message starts with "line N:"; the caller puts the file name before it.
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    // Everything from '#' on is dropped, so a comment can follow a command on the same line.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string& verb = w[0];
    auto report = [&](std::vector<uint8_t> r) {
      FakePanelCommand c;
      c.report = std::move(r);
      c.line = number;
      out->push_back(std::move(c));
    };
    if (verb == "press" || verb == "release" || verb == "click" || verb == "double") {
      int32_t b = -1;
      if (w.size() != 2 || !ParseInt(w[1], &b) || b < 0 || b >= kTangentButtonCount)
        return fail("'" + verb + "' takes a button number 0-40");
      if (verb == "press" || verb == "release") {
        held.Set(b, verb == "press");
        report(held.Report());
        continue;
      }
      // A click is a press report then a release report; double makes two such pairs, four
      // reports, leaving other held buttons as they were.
      for (int32_t i = 0; i < (verb == "double" ? 2 : 1); ++i) {
        held.Set(b, true);
        report(held.Report());
        held.Set(b, false);
        report(held.Report());
      }
    } else if (verb == "turn") {
      int32_t e = -1, n = 0;
      if (w.size() != 3 || !EncoderIndex(w[1], &e)) return fail("'turn' takes an encoder (0-18 or its name) and a count");
      // The count goes into a single signed byte, so -1 is stored as 0xFF.
      if (!ParseInt(w[2], &n) || n < -128 || n > 127 || n == 0) return fail("the count must be -128 to 127, not 0");
      std::vector<uint8_t> r = held.Report();
      // The turn goes in the encoder's byte at kTangentEncoderByte + e, in a report that still
      // carries the held buttons.
      r[size_t(kTangentEncoderByte + e)] = uint8_t(int8_t(n));
      report(std::move(r));
    } else if (verb == "report") {
      std::vector<uint8_t> r;
      for (size_t i = 1; i < w.size(); ++i) {
        int32_t v = 0;
        const char* end = w[i].data() + w[i].size();
        auto res = std::from_chars(w[i].data(), end, v, 16);
        // Each word is one or two hex digits; a report line with no bytes gives an empty report.
        if (w[i].size() > 2 || res.ec != std::errc() || res.ptr != end) return fail("report byte " + std::to_string(i) + " is not a hex byte");
        r.push_back(uint8_t(v));
      }
      report(std::move(r));
    } else if (verb == "wait") {
      FakePanelCommand c;
      c.step = FakePanelStep::kWait;
      c.line = number;
      if (w.size() != 2 || !ParseSeconds(w[1], &c.seconds)) return fail("'wait' takes seconds, 0 to 3600");
      out->push_back(c);
    } else if (verb == "shift") {
      FakePanelCommand c;
      c.step = FakePanelStep::kShift;
      c.line = number;
      if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail("'shift' takes on or off");
      c.on = w[1] == "on";
      out->push_back(c);
    } else if (verb == "vanish") {
      FakePanelCommand c;
      c.step = FakePanelStep::kVanish;
      c.line = number;
      out->push_back(c);
    } else {
      // The line is not quoted: the file may be anything but a script.
      return fail("not a panel script command");
    }
  }
  return true;
}
