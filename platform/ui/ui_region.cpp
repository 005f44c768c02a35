// Regions of a window to draw or to put on the screen again: a short list of
// rectangles. Past a handful, the two whose union wastes the least area are
// merged, so the list stays short however many controls change at once.
// Drawing a piece of the window (a control, the menu bar) within a region.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/ui/ui_internal.h"

namespace {

constexpr size_t kMostRects = 8;

TKRect Union(const TKRect& a, const TKRect& b) {
  return TKRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

int64_t Area(const TKRect& r) { return TKRectEmpty(r) ? 0 : int64_t(TKRectWidth(r)) * TKRectHeight(r); }

bool Contains(const TKRect& outer, const TKRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Overlapping or sharing an edge: one rectangle covers the two at little cost.
bool Touch(const TKRect& a, const TKRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The area a merge of a and b draws that neither of them needed.
int64_t Waste(const TKRect& a, const TKRect& b) {
  return Area(Union(a, b)) - Area(a) - Area(b) + Area(TKRectIntersect(a, b));
}

}  // namespace

void TKRegionAdd(std::vector<TKRect>& region, const TKRect& rect) {
  if (TKRectEmpty(rect)) return;
  if (TKRegionHolds(region, rect)) return;
  TKRect grown = rect;
  // Rectangles the new one covers, or that it can join with no waste, go into it.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < region.size(); ++i) {
      if (Contains(grown, region[i]) || (Touch(grown, region[i]) && Waste(grown, region[i]) <= 0)) {
        grown = Union(grown, region[i]);
        region.erase(region.begin() + ptrdiff_t(i));
        merged = true;
        break;
      }
    }
  }
  region.push_back(grown);
  while (region.size() > kMostRects) {
    size_t bestA = 0, bestB = 1;
    int64_t best = INT64_MAX;
    for (size_t a = 0; a < region.size(); ++a)
      for (size_t b = a + 1; b < region.size(); ++b)
        if (int64_t waste = Waste(region[a], region[b]); waste < best) {
          best = waste;
          bestA = a;
          bestB = b;
        }
    region[bestA] = Union(region[bestA], region[bestB]);
    region.erase(region.begin() + ptrdiff_t(bestB));
  }
}

bool TKRegionIntersects(const std::vector<TKRect>& region, const TKRect& rect) {
  return std::any_of(region.begin(), region.end(),
                     [&](const TKRect& r) { return !TKRectEmpty(TKRectIntersect(r, rect)); });
}

bool TKRegionHolds(const std::vector<TKRect>& region, const TKRect& rect) {
  return std::any_of(region.begin(), region.end(), [&](const TKRect& r) { return Contains(r, rect); });
}

namespace {

// Copies the pixels of `from` (in the source's coordinates, offset by its
// origin) to the same place in the target, which stands at its own origin.
void CopyPixels(TKImage* source, TKPoint sourceOrigin, TKImage* target, TKPoint targetOrigin, const TKRect& from) {
  uint8_t* src = TKImagePixels(source);
  uint8_t* dst = TKImagePixels(target);
  const size_t srcRow = size_t(TKImageRowBytes(source)), dstRow = size_t(TKImageRowBytes(target));
  for (int32_t y = from.top; y < from.bottom; ++y)
    std::memcpy(dst + size_t(y - targetOrigin.y) * dstRow + size_t(from.left - targetOrigin.x) * 4,
                src + size_t(y - sourceOrigin.y) * srcRow + size_t(from.left - sourceOrigin.x) * 4,
                size_t(TKRectWidth(from)) * 4);
  TKImageMarkDirty(target);
}

}  // namespace

void TKDrawPieceInRegion(TKContext* ctx, const std::vector<TKRect>* region, const TKRect& rect,
                         const std::function<void(TKContext*)>& draw) {
  TKImage* target = TKContextImage(ctx);
  if (!target) return;
  const TKRect area = TKRectIntersect(rect, TKMakeRect(0, 0, TKImageWidth(target), TKImageHeight(target)));
  if (TKRectEmpty(area)) return;
  if (!region || TKRegionHolds(*region, area)) return draw(ctx);
  if (!TKRegionIntersects(*region, area)) return;
  // Partly inside. Cairo rounds the edges of a shape cut by a clip a little
  // differently from the same shape drawn whole, so the piece is drawn whole
  // over a copy of what lies under it and only the region's part is taken.
  TKImagePtr scratch(TKImageCreate(TKRectWidth(area), TKRectHeight(area)));
  if (!scratch) {
    TKSave(ctx);
    TKClipRects(ctx, region->data(), region->size());
    draw(ctx);
    TKRestore(ctx);
    return;
  }
  const TKPoint at{area.left, area.top};
  CopyPixels(target, TKPoint{0, 0}, scratch.get(), at, area);
  TKContext* sub = TKBeginDrawingAt(scratch.get(), area.left, area.top);
  draw(sub);
  TKEndDrawing(sub);
  for (const TKRect& r : *region) {
    const TKRect part = TKRectIntersect(r, area);
    if (!TKRectEmpty(part)) CopyPixels(scratch.get(), at, target, TKPoint{0, 0}, part);
  }
}
