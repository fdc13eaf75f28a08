#include "artwork/background.h"

#include "artwork/key_art.h"
#include "artwork/panel.h"
#include "artwork/skin_layout.h"

namespace artwork {
namespace {

// The crest's edge from its left foot to its right foot on the panel's top edge: two horns that
// sweep up and outwards and a crown of three spikes between them.
void AppendCrestEdge(cairo_t* cr) {
  cairo_line_to(cr, CREST_LEFT, PANEL_TOP);
  cairo_curve_to(cr, 30, 34, 40, 18, 54, 4);
  cairo_curve_to(cr, 58, 24, 74, 40, 104, 44);
  cairo_curve_to(cr, 118, 40, 128, 32, 140, 20);
  cairo_curve_to(cr, 146, 32, 156, 36, 170, 36);
  cairo_curve_to(cr, 184, 28, 194, 14, 203, 0);
  cairo_curve_to(cr, 212, 14, 222, 28, 236, 36);
  cairo_curve_to(cr, 250, 36, 260, 32, 266, 20);
  cairo_curve_to(cr, 278, 32, 288, 40, 302, 44);
  cairo_curve_to(cr, 332, 40, 348, 24, 352, 4);
  cairo_curve_to(cr, 366, 18, 376, 34, CREST_RIGHT, PANEL_TOP);
}

// The window's outline: the rounded panel with the crest rising from its top edge. Pixels
// outside it are fully transparent, which is what gives the launcher its shape.
void AppendOutline(cairo_t* cr) {
  const double r = PANEL_RADIUS;
  cairo_new_sub_path(cr);
  cairo_arc(cr, PANEL_LEFT + r, PANEL_TOP + r, r, PI, 3 * PI / 2);
  AppendCrestEdge(cr);
  cairo_arc(cr, PANEL_RIGHT - r, PANEL_TOP + r, r, -PI / 2, 0);
  cairo_arc(cr, PANEL_RIGHT - r, PANEL_BOTTOM - r, r, 0, PI / 2);
  cairo_arc(cr, PANEL_LEFT + r, PANEL_BOTTOM - r, r, PI / 2, PI);
  cairo_close_path(cr);
}

// The right part of the panel: dark iron with a faint grain and a lighter sheen at the top.
void DrawPanelSurface(cairo_t* cr) {
  PatternPtr iron = LinearGradient(0, PANEL_TOP, 0, PANEL_BOTTOM);
  AddStop(iron.get(), 0.0, IRON_LIGHT);
  AddStop(iron.get(), 0.3, IRON);
  AddStop(iron.get(), 1.0, IRON_DARK);
  cairo_set_source(cr, iron.get());
  cairo_paint(cr);

  Random random(0x9a17u);
  cairo_set_line_width(cr, 1.0);
  for (int i = 0; i < 900; ++i) {
    const double x = random.Between(ART_RIGHT, PANEL_RIGHT);
    const double y = random.Between(PANEL_TOP, PANEL_BOTTOM);
    const double length = random.Between(4, 18);
    SetColor(cr, random.Next() < 0.5 ? Hex(0x000000) : Hex(0x8080a0), random.Between(0.03, 0.07));
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + length, y + length * 0.08);
    cairo_stroke(cr);
  }

