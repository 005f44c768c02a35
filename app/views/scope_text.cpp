/*
 * Draws scope text by stamping remembered pixels. ScopeDrawText builds a key from font, text,
 * colour and the fraction of a pixel, and MakeStamp makes the stamp on first use. The stamp's dots
 * are written into the target only when every dot lands on opaque black; otherwise the text goes
 * through a drawing context. ScopeMeasureText keeps measurements by font and text the same way.
 * Both tables live in the views context, are cleared whole at 4096 entries, and are emptied by
 * ScopeForgetText.
 */
#include "app/views/scope_text.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/views/scope_backdrop.h"
#include "app/views/views_context.h"

namespace {

using Stamp = ScopeTextStamp;

// Remembered lines and measurements stop growing here and start again.
constexpr size_t kMostRemembered = 4096;

// Appends the bytes of a value to a key.
template <class T>
void Put(std::string* key, const T& value) {
  // The value's bytes as they lie in memory, so keys match only when every byte matches.
  key->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The zero bytes after family and text end each part, so a family and text that run together
// differently give different keys.
std::string FontKey(const TKFont& font, const char* utf8) {
  std::string key;
  Put(&key, font.size);
  key.push_back(char(font.bold ? 1 : 0));
  key.push_back(char(font.italic ? 1 : 0));
  key.append(font.family);
  key.push_back('\0');
  key.append(utf8);
  key.push_back('\0');
  return key;
}

void DrawThroughContext(TKImage* target, const TKRect& clip, const TKFont& font, TKColor color, const char* utf8,
                        double x, double y) {
  TKContext* ctx = TKBeginDrawing(target);
  if (!ctx) return;
  TKClipRect(ctx, clip);
  TKSetFillColor(ctx, color);
  TKDrawText(ctx, font, utf8, x, y, kTKAlignLeft);
  TKEndDrawing(ctx);
}

// Draws the text at (pad + fx, pad + ascent + fy) of a black scratch picture
// with room all round, and keeps the pixels it touched relative to
// (pad, pad + ascent).
Stamp MakeStamp(const TKFont& font, TKColor color, const char* utf8, double fx, double fy) {
  Stamp stamp;
  const TKTextMetrics m = ScopeMeasureText(font, utf8);
  // A pad of the font size plus four on every side leaves room for ink beyond the measured box;
  // size 12 gives 16.
  const int32_t pad = int32_t(std::ceil(font.size)) + 4;
  const int32_t ascent = int32_t(std::ceil(m.ascent));
  const int32_t width = int32_t(std::ceil(m.width)) + 2 * pad + 1;
  const int32_t height = ascent + int32_t(std::ceil(m.descent)) + 2 * pad + 1;
  TKImagePtr scratch(TKImageCreate(width, height));
  if (!scratch) return stamp;
  ScopeFillRect(scratch.get(), TKMakeRect(0, 0, width, height), kScopeBlackPixel);
  DrawThroughContext(scratch.get(), TKMakeRect(0, 0, width, height), font, color, utf8, pad + fx,
                     pad + ascent + fy);
  const uint8_t* base = TKImagePixels(scratch.get());
  const size_t rowBytes = size_t(TKImageRowBytes(scratch.get()));
  stamp.usable = true;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(base + size_t(y) * rowBytes);
    for (int32_t x = 0; x < width; ++x) {
      if (row[x] == kScopeBlackPixel) continue;
      // Ink on the scratch picture's outer edge may have been cut off, so such text is always
      // drawn through a context.
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) stamp.usable = false;
      stamp.dots.push_back({x - pad, y - pad - ascent, row[x]});
    }
  }
  return stamp;
}

}  // namespace

TKTextMetrics ScopeMeasureText(const TKFont& font, const char* utf8) {
  // Null text is measured directly and not remembered, since the key is built from the text.
  if (!utf8) return TKMeasureText(font, utf8);
  std::string key = FontKey(font, utf8);
  std::unordered_map<std::string, TKTextMetrics>& metrics = ViewsCtx().scopes.textMetrics;
  auto found = metrics.find(key);
  if (found != metrics.end()) return found->second;
  if (metrics.size() >= kMostRemembered) metrics.clear();
  const TKTextMetrics m = TKMeasureText(font, utf8);
  metrics.emplace(std::move(key), m);
  return m;
}

void ScopeDrawText(TKImage* target, const TKRect& clip, const TKFont& font, TKColor color, const char* utf8,
                   double x, double y) {
  if (!target || !utf8) return;
  const double wholeX = std::floor(x), wholeY = std::floor(y);
  // Positions that are not finite or lie beyond a million pixels go through a context, keeping the
  // int32 conversions below in range.
  if (!std::isfinite(wholeX) || !std::isfinite(wholeY) || std::fabs(wholeX) > 1e6 || std::fabs(wholeY) > 1e6)
    return DrawThroughContext(target, clip, font, color, utf8, x, y);
  // fx and fy lie in [0, 1): x of 10.25 gives left 10 and fx 0.25, sharing the stamp of any x
  // ending in .25.
  const double fx = x - wholeX, fy = y - wholeY;
  std::string key = FontKey(font, utf8);
  Put(&key, color);
  Put(&key, fx);
  Put(&key, fy);
  std::unordered_map<std::string, Stamp>& stamps = ViewsCtx().scopes.textStamps;
  auto found = stamps.find(key);
  if (found == stamps.end()) {
    if (stamps.size() >= kMostRemembered) stamps.clear();
    found = stamps.emplace(std::move(key), MakeStamp(font, color, utf8, fx, fy)).first;
  }
  const Stamp& stamp = found->second;
  if (!stamp.usable) return DrawThroughContext(target, clip, font, color, utf8, x, y);

  const TKRect area = TKRectIntersect(clip, TKMakeRect(0, 0, TKImageWidth(target), TKImageHeight(target)));
  uint8_t* base = TKImagePixels(target);
  const size_t rowBytes = size_t(TKImageRowBytes(target));
  const int32_t left = int32_t(wholeX), top = int32_t(wholeY);
  auto at = [&](const Stamp::Dot& d) -> uint32_t* {
    const int32_t px = left + d.dx, py = top + d.dy;
    if (px < area.left || px >= area.right || py < area.top || py >= area.bottom) return nullptr;
    return reinterpret_cast<uint32_t*>(base + size_t(py) * rowBytes) + px;
  };
  // Checked before anything is written, so text is stamped whole or drawn through a context, never
  // both.
  for (const Stamp::Dot& d : stamp.dots) {
    const uint32_t* p = at(d);
    if (p && *p != kScopeBlackPixel) return DrawThroughContext(target, clip, font, color, utf8, x, y);
  }
  for (const Stamp::Dot& d : stamp.dots)
    if (uint32_t* p = at(d)) *p = d.pixel;
  TKImageMarkDirty(target);
}

void ScopeForgetText() {
  ViewsCtx().scopes.textStamps.clear();
  ViewsCtx().scopes.textMetrics.clear();
}
