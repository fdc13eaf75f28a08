#include "artwork/label.h"

#include "artwork/skin_layout.h"

namespace artwork {

SurfacePtr DrawLabel(const char* text, int width) {
  SurfacePtr label = MakeSurface(width, LABEL_HEIGHT);
  ContextPtr context = MakeContext(label.get());
  cairo_t* cr = context.get();
  LayoutPtr layout = MakeTextLayout(cr, text, SERIF_FAMILY, PANGO_WEIGHT_BOLD, 16, 4);
  // Labels sit 12 pixels below the plate's top, and the plate is 42 high: the text's centre
  // lands on the plate's centre at 9 pixels into the label.
  const double centerX = width / 2.0;
  const double centerY = 9.0;

  PaintGlow(cr, width, LABEL_HEIGHT, 2, 1.0, [&layout, centerX, centerY](cairo_t* glow) {
    AppendCenteredText(glow, layout.get(), centerX, centerY);
    cairo_set_line_width(glow, 2.5);
    SetColor(glow, Hex(0x000000), 0.9);
    cairo_stroke_preserve(glow);
    cairo_fill(glow);
  });
  PaintGlow(cr, width, LABEL_HEIGHT, 2, 0.5, [&layout, centerX, centerY](cairo_t* glow) {
    AppendCenteredText(glow, layout.get(), centerX, centerY);
    SetColor(glow, Hex(0xffc060), 1.0);
    cairo_fill(glow);
  });
  AppendCenteredText(cr, layout.get(), centerX, centerY);
  PatternPtr gold = LinearGradient(0, centerY - 8, 0, centerY + 8);
  AddStop(gold.get(), 0.0, Hex(0xfffbea));
  AddStop(gold.get(), 0.5, Hex(0xf8e0a0));
  AddStop(gold.get(), 1.0, Hex(0xe4b860));
  cairo_set_source(cr, gold.get());
  cairo_fill(cr);
  return label;
}

}  // namespace artwork