  // A faint filigree behind the header: concentric arcs that hang from above the panel.
  cairo_save(cr);
  cairo_rectangle(cr, ART_RIGHT, PANEL_TOP, PANEL_RIGHT - ART_RIGHT, 150 - PANEL_TOP);
  cairo_clip(cr);
  cairo_set_line_width(cr, 1.0);
  for (int i = 0; i < 9; ++i) {
    SetColor(cr, GOLD, 0.05 + 0.01 * (i % 3));
    cairo_arc(cr, 700, 40, 60 + i * 22, 0, PI);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// The header over the buttons: a rule with a diamond that separates the window's controls from
// the content below.
void DrawHeader(cairo_t* cr) {
  const double ruleY = 108.5;
  PatternPtr rule = LinearGradient(420, 0, 900, 0);
  AddStop(rule.get(), 0.0, GOLD, 0.0);
  AddStop(rule.get(), 0.5, GOLD, 0.7);
  AddStop(rule.get(), 1.0, GOLD, 0.0);
  cairo_set_source(cr, rule.get());
  cairo_set_line_width(cr, 1.0);
  cairo_move_to(cr, 420, ruleY);
  cairo_line_to(cr, 900, ruleY);
  cairo_stroke(cr);
  cairo_move_to(cr, 420, ruleY + 4);
  cairo_line_to(cr, 900, ruleY + 4);
  cairo_set_line_width(cr, 0.6);
  cairo_stroke(cr);
  AppendDiamond(cr, 660, ruleY + 2, 10, 6);
  SetColor(cr, IRON_DARK);
  cairo_fill_preserve(cr);
  cairo_set_source(cr, GoldGradient(ruleY - 4, ruleY + 8).get());
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  AppendDiamond(cr, 660, ruleY + 2, 3.5, 2.5);
  SetColor(cr, RUNE_CYAN, 0.9);
  cairo_fill(cr);

  // A groove behind the button plates, so they sit in a recess of the panel.
  AppendRoundedRect(cr, 400, 156, 584, 50, 8);
  PatternPtr groove = LinearGradient(0, 156, 0, 206);
  AddStop(groove.get(), 0.0, IRON_DARK, 0.9);
  AddStop(groove.get(), 1.0, IRON, 0.6);
  cairo_set_source(cr, groove.get());
  cairo_fill(cr);
  AppendRoundedRect(cr, 400.5, 156.5, 583, 49, 8);
  SetColor(cr, GOLD_DEEP, 0.35);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

// The dark, inset frame around the browser area. The browser covers the inner rectangle
// exactly, so only the few pixels around it show.
void DrawBrowserFrame(cairo_t* cr) {
  const double x = BROWSER_LEFT;
  const double y = BROWSER_TOP;
  const double w = BROWSER_WIDTH;
  const double h = BROWSER_HEIGHT;
  // The recess: a dark band whose upper and left edges are in shadow and whose lower and right
  // edges catch a little light.
  cairo_rectangle(cr, x - 6, y - 6, w + 12, h + 12);
  SetColor(cr, Hex(0x030307));
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.0);
  SetColor(cr, GOLD_DEEP, 0.8);
  cairo_rectangle(cr, x - 5.5, y - 5.5, w + 11, h + 11);
  cairo_stroke(cr);
  SetColor(cr, Hex(0x000000), 0.9);
  cairo_move_to(cr, x - 3.5, y + h + 3);
  cairo_line_to(cr, x - 3.5, y - 3.5);
  cairo_line_to(cr, x + w + 3, y - 3.5);
  cairo_stroke(cr);
  SetColor(cr, Hex(0x50506a), 0.5);
  cairo_move_to(cr, x + w + 3.5, y - 3);
  cairo_line_to(cr, x + w + 3.5, y + h + 3.5);
  cairo_line_to(cr, x - 3, y + h + 3.5);
  cairo_stroke(cr);
  // Under the browser itself: a plain dark fill, since nothing there is ever seen.
  cairo_rectangle(cr, x - 2, y - 2, w + 4, h + 4);
  SetColor(cr, Hex(0x0a0a12));
  cairo_fill(cr);
  // Gold studs at the frame's corners.
  const double corners[][2] = {
      {x - 6, y - 6}, {x + w + 6, y - 6}, {x - 6, y + h + 6}, {x + w + 6, y + h + 6}};
  for (const auto& corner : corners) {
    AppendDiamond(cr, corner[0], corner[1], 4, 4);
    cairo_set_source(cr, GoldGradient(corner[1] - 4, corner[1] + 4).get());
    cairo_fill(cr);
  }
}

// The crest: dark iron edged in gold with a rune gem at its centre.
void DrawCrest(cairo_t* cr) {
  cairo_save(cr);
  cairo_move_to(cr, CREST_LEFT - 6, PANEL_TOP + 1);
  AppendCrestEdge(cr);
  cairo_line_to(cr, CREST_RIGHT + 6, PANEL_TOP + 1);
  cairo_close_path(cr);
  PatternPtr iron = LinearGradient(0, 0, 0, PANEL_TOP);
  AddStop(iron.get(), 0.0, IRON_LIGHT);
  AddStop(iron.get(), 1.0, IRON);
  cairo_set_source(cr, iron.get());
  cairo_fill(cr);
  // The crest's shadow falls on the top of the scene and fades out before the moon.
  PatternPtr shadow = LinearGradient(0, PANEL_TOP, 0, PANEL_TOP + 44);
  AddStop(shadow.get(), 0.0, IRON, 0.95);
  AddStop(shadow.get(), 1.0, IRON, 0.0);
  cairo_set_source(cr, shadow.get());
  cairo_rectangle(cr, PANEL_LEFT, PANEL_TOP, ART_RIGHT - PANEL_LEFT, 44);
  cairo_fill(cr);

  // An inner gold line that follows the crest's edge a few pixels inside it.
  cairo_save(cr);
  cairo_move_to(cr, CREST_LEFT, PANEL_TOP);
  AppendCrestEdge(cr);
  cairo_close_path(cr);
  cairo_clip(cr);
  cairo_translate(cr, 0, 8);
  cairo_move_to(cr, CREST_LEFT, PANEL_TOP);
  AppendCrestEdge(cr);
  SetColor(cr, GOLD, 0.55);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  cairo_restore(cr);

  // The gem.
  PaintGlow(cr, SKIN_WIDTH, SKIN_HEIGHT, 6, 1.0, [](cairo_t* glow) {
    AppendDiamond(glow, 203, 34, 12, 16);
    SetColor(glow, RUNE_CYAN, 0.9);
    cairo_fill(glow);
  });
  AppendDiamond(cr, 203, 34, 10, 14);
  cairo_set_source(cr, GoldGradient(20, 48).get());
  cairo_fill(cr);
  AppendDiamond(cr, 203, 34, 6.5, 10);
  PatternPtr gem = LinearGradient(196, 24, 210, 44);
  AddStop(gem.get(), 0.0, Hex(0xe8ffff));
  AddStop(gem.get(), 0.4, RUNE_CYAN);
  AddStop(gem.get(), 1.0, Hex(0x1a6a8a));
  cairo_set_source(cr, gem.get());
  cairo_fill(cr);
  cairo_restore(cr);
}

// The game's title in tall gilded serif capitals with a dark outline and a warm glow.
void DrawTitle(cairo_t* cr) {
  const double centerX = 200.0;
  const double centerY = 100.0;
  LayoutPtr title = MakeTextLayout(cr, "Velkaran", SERIF_FAMILY, PANGO_WEIGHT_BOLD, 56, 3);

  PaintGlow(cr, SKIN_WIDTH, SKIN_HEIGHT, 9, 0.9, [&title, centerX, centerY](cairo_t* glow) {
    AppendCenteredText(glow, title.get(), centerX, centerY);
    SetColor(glow, Hex(0xff9a40), 0.8);
    cairo_fill(glow);
  });

  cairo_new_path(cr);
  AppendCenteredText(cr, title.get(), centerX, centerY + 2);
  SetColor(cr, Hex(0x000000), 0.7);
  cairo_fill(cr);

  AppendCenteredText(cr, title.get(), centerX, centerY);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 4.0);
  SetColor(cr, Hex(0x1e1206));
  cairo_stroke_preserve(cr);
  PatternPtr gold = LinearGradient(0, centerY - 24, 0, centerY + 22);
  AddStop(gold.get(), 0.0, Hex(0xfffbe6));
  AddStop(gold.get(), 0.45, Hex(0xf2cf78));
  AddStop(gold.get(), 0.55, Hex(0xc08a30));
  AddStop(gold.get(), 1.0, Hex(0xf0c868));
  cairo_set_source(cr, gold.get());
  cairo_fill_preserve(cr);
  SetColor(cr, Hex(0xfff6d8), 0.6);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);

