// Coverage masks: one byte a pixel saying how much of the pixel a shape or
// a line of text covers (0 none, 255 all), drawn by cairo (paths) and pango
// over fontconfig (text). The callers put colour through a mask themselves,
// so that the mask knows nothing of pixel layouts or transfer modes.
//
// Geometry: drawing coordinates are doubles, y downward; pixel (x, y) is
// the square from (x, y) to (x + 1, y + 1). A mask covers the pixels from
// (left, top) up to but not including (left + width, top + height). Paths
// are filled without anti-aliasing (a pixel is covered when its centre is
// inside), so shapes keep hard edges and exact colours; text is
// anti-aliased.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CVMask {
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t rowBytes = 0;           // bytes from one row to the next
  std::vector<uint8_t> coverage;  // rowBytes x height
  uint8_t at(int32_t x, int32_t y) const {
    return coverage[size_t(y - top) * size_t(rowBytes) + size_t(x - left)];
  }
};

// The most pixels a mask may have on a side.
constexpr int32_t kCVMaskMaxSide = 32768;

// A mask of nothing over the rectangle; false when a side is not positive
// or past kCVMaskMaxSide, or the memory cannot be had.
bool CVMaskNew(CVMask* mask, int32_t left, int32_t top, int32_t width, int32_t height);

// A path: closed figures of lines and elliptical arcs.
struct CVPath {
  enum Kind : uint8_t { kMove, kLine, kArc, kClose };
  struct Step {
    Kind kind;
    // kMove, kLine: the point (a, b). kArc: centre (a, b), radii (c, d),
    // from angle e to angle f in degrees, 0 along +x and growing toward +y;
    // backwards when f is below e. A line joins the current point to the
    // arc's start.
    double a, b, c, d, e, f;
  };
  std::vector<Step> steps;
};
void CVPathMoveTo(CVPath* path, double x, double y);
void CVPathLineTo(CVPath* path, double x, double y);
void CVPathArc(CVPath* path, double cx, double cy, double rx, double ry, double fromDegrees, double toDegrees);
void CVPathClose(CVPath* path);

// Adds the inside of the path to the mask (even-odd or non-zero winding).
// False when cairo cannot draw it.
bool CVMaskFillPath(CVMask* mask, const CVPath& path, bool evenOdd);

// A font to stand in for a named one: the families to try in order
// (fontconfig falls back on its default), the size in pixels and the style.
struct CVFont {
  std::string families;  // comma-separated, as pango takes them
  double pixels = 12;
  bool bold = false, italic = false, underline = false;
  // Outline: only the glyphs' outline is stroked, their insides left
  // uncovered. Shadow: the outline, and the glyphs again a little down and
  // right of themselves, where they stand out from the glyphs.
  bool outline = false, shadow = false;
  int8_t stretch = 0;  // -1 condensed, 0 normal, 1 expanded
};

// The text (UTF-8) set on a baseline at y from x: the mask is made over
// the text's ink (with its outline and shadow) and its line box, cut to
// `limit` (left, top, right,
// bottom), and *box gets the line box (left, top, right, bottom) and
// *advance its width. False when nothing of it falls within the limit (the
// advance is still given) or it cannot be drawn.
bool CVMaskText(CVMask* mask, const CVFont& font, const char* utf8, double x, double y, const int32_t limit[4],
                int32_t box[4], double* advance);
