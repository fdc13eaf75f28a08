/*
 * Draws the window-control glyphs from one shared base of disc and rings, which then calls back
 * for the mark. Each callback only builds a path around the centre it is given and hands it to a
 * common stroker, so weight and colour match across glyphs.
 */
#include "artwork/window_controls.h"

#include <functional>

#include "artwork/skin_layout.h"

namespace artwork {
namespace {

// A window-control glyph: a gilded ring around a dark disc, with the mark drawn by `mark`.
SurfacePtr DrawControlGlyph(const std::function<void(cairo_t*, double)>& mark) {
  SurfacePtr glyph = MakeSurface(GLYPH_SIZE, GLYPH_SIZE);
  ContextPtr context = MakeContext(glyph.get());
  cairo_t* cr = context.get();
  const double c = GLYPH_SIZE / 2.0;
  const double r = c - 1.5;
  PatternPtr disc = RadialGradient(c, c - 4, 0, r);
  AddStop(disc.get(), 0.0, IRON_LIGHT);
  AddStop(disc.get(), 1.0, IRON_DARK);
  cairo_arc(cr, c, c, r, 0, 2 * PI);
  cairo_set_source(cr, disc.get());
  cairo_fill(cr);
  // The 2.2 wide stroke reaches from r - 2.1 to r + 0.1, covering the disc's edge.
  cairo_arc(cr, c, c, r - 1, 0, 2 * PI);
  cairo_set_line_width(cr, 2.2);
  cairo_set_source(cr, GoldGradient(0, GLYPH_SIZE).get());
  cairo_stroke(cr);
  cairo_arc(cr, c, c, r - 3.2, 0, 2 * PI);
  cairo_set_line_width(cr, 0.8);
  SetColor(cr, GOLD_DEEP, 0.8);
  cairo_stroke(cr);
  // Set before the callback so that the marks' line ends come out round.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  mark(cr, c);
  return glyph;
}

// Strokes the current path twice: the dark 4.0 pass leaves 0.9 showing on either side of the light
// 2.2 pass. The first must preserve the path for the second.
void StrokeMark(cairo_t* cr) {
  cairo_set_line_width(cr, 4.0);
  SetColor(cr, Hex(0x000000), 0.6);
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, 2.2);
  SetColor(cr, GOLD_LIGHT);
  cairo_stroke(cr);
}

}  // namespace

SurfacePtr DrawCloseGlyph() {
  return DrawControlGlyph([](cairo_t* cr, double c) {
    const double arm = 5.5;
    cairo_move_to(cr, c - arm, c - arm);
    cairo_line_to(cr, c + arm, c + arm);
    cairo_move_to(cr, c + arm, c - arm);
    cairo_line_to(cr, c - arm, c + arm);
    StrokeMark(cr);
  });
}

SurfacePtr DrawMinimiseGlyph() {
  return DrawControlGlyph([](cairo_t* cr, double c) {
    cairo_move_to(cr, c - 6.5, c + 0.5);
    cairo_line_to(cr, c + 6.5, c + 0.5);
    StrokeMark(cr);
  });
}

}  // namespace artwork