  // A flourish under the title: two tapering gold strokes from a central diamond.
  const double flourishY = centerY + 34;
  for (double side : {-1.0, 1.0}) {
    cairo_move_to(cr, centerX + side * 10, flourishY - 1.2);
    cairo_curve_to(cr, centerX + side * 60, flourishY - 1.6, centerX + side * 110, flourishY,
                   centerX + side * 140, flourishY + 2);
    cairo_curve_to(cr, centerX + side * 110, flourishY + 1.6, centerX + side * 60, flourishY + 1.6,
                   centerX + side * 10, flourishY + 1.2);
    cairo_close_path(cr);
  }
  cairo_set_source(cr, GoldGradient(flourishY - 2, flourishY + 2).get());
  cairo_fill(cr);
  AppendDiamond(cr, centerX, flourishY, 6, 4);
  cairo_set_source(cr, GoldGradient(flourishY - 4, flourishY + 4).get());
  cairo_fill(cr);
}

// Small gold filigree in the panel's corners.
void DrawCornerOrnaments(cairo_t* cr) {
  const double inset = 12.0;
  const double corners[][3] = {{PANEL_RIGHT - inset, PANEL_TOP + inset, 0},
                               {PANEL_RIGHT - inset, PANEL_BOTTOM - inset, 1},
                               {PANEL_LEFT + inset, PANEL_BOTTOM - inset, 2}};
  for (const auto& corner : corners) {
    cairo_save(cr);
    cairo_translate(cr, corner[0], corner[1]);
    cairo_rotate(cr, corner[2] * PI / 2);
    cairo_move_to(cr, -40, 0);
    cairo_line_to(cr, -6, 0);
    cairo_arc(cr, 0, 6, 6, -PI / 2, 0);
    cairo_line_to(cr, 6, 40);
    cairo_set_line_width(cr, 1.2);
    SetColor(cr, GOLD, 0.75);
    cairo_stroke(cr);
    AppendDiamond(cr, -44, 0, 4, 2.5);
    AppendDiamond(cr, 6, 44, 2.5, 4);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

// The gilded border along the whole outline. The outline clips the outer half of the stroke, so
// the border ends exactly at the window's edge.
void DrawBorder(cairo_t* cr) {
  cairo_save(cr);
  AppendOutline(cr);
  cairo_clip(cr);
  AppendOutline(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 9.0);
  SetColor(cr, GOLD_DARK);
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, 6.0);
  cairo_set_source(cr, GoldGradient(0, PANEL_BOTTOM).get());
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, 2.0);
  SetColor(cr, GOLD_LIGHT, 0.8);
  cairo_stroke(cr);
  cairo_restore(cr);

  // The divider between the key art and the right part of the panel.
  PatternPtr divider = LinearGradient(0, PANEL_TOP, 0, PANEL_BOTTOM);
  AddStop(divider.get(), 0.0, GOLD, 0.9);
  AddStop(divider.get(), 0.5, GOLD_DEEP, 0.9);
  AddStop(divider.get(), 1.0, GOLD, 0.9);
  cairo_set_source(cr, divider.get());
  cairo_rectangle(cr, ART_RIGHT, PANEL_TOP, 2, PANEL_BOTTOM - PANEL_TOP);
  cairo_fill(cr);
  SetColor(cr, Hex(0x000000), 0.6);
  cairo_rectangle(cr, ART_RIGHT + 2, PANEL_TOP, 1, PANEL_BOTTOM - PANEL_TOP);
  cairo_fill(cr);
}

}  // namespace

SurfacePtr DrawBackground() {
  SurfacePtr canvas = MakeSurface(SKIN_WIDTH, SKIN_HEIGHT);
  {
    ContextPtr context = MakeContext(canvas.get());
    cairo_t* cr = context.get();
    DrawPanelSurface(cr);
    DrawKeyArt(cr);
    DrawHeader(cr);
    DrawBrowserFrame(cr);
    DrawCornerOrnaments(cr);
    DrawCrest(cr);
    DrawBorder(cr);
    DrawTitle(cr);
  }
  SurfacePtr background = MakeSurface(SKIN_WIDTH, SKIN_HEIGHT);
  ContextPtr context = MakeContext(background.get());
  cairo_set_source_surface(context.get(), canvas.get(), 0, 0);
  AppendOutline(context.get());
  cairo_fill(context.get());
  return background;
}

}  // namespace artwork
