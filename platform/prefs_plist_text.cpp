// The parts of the preference files' property-list text that do not depend on
// the XML reader: the text of each value kind, clean text and base64.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/prefs_plist.h"

namespace {

// The base64 alphabet; a character's offset in this array is its six-bit value, which the decoder
// reads straight from strchr's result.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Strips XML white space from both ends; text that is empty or all white space gives "". For
// example, " 42\n" gives "42".
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// A real past a float's range held to it: too large reads as infinity, too
// small (a negative exponent) as zero, each with the text's sign.
float HeldReal(const std::string& t) {
  // Called only when a float read of the whole text was out of range, so t is not empty and its
  // first character carries the sign.
  const bool negative = t[0] == '-';
  double d = 0;
  // A double read succeeds for most such texts; a value still within a float's largest magnitude
  // is narrowed. For example, "1e-50" reads as 1e-50 and narrows to 0.
  auto r = std::from_chars(t.data(), t.data() + t.size(), d);
  if (r.ec == std::errc() && std::fabs(d) <= std::numeric_limits<float>::max()) return float(d);
  // Reached for texts past a double's range or past a float's largest value. "1e39" has no '-'
  // after its 'e', so it gives infinity; "-1e-400" gives -0.0.
  const size_t e = t.find_first_of("eE");
  const bool tiny = e != std::string::npos && e + 1 < t.size() && t[e + 1] == '-';
  return tiny ? (negative ? -0.0f : 0.0f) : (negative ? -HUGE_VALF : HUGE_VALF);
}

}  // namespace

bool PLPlistValueFromText(const std::string& name, const std::string& content, PLPrefValue* v) {
  if (name == "integer") {
    // from_chars takes no leading white space or '+', so the text is trimmed first; "+5" is still
    // refused.
    std::string t = Trim(content);
    long long x = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), x);
    // Digits past a long long are held by their sign to the 32-bit extremes and stored as Int32.
    // For example, "99999999999999999999" gives 2147483647.
    if (r.ec == std::errc::result_out_of_range) {
      x = (!t.empty() && t[0] == '-') ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    } else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
      return false;
    }
    // A value that fits a long long but not 32 bits is kept whole as Int64. i32 holds it clamped,
    // as PLPrefsSetInt64 stores it. For example, 5000000000 keeps i32 at 2147483647.
    if (x > std::numeric_limits<int32_t>::max() || x < std::numeric_limits<int32_t>::min()) {
      v->type = kPLPrefInt64;
      v->i64 = x;
      v->i32 = x < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
      return true;
    }
    if (x > std::numeric_limits<int32_t>::max()) x = std::numeric_limits<int32_t>::max();
    if (x < std::numeric_limits<int32_t>::min()) x = std::numeric_limits<int32_t>::min();
    v->type = kPLPrefInt32;
    v->i32 = int32_t(x);
    return true;
  }
  if (name == "real") {
    std::string t = Trim(content);
    float x = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), x);
    // Only an out-of-range text read to its end is held. For example, "1e39" becomes infinity;
    // "1e39x" is refused.
    if (r.ec == std::errc::result_out_of_range && r.ptr == t.data() + t.size()) x = HeldReal(t);
    else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    v->type = kPLPrefFloat32;
    v->f32 = x;
    return true;
  }
  if (name == "string") {
    v->type = kPLPrefString;
    // String content is kept as given, with surrounding white space untrimmed.
    v->text = content;
    return true;
  }
  if (name == "data") {
    v->type = kPLPrefData;
    // The type is set before decoding, so a failed decode leaves v typed as data.
    return PLBase64Decode(content, &v->data);
  }
  // Booleans are empty elements; their content is ignored.
  if (name == "true" || name == "false") {
    v->type = kPLPrefBool;
    v->boolean = name == "true";
    return true;
  }
  return false;
}

std::string PLPlistValueText(const PLPrefValue& v) {
  switch (v.type) {
    case kPLPrefInt32:
      return std::to_string(v.i32);
    case kPLPrefInt64:
      return std::to_string(v.i64);
    case kPLPrefFloat32: {
      char buf[32];
      // With no precision given, to_chars writes the shortest text that reads back to the same
      // float, so a written real round-trips exactly. Infinity is written as "inf", which
      // from_chars reads back.
      auto r = std::to_chars(buf, buf + sizeof buf, v.f32);
      return std::string(buf, r.ptr);
    }
    case kPLPrefString:
      // Cleaned again so a string set by any path keeps the file readable.
      return PLPlistCleanText(v.text);
    case kPLPrefData:
      return PLBase64Encode(v.data);
    case kPLPrefBool:
      return "";
  }
  return "";
}

const char* PLPlistValueElement(const PLPrefValue& v) {
  switch (v.type) {
    case kPLPrefInt32:
    // Both integer kinds share one element; the reader tells them apart by range on reading.
    case kPLPrefInt64: return "integer";
    case kPLPrefFloat32: return "real";
    case kPLPrefString: return "string";
    case kPLPrefData: return "data";
    case kPLPrefBool: return v.boolean ? "true" : "false";
  }
  return "string";
}

// A lead byte gives the sequence length. A continuation byte, or a lead of 0xF8 and up, gives
// length 0, which counts as invalid.
std::string PLPlistCleanText(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = (unsigned char)text[i];
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = len > 0 && i + len <= text.size();
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (size_t k = 1; valid && k < len; ++k) {
      unsigned char t = (unsigned char)text[i + k];
      valid = (t & 0xC0) == 0x80;
      cp = (cp << 6) | (t & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 and
    // would make the whole file unreadable.
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // least[len] is the smallest code point each length may encode. For example, C0 80 encodes 0
    // in two bytes, so it is overlong and invalid.
    if (valid && (cp < least[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) valid = false;
    if (!valid) {  // a stray byte: read it as Latin-1
      // Only bytes of 0x80 and up reach this point, since a one-byte sequence is always valid.
      // Each becomes the two-byte form of U+0080 to U+00FF. For example, a lone E9 in "caf\xE9"
      // becomes C3 A9.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
      ++i;
      continue;
    }
    // Characters XML cannot hold: control characters other than tab and
    // line ends, and U+FFFE and U+FFFF.
    bool allowed = cp >= 0x20 ? (cp != 0xFFFE && cp != 0xFFFF) : (cp == '\t' || cp == '\n' || cp == '\r');
    // Disallowed characters, such as NUL or U+FFFE, are dropped without a trace.
    if (allowed) out.append(text, i, len);
    i += len;
  }
  return out;
}

// Each group of three bytes becomes four characters, and a short last group is padded with '='.
// For example, "Ma" (4D 61) gives the bits 010011 010110 000100, which encode to "TWE=".
std::string PLBase64Encode(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = uint32_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// Each character adds six bits, and a byte is emitted each time eight are held. Fewer than eight
// bits left at the end are dropped, so "TWE" decodes to "Ma" just as "TWE=" does. After any '=', a
// further alphabet character fails.
bool PLBase64Decode(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char ch : text) {
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') continue;
    if (ch == '=') {
      padding = true;
      continue;
    }
    // Without this check, a NUL byte would match the alphabet's terminating null.
    const char* p = ch ? std::strchr(kAlphabet, ch) : nullptr;
    if (p == nullptr || padding) return false;
    acc = (acc << 6) | uint32_t(p - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(uint8_t(acc >> bits));
      // Only the bits not yet emitted are kept, so acc stays under 14 bits.
      acc &= (1u << bits) - 1;
    }
  }
  return true;
}

