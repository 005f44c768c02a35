// The text records of a picture. Big-endian; text is in the Mac OS Roman
// character set, one byte a character, at most 255 a record.
//
//   03 font number (u16)   04 face (u8: 1 bold, 2 italic, 4 underline,
//   8 outline, 16 shadow, 32 condensed, 64 extended)   05 text mode (u16:
//   0 copy, the line's box in the back colour; 1 or; 2 xor; 3 bic)
//   0D size in pixels (u16; 0 the system size, 12)
//   28 text at a point: point (v, h), u8 count, the characters
//   29 text further across: u8 dh, u8 count, characters   2A further down:
//   u8 dv, ...   2B both: u8 dh, u8 dv, ...   (from the last text's place)
//   2C a font's name: u16 data length, u16 font number, u8 name length,
//   the name
//
// The text is set on a baseline at its point, in the fore colour, in a font
// of this system standing in for the named one: the name itself when
// fontconfig has it (or an alias of it), else a face of the same kind
// (serif, monospace or sans-serif). The faces (bits of the face byte: 1
// bold, 2 italic, 4 underline, 8 outline, 16 shadow, 32 condensed, 64
// extended) are the stand-in font's; outline strokes the glyphs' outline
// and leaves their insides, shadow adds the glyphs again down and right of
// themselves where they stand out.
//
// A sample, "Hi" at (20, 10) in 18-pixel Times:
//   0003 0014   000D 0012   0028 000A 0014 02 48 69
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "media/picture_parts.h"
#include "platform/coverage_mask.h"

namespace media::picture {

namespace {

// Work charged for a text record on top of the pixels it covers: laying
// out a line of text costs far more than a shape, and each character is
// drawn whole (a square of the size) wherever it falls.
constexpr uint64_t kTextCost = 16384;
constexpr int32_t kLargestText = 512;  // pixels; larger sizes draw at this
constexpr size_t kMostFontNames = 256;

// The fonts pictures name by number alone.
const struct {
  uint16_t number;
  const char* name;
} kFontNumbers[] = {{0, "Chicago"},  {1, "Geneva"},    {2, "New York"},      {3, "Geneva"},  {4, "Monaco"},
                    {5, "Venice"},   {6, "London"},    {7, "Athens"},        {8, "San Francisco"},
                    {9, "Toronto"},  {11, "Cairo"},    {12, "Los Angeles"},  {20, "Times"},  {21, "Helvetica"},
                    {22, "Courier"}, {23, "Symbol"},   {24, "Mobile"}};

// Names that say which kind of face stands in for them; any other is sans-serif.
const struct {
  const char* word;
  const char* kind;
} kFontKinds[] = {{"times", "serif"},      {"new york", "serif"},   {"palatino", "serif"}, {"bookman", "serif"},
                  {"garamond", "serif"},   {"georgia", "serif"},    {"century", "serif"},  {"roman", "serif"},
                  {"courier", "monospace"}, {"monaco", "monospace"}, {"mono", "monospace"}};

std::string FontName(const DrawState& s) {
  for (const auto& [number, name] : s.fontNames)
    if (number == s.font) return name;
  for (const auto& f : kFontNumbers)
    if (f.number == s.font) return f.name;
  return "";
}

std::string Families(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char ch) { return char(std::tolower(uint8_t(ch))); });
  const char* kind = "sans-serif";
  for (const auto& k : kFontKinds)
    if (lower.find(k.word) != std::string::npos) {
      kind = k.kind;
      break;
    }
  // Only plain letters reach the font list: a comma would split the name in
  // two, and other character sets are not UTF-8.
  std::string clean;
  for (char ch : name) clean += ch >= 0x20 && ch < 0x7F && ch != ',' ? ch : ' ';
  return clean.empty() ? kind : clean + "," + kind;
}

// The characters as UTF-8; control characters become spaces, and a
// character with no Unicode equivalent a question mark.
std::string Utf8(const uint8_t* text, size_t n) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "MACINTOSH");
  for (size_t i = 0; i < n; ++i) {
    const uint8_t ch = text[i];
    if (ch < 0x80) {
      out += ch < 0x20 || ch == 0x7F ? ' ' : char(ch);
      continue;
    }
    char in[1] = {char(ch)}, converted[8];
    char* from = in;
    char* to = converted;
    size_t inLeft = 1, outLeft = sizeof converted;
    if (cd != iconv_t(-1) && iconv(cd, &from, &inLeft, &to, &outLeft) != size_t(-1))
      out.append(converted, size_t(to - converted));
    else
      out += '?';
  }
  if (cd != iconv_t(-1)) iconv_close(cd);
  return out;
}

