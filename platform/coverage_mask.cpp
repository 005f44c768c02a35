// Coverage masks drawn by cairo into 8-bit alpha surfaces over the mask's
// own bytes, and text laid out by pango.
#include "platform/coverage_mask.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double kDegrees = M_PI / 180.0;

// A cairo context drawing into the mask's bytes, in drawing coordinates.
struct MaskContext {
  // Both handles are owned here and released in the destructor; the surface writes straight into
  // the mask's coverage bytes.
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  explicit MaskContext(CVMask* mask) {
    surface = cairo_image_surface_create_for_data(mask->coverage.data(), CAIRO_FORMAT_A8, mask->width, mask->height,
                                                  mask->rowBytes);
    cr = cairo_create(surface);
    // Shifts drawing coordinates so that point (left, top) lands on the first byte; with left 10
    // and top 5, point (12, 7) draws into row 2, column 2.
    cairo_translate(cr, -mask->left, -mask->top);
  }
  // The context goes first, and finishing flushes any pending drawing into the mask's bytes before
  // the surface is released.
  ~MaskContext() {
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  // Cairo errors stick to the context, so one check after all drawing catches a failure at any
  // step.
  bool ok() const { return cairo_status(cr) == CAIRO_STATUS_SUCCESS; }
};

void AddArc(cairo_t* cr, const CVPath::Step& s) {
  // Scaling by a zero radius would leave cairo a singular matrix and put the context in error.
  // Instead lines go to the two end points: with c = 0, d = 5, e = 0 and f = 90, they go to (a, b)
  // and (a, b + 5).
  if (s.c <= 0 || s.d <= 0) {  // a flat ellipse is its centre line's ends
    cairo_line_to(cr, s.a + s.c * std::cos(s.e * kDegrees), s.b + s.d * std::sin(s.e * kDegrees));
    cairo_line_to(cr, s.a + s.c * std::cos(s.f * kDegrees), s.b + s.d * std::sin(s.f * kDegrees));
    return;
  }
  // The scale applies only while the arc's points are added; restoring it keeps later steps in
  // plain drawing coordinates.
  cairo_save(cr);
  cairo_translate(cr, s.a, s.b);
  cairo_scale(cr, s.c, s.d);
  // cairo_arc runs with increasing angle and cairo_arc_negative runs backwards. Either one first
  // draws a line from the current point to the arc's start.
  if (s.f >= s.e)
    cairo_arc(cr, 0, 0, 1, s.e * kDegrees, s.f * kDegrees);
  else
    cairo_arc_negative(cr, 0, 0, 1, s.e * kDegrees, s.f * kDegrees);
  cairo_restore(cr);
}

}  // namespace

