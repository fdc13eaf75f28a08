/*
 * Draws a button plate by painting one hexagon repeatedly at growing insets, from gilded rim
 * through crimson face to gold hairline. Each layer covers the middle of the one before, so the
 * paint order matters. The pressed flag changes only colours, gradients and gloss, never the
 * outline, so both plates line up when swapped.
 */
#include "artwork/plate.h"

#include "artwork/skin_layout.h"

namespace artwork {
namespace {

// The outline of a button plate: a long hexagon whose pointed ends echo a blade.
void AppendPlateShape(cairo_t* cr, double inset) {
  // The shoulders move in by only 0.4 of the inset while tips and long edges move by all of it: at
  // 3.5 the left tip is at x 4.5, its shoulder at 14.4.
  const double w = PLATE_WIDTH;
  const double h = PLATE_HEIGHT;
  const double point = 12.0;
  cairo_move_to(cr, 1 + inset, h / 2);
  cairo_line_to(cr, 1 + point + inset * 0.4, 2 + inset);
  cairo_line_to(cr, w - 1 - point - inset * 0.4, 2 + inset);
  cairo_line_to(cr, w - 1 - inset, h / 2);
  cairo_line_to(cr, w - 1 - point - inset * 0.4, h - 2 - inset);
  cairo_line_to(cr, 1 + point + inset * 0.4, h - 2 - inset);
  cairo_close_path(cr);
}

}  // namespace

SurfacePtr DrawPlate(bool pressed) {
  SurfacePtr plate = MakeSurface(PLATE_WIDTH, PLATE_HEIGHT);
  ContextPtr context = MakeContext(plate.get());
  cairo_t* cr = context.get();
  const double h = PLATE_HEIGHT;
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);

  // The outer gilded rim.
  AppendPlateShape(cr, 0);
  // The temporary gradient lives to the end of this statement; cairo keeps its own reference
  // afterwards.
  cairo_set_source(cr, pressed ? GoldGradient(h, 0).get() : GoldGradient(0, h).get());
  cairo_fill(cr);
  AppendPlateShape(cr, 0.5);
  SetColor(cr, GOLD_DARK, 0.9);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);

  // The face.
  AppendPlateShape(cr, 3.5);
  PatternPtr face = LinearGradient(0, 4, 0, h - 4);
  if (pressed) {
    AddStop(face.get(), 0.0, Hex(0x140404));
    AddStop(face.get(), 0.6, CRIMSON_DARK);
    AddStop(face.get(), 1.0, Hex(0x4a1410));
  } else {
    AddStop(face.get(), 0.0, Hex(0x9a3a2a));
    AddStop(face.get(), 0.45, CRIMSON);
    AddStop(face.get(), 0.55, Hex(0x4a100e));
    AddStop(face.get(), 1.0, CRIMSON_DARK);
  }
  cairo_set_source(cr, face.get());
  // Keeps the path so the dark edge below strokes the same outline.
  cairo_fill_preserve(cr);
  SetColor(cr, Hex(0x000000), 0.7);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);

  // An inner hairline of gold and a gloss on the upper half for the raised plate.
  AppendPlateShape(cr, 6.0);
  SetColor(cr, GOLD, pressed ? 0.25 : 0.45);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  if (!pressed) {
    // The clip holds the gloss rectangle inside the hexagon; restoring lifts it before the
    // diamonds are drawn.
    cairo_save(cr);
    AppendPlateShape(cr, 4.0);
    cairo_clip(cr);
    PatternPtr gloss = LinearGradient(0, 4, 0, h / 2);
    AddStop(gloss.get(), 0.0, Hex(0xffffff), 0.22);
    AddStop(gloss.get(), 1.0, Hex(0xffffff), 0.0);
    cairo_set_source(cr, gloss.get());
    cairo_rectangle(cr, 0, 0, PLATE_WIDTH, h / 2);
    cairo_fill(cr);
    cairo_restore(cr);
  }

  // Gold diamonds in the pointed ends.
  for (double x : {13.0, PLATE_WIDTH - 13.0}) {
    AppendDiamond(cr, x, h / 2, 3.5, 5);
    cairo_set_source(cr, GoldGradient(h / 2 - 5, h / 2 + 5).get());
    cairo_fill(cr);
  }
  return plate;
}

}  // namespace artwork