bool DrawText(Canvas& c, const uint8_t* text, size_t n) {
  const DrawState& s = c.state;
  const int32_t size = s.textSize == 0 ? 12 : std::min<int32_t>(s.textSize, kLargestText);
  if (!c.spend(kTextCost + uint64_t(n) * uint64_t(size) * uint64_t(size))) return false;
  if (n == 0) return true;
  CVFont font;
  font.families = Families(FontName(s));
  font.pixels = size;
  font.bold = s.face & 1;
  font.italic = s.face & 2;
  font.underline = s.face & 4;
  font.outline = s.face & 8;
  font.shadow = s.face & 16;
  font.stretch = (s.face & 32) ? -1 : (s.face & 64) ? 1 : 0;
  Rect limit = c.frame;
  if (c.clipped) limit = Intersect(limit, c.clip.box);
  if (limit.empty()) return true;
  const int32_t bounds[4] = {limit.left, limit.top, limit.right, limit.bottom};
  int32_t box[4];
  double advance = 0;
  CVMask mask;
  const std::string utf8 = Utf8(text, n);
  if (!CVMaskText(&mask, font, utf8.c_str(), s.textX, s.textY, bounds, box, &advance)) return true;
  // The arithmetic modes work on the glyphs' pixels in the fore colour;
  // other modes past the source modes lay the text over.
  const uint32_t mode = s.textMode < 8 || IsArithmetic(s.textMode) ? s.textMode : 1;
  if (mode == 0) {
    const Rect line = Intersect(Rect{box[1], box[0], box[3], box[2]}, limit);
    if (!line.empty()) {
      const std::vector<uint8_t> all(size_t(line.width()) * size_t(line.height()), 255);
      if (!Composite(c, line, all.data(), size_t(line.width()), Ink{&kSolidPattern, s.back, s.back, 8})) return false;
    }
  }
  const uint16_t inkMode = IsArithmetic(uint16_t(mode)) ? uint16_t(mode) : mode == 2 ? 10 : mode == 3 ? 11 : 9;
  const Rect area{mask.top, mask.left, mask.top + mask.height, mask.left + mask.width};
  return Composite(c, area, mask.coverage.data(), size_t(mask.rowBytes), Ink{&kSolidPattern, s.fore, s.back, inkMode});
}

bool ReadText(Reader& r, Canvas& c) {
  const uint8_t n = r.u8();
  const uint8_t* text = r.take(n);
  return r.ok() && DrawText(c, text, n);
}

}  // namespace

bool TextRecord(Reader& r, Canvas& c, uint32_t op, bool* known) {
  *known = true;
  DrawState& s = c.state;
  switch (op) {
    case 0x03: s.font = r.u16(); return r.ok();
    case 0x04: s.face = r.u8(); return r.ok();
    case 0x05: s.textMode = r.u16(); return r.ok();
    case 0x0D: s.textSize = r.u16(); return r.ok();
    case 0x28:
      s.textY = r.i16();
      s.textX = r.i16();
      return ReadText(r, c);
    case 0x29:
      s.textX += r.u8();
      return ReadText(r, c);
    case 0x2A:
      s.textY += r.u8();
      return ReadText(r, c);
    case 0x2B:
      s.textX += r.u8();
      s.textY += r.u8();
      return ReadText(r, c);
    case 0x2C: {
      const uint16_t length = r.u16();
      const uint8_t* data = r.take(length);
      if (!data) return false;
      if (length < 3 || size_t(data[2]) > length - 3u) return true;  // no name in it
      const uint16_t number = uint16_t(data[0] << 8 | data[1]);
      std::string name(reinterpret_cast<const char*>(data + 3), data[2]);
      auto& names = s.fontNames;
      auto it = std::find_if(names.begin(), names.end(), [&](const auto& e) { return e.first == number; });
      if (it != names.end())
        it->second = std::move(name);
      else if (names.size() < kMostFontNames)
        names.emplace_back(number, std::move(name));
      return true;
    }
    default: *known = false; return true;
  }
}

}  // namespace media::picture
