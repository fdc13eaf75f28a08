#include "artwork/icon.h"

#include <cairo-svg.h>

namespace artwork {
namespace {

// The square, in units, that the icon is drawn in; every size is this drawing scaled.
constexpr int ICON_SIZE = 48;

// Below this size the plain variant is drawn.
constexpr int ICON_DETAIL_SIZE = 32;

// The shield of the game's icon, shrunk by `inset` pixels on every side so that the same outline
// gives the rim, the field and the inner hairline.
void AppendShield(cairo_t* cr, double inset) {
  const double s = ICON_SIZE;
  cairo_move_to(cr, s / 2, 4 + inset);
  cairo_curve_to(cr, s / 2 + 8, 8 + inset, s - 12, 8 + inset, s - 6 - inset, 7 + inset);
  cairo_curve_to(cr, s - 6 - inset, 24, s - 12 - inset * 0.5, 36, s / 2, s - 3 - inset);
  cairo_curve_to(cr, 12 + inset * 0.5, 36, 6 + inset, 24, 6 + inset, 7 + inset);
  cairo_curve_to(cr, 12, 8 + inset, s / 2 - 8, 8 + inset, s / 2, 4 + inset);
  cairo_close_path(cr);
}

// Paints the game's icon in a square of ICON_SIZE units at the origin: every icon file, of any
// size and on any surface, comes from this one drawing. The plain variant leaves out the horns,
// the gem and the hairline, which would only blur at small sizes.
void PaintIcon(cairo_t* cr, bool detailed) {
  const double s = ICON_SIZE;

  if (detailed) {
    // Horns behind the shield, the launcher's crest in small.
    for (double side : {-1.0, 1.0}) {
      cairo_move_to(cr, s / 2 + side * 12, 9);
      cairo_curve_to(cr, s / 2 + side * 18, 6, s / 2 + side * 22, 3, s / 2 + side * 23, 0.5);
      cairo_curve_to(cr, s / 2 + side * 24, 6, s / 2 + side * 22, 10, s / 2 + side * 18, 13);
      cairo_close_path(cr);
    }
    cairo_set_source(cr, GoldGradient(0, 14).get());
    cairo_fill(cr);
  }

  AppendShield(cr, 0);
  cairo_set_source(cr, GoldGradient(4, s - 3).get());
  cairo_fill(cr);
  AppendShield(cr, detailed ? 3 : 2.5);
  PatternPtr field = LinearGradient(0, 6, 0, s - 6);
  AddStop(field.get(), 0.0, Hex(0x2a3a8a));
  AddStop(field.get(), 1.0, Hex(0x0a0e30));
  cairo_set_source(cr, field.get());
  cairo_fill(cr);
  if (detailed) {
    AppendShield(cr, 5);
    SetColor(cr, GOLD, 0.5);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
  }

  // The "V": two strokes that meet in a point, with small serifs at the top.
  const double top = detailed ? 14 : 13;
  const double bottom = detailed ? 38 : 39;
  const double c = s / 2;
  cairo_move_to(cr, c - 14, top);
  cairo_line_to(cr, c - 4, top);
  cairo_line_to(cr, c - 5, top + 2);
  cairo_line_to(cr, c, bottom - 10);
  cairo_line_to(cr, c + 5, top + 2);
  cairo_line_to(cr, c + 4, top);
  cairo_line_to(cr, c + 14, top);
  cairo_line_to(cr, c + 11, top + 2);
  cairo_line_to(cr, c + 1, bottom);
  cairo_line_to(cr, c - 1, bottom);
  cairo_line_to(cr, c - 11, top + 2);
  cairo_close_path(cr);
  SetColor(cr, Hex(0x000000), 0.5);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke_preserve(cr);
  PatternPtr gold = LinearGradient(0, top, 0, bottom);
  AddStop(gold.get(), 0.0, Hex(0xfffbea));
  AddStop(gold.get(), 0.5, GOLD);
  AddStop(gold.get(), 1.0, Hex(0xf0c868));
  cairo_set_source(cr, gold.get());
  cairo_fill(cr);

  if (detailed) {
    AppendDiamond(cr, s / 2, 9, 2.5, 3);
    SetColor(cr, RUNE_CYAN);
    cairo_fill(cr);
  }
}

}  // namespace

SurfacePtr DrawIconAt(int size) {
  SurfacePtr icon = MakeSurface(size, size);
  ContextPtr context = MakeContext(icon.get());
  cairo_scale(context.get(), size / static_cast<double>(ICON_SIZE),
              size / static_cast<double>(ICON_SIZE));
  PaintIcon(context.get(), size >= ICON_DETAIL_SIZE);
  return icon;
}

bool WriteIconSvg(const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  SurfacePtr svg(cairo_svg_surface_create(path.c_str(), ICON_SIZE, ICON_SIZE));
  cairo_svg_surface_set_document_unit(svg.get(), CAIRO_SVG_UNIT_PX);
  {
    ContextPtr context = MakeContext(svg.get());
    PaintIcon(context.get(), true);
  }
  cairo_surface_finish(svg.get());
  return WriteSucceeded(cairo_surface_status(svg.get()), path);
}

}  // namespace artwork