bool CVMaskNew(CVMask* mask, int32_t left, int32_t top, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > kCVMaskMaxSide || height > kCVMaskMaxSide) return false;
  mask->left = left;
  mask->top = top;
  mask->width = width;
  mask->height = height;
  // Cairo's stride rounds each row up to its alignment, so a width of 10 gives 12 bytes a row.
  mask->rowBytes = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
  if (mask->rowBytes <= 0) return false;
  try {
    // The product is taken in size_t because the largest mask, 32768 by 32768, needs 1,073,741,824
    // bytes.
    mask->coverage.assign(size_t(mask->rowBytes) * size_t(height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void CVPathMoveTo(CVPath* path, double x, double y) { path->steps.push_back({CVPath::kMove, x, y, 0, 0, 0, 0}); }
void CVPathLineTo(CVPath* path, double x, double y) { path->steps.push_back({CVPath::kLine, x, y, 0, 0, 0, 0}); }
void CVPathArc(CVPath* path, double cx, double cy, double rx, double ry, double fromDegrees, double toDegrees) {
  path->steps.push_back({CVPath::kArc, cx, cy, rx, ry, fromDegrees, toDegrees});
}
void CVPathClose(CVPath* path) { path->steps.push_back({CVPath::kClose, 0, 0, 0, 0, 0, 0}); }

bool CVMaskFillPath(CVMask* mask, const CVPath& path, bool evenOdd) {
  // A mask never made, or one whose making failed, has no bytes to wrap.
  if (mask->coverage.empty()) return false;
  MaskContext m(mask);
  cairo_t* cr = m.cr;
  // Without anti-aliasing a filled pixel gets full coverage, and drawing over the mask keeps what
  // was already there.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  for (const CVPath::Step& s : path.steps) {
    switch (s.kind) {
      case CVPath::kMove: cairo_move_to(cr, s.a, s.b); break;
      case CVPath::kLine: cairo_line_to(cr, s.a, s.b); break;
      case CVPath::kArc: AddArc(cr, s); break;
      case CVPath::kClose: cairo_close_path(cr); break;
    }
  }
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_fill(cr);
  return m.ok();
}

bool CVMaskText(CVMask* mask, const CVFont& font, const char* utf8, double x, double y, const int32_t limit[4],
                int32_t box[4], double* advance) {
  *advance = 0;
  // The layout is made on a context of its own first, to measure the text
  // before the mask's size is known.
  PangoFontMap* fonts = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(fonts);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, font.families.c_str());
  pango_font_description_set_absolute_size(description, std::max(1.0, font.pixels) * PANGO_SCALE);
  pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_stretch(description, font.stretch < 0   ? PANGO_STRETCH_CONDENSED
                                                  : font.stretch > 0 ? PANGO_STRETCH_EXPANDED
                                                                     : PANGO_STRETCH_NORMAL);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  if (font.underline) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  }
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_text(layout, utf8, -1);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  const double top = y - double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  *advance = logical.width;
  // Line box in whole pixels around the logical extents: x = 10.5 with a logical width of 20 gives
  // left 10 and right 31.
  box[0] = int32_t(std::floor(x + logical.x));
  box[1] = int32_t(std::floor(top + logical.y));
  box[2] = int32_t(std::ceil(x + logical.x + logical.width));
  box[3] = int32_t(std::ceil(top + logical.y + logical.height));
  // The outline's pen is a sixteenth of the size (at least a pixel),
  // straddling the glyphs' edges; the shadow stands a twelfth of the size
  // (at least a pixel) down and right.
  const bool styled = font.outline || font.shadow;
  // At 32 pixels the pen is 2 and the shadow offset round(32/12) = 3. The ink then grows by 1
  // before and by 4 after.
  const double pen = styled ? std::max(1.0, font.pixels / 16) : 0;
  const double offset = font.shadow ? std::max(1.0, std::round(font.pixels / 12)) : 0;
  const double before = pen / 2, after = pen / 2 + offset;
  // The mask spans the union of the line box and the grown ink, cut to the limit. An empty result
  // leaves drawn false, although box and advance are already set.
  const int32_t left = std::max(limit[0], std::min(box[0], int32_t(std::floor(x + ink.x - before))));
  const int32_t upper = std::max(limit[1], std::min(box[1], int32_t(std::floor(top + ink.y - before))));
  const int32_t right = std::min(limit[2], std::max(box[2], int32_t(std::ceil(x + ink.x + ink.width + after))));
  const int32_t lower = std::min(limit[3], std::max(box[3], int32_t(std::ceil(top + ink.y + ink.height + after))));
  bool drawn = false;
  if (left < right && upper < lower && CVMaskNew(mask, left, upper, right - left, lower - upper)) {
    MaskContext m(mask);
    cairo_t* cr = m.cr;
    // The measuring context takes on this cairo context's transform, and the layout is told to lay
    // itself out again for it.
    pango_cairo_update_context(cr, context);
    pango_layout_context_changed(layout);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (!styled) {
      cairo_move_to(cr, x, top);
      pango_cairo_show_layout(cr, layout);
    } else {
      cairo_set_line_width(cr, pen);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      // The glyphs, filled with their outline, at (dx, dy) from their place.
      auto whole = [&](double dx, double dy) {
        cairo_new_path(cr);
        cairo_move_to(cr, x + dx, top + dy);
        pango_cairo_layout_path(cr, layout);
        // The fill covers the glyph insides and the stroke adds the pen straddling their edges.
        cairo_fill_preserve(cr);
        cairo_stroke(cr);
      };
      if (font.shadow) {
        // The shadow, then the glyphs' own place cleared out of it.
        whole(offset, offset);
        // Clearing the glyphs' own filled and stroked place leaves shadow only where it stands out
        // from the glyphs.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        whole(0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      }
      cairo_new_path(cr);
      cairo_move_to(cr, x, top);
      pango_cairo_layout_path(cr, layout);
      // The final stroke only, so the glyph insides stay uncovered apart from any shadow.
      cairo_stroke(cr);
    }
    drawn = m.ok();
  }
  // The layout and its context are released on every path; the mask's cairo objects were already
  // destroyed when MaskContext left scope.
  g_object_unref(layout);
  g_object_unref(context);
  return drawn;
}
