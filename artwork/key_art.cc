#include "artwork/key_art.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "artwork/painting.h"
#include "artwork/panel.h"
#include "artwork/skin_layout.h"

namespace artwork {
namespace {

// Subdivides a ridge line between control points, displacing each midpoint by a random amount
// that halves with every level, which gives mountains their jagged but natural profile.
std::vector<Point> MakeRidge(const std::vector<Point>& peaks, double roughness, int levels,
                             Random& random) {
  std::vector<Point> ridge = peaks;
  double amount = roughness;
  for (int level = 0; level < levels; ++level) {
    std::vector<Point> finer;
    for (std::size_t i = 0; i + 1 < ridge.size(); ++i) {
      finer.push_back(ridge[i]);
      const double midX = (ridge[i].first + ridge[i + 1].first) / 2.0;
      const double midY =
          (ridge[i].second + ridge[i + 1].second) / 2.0 + random.Between(-amount, amount);
      finer.emplace_back(midX, midY);
    }
    finer.push_back(ridge.back());
    ridge = std::move(finer);
    amount /= 2.0;
  }
  return ridge;
}

// Fills the area below a ridge line down to the bottom of the scene.
void FillBelowRidge(cairo_t* cr, const std::vector<Point>& ridge, double bottom) {
  cairo_move_to(cr, ridge.front().first, bottom);
  for (const auto& [x, y] : ridge) {
    cairo_line_to(cr, x, y);
  }
  cairo_line_to(cr, ridge.back().first, bottom);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void DrawSky(cairo_t* cr) {
  PatternPtr sky = LinearGradient(0, PANEL_TOP, 0, 470);
  AddStop(sky.get(), 0.0, Hex(0x05071a));
  AddStop(sky.get(), 0.35, Hex(0x141a44));
  AddStop(sky.get(), 0.62, Hex(0x3a2558));
  AddStop(sky.get(), 0.82, Hex(0x7a3350));
  AddStop(sky.get(), 1.0, Hex(0xd2704a));
  cairo_set_source(cr, sky.get());
  cairo_paint(cr);
}

void DrawStars(cairo_t* cr) {
  Random random(0x5eed1u);
  for (int i = 0; i < 170; ++i) {
    const double x = random.Between(PANEL_LEFT, ART_RIGHT);
    // Half the stars are spread evenly; the other half crowd towards the top, where the sky is
    // darkest.
    const double t = random.Next();
    const double y = random.Next() < 0.5 ? 20 + 300 * t * t : 20 + 220 * t;
    const double size = random.Between(0.35, 1.25);
    const double alpha = random.Between(0.35, 0.95) * (1.0 - y / 420.0);
    SetColor(cr, Hex(0xe8eeff), alpha);
    cairo_arc(cr, x, y, size, 0, 2 * PI);
    cairo_fill(cr);
  }
  // A few bright stars with a four-pointed sparkle.
  const double sparkles[][3] = {{58, 170, 7}, {340, 110, 6}, {132, 236, 5}, {372, 208, 4}};
  for (const auto& sparkle : sparkles) {
    const double x = sparkle[0];
    const double y = sparkle[1];
    const double arm = sparkle[2];
    SetColor(cr, Hex(0xf4f6ff), 0.9);
    cairo_move_to(cr, x, y - arm);
    cairo_curve_to(cr, x + 0.6, y - 0.6, x + 0.6, y - 0.6, x + arm, y);
    cairo_curve_to(cr, x + 0.6, y + 0.6, x + 0.6, y + 0.6, x, y + arm);
    cairo_curve_to(cr, x - 0.6, y + 0.6, x - 0.6, y + 0.6, x - arm, y);
    cairo_curve_to(cr, x - 0.6, y - 0.6, x - 0.6, y - 0.6, x, y - arm);
    cairo_fill(cr);
  }
}

constexpr double MOON_X = 262.0;
constexpr double MOON_Y = 262.0;
constexpr double MOON_RADIUS = 70.0;

void DrawMoon(cairo_t* cr) {
  PatternPtr halo = RadialGradient(MOON_X, MOON_Y, MOON_RADIUS * 0.8, MOON_RADIUS * 3.2);
  AddStop(halo.get(), 0.0, Hex(0xffe2b0), 0.45);
  AddStop(halo.get(), 0.3, Hex(0xd88a7a), 0.18);
  AddStop(halo.get(), 1.0, Hex(0x6a3a70), 0.0);
  cairo_set_source(cr, halo.get());
  cairo_paint(cr);

  PatternPtr disc =
      RadialGradient(MOON_X - MOON_RADIUS * 0.3, MOON_Y - MOON_RADIUS * 0.3, 0, MOON_RADIUS * 1.4);
  AddStop(disc.get(), 0.0, Hex(0xfffaea));
  AddStop(disc.get(), 0.6, Hex(0xf6e2b4));
  AddStop(disc.get(), 1.0, Hex(0xd9b27e));
  cairo_set_source(cr, disc.get());
  cairo_arc(cr, MOON_X, MOON_Y, MOON_RADIUS, 0, 2 * PI);
  cairo_fill(cr);

  // Soft maria and craters, clipped to the disc.
  cairo_save(cr);
  cairo_arc(cr, MOON_X, MOON_Y, MOON_RADIUS, 0, 2 * PI);
  cairo_clip(cr);
  const double spots[][4] = {{-22, -18, 20, 0.17}, {18, -28, 12, 0.14}, {26, 10, 22, 0.15},
                             {-10, 24, 14, 0.14},  {-38, 12, 9, 0.12},  {40, -8, 7, 0.14},
                             {4, -4, 6, 0.10},     {-30, -40, 8, 0.10}};
  for (const auto& spot : spots) {
    const double x = MOON_X + spot[0];
    const double y = MOON_Y + spot[1];
    PatternPtr mare = RadialGradient(x, y, 0, spot[2]);
    AddStop(mare.get(), 0.0, Hex(0xa07850), spot[3]);
    AddStop(mare.get(), 0.7, Hex(0xa07850), spot[3] * 0.7);
    AddStop(mare.get(), 1.0, Hex(0xa07850), 0.0);
    cairo_set_source(cr, mare.get());
    cairo_arc(cr, x, y, spot[2], 0, 2 * PI);
    cairo_fill(cr);
  }
  PatternPtr shade = LinearGradient(MOON_X - MOON_RADIUS, MOON_Y - MOON_RADIUS,
                                    MOON_X + MOON_RADIUS, MOON_Y + MOON_RADIUS);
  AddStop(shade.get(), 0.0, Hex(0xffffff), 0.0);
  AddStop(shade.get(), 0.7, Hex(0x8a5a50), 0.0);
  AddStop(shade.get(), 1.0, Hex(0x8a5a50), 0.35);
  cairo_set_source(cr, shade.get());
  cairo_paint(cr);
  cairo_restore(cr);
}

void DrawClouds(cairo_t* cr) {
  // Long thin wisps drift across the moon and the sky, each a flattened ellipse with a soft edge.
  const double wisps[][5] = {{120, 214, 150, 7, 0.16},
                             {300, 300, 120, 6, 0.20},
                             {60, 330, 110, 8, 0.14},
                             {250, 236, 90, 4, 0.18},
                             {360, 350, 80, 6, 0.12}};
  for (const auto& wisp : wisps) {
    cairo_save(cr);
    cairo_translate(cr, wisp[0], wisp[1]);
    cairo_scale(cr, wisp[2], wisp[3]);
    PatternPtr cloud = RadialGradient(0, 0, 0, 1);
    AddStop(cloud.get(), 0.0, Hex(0xe0a8b8), wisp[4]);
    AddStop(cloud.get(), 1.0, Hex(0xe0a8b8), 0.0);
    cairo_set_source(cr, cloud.get());
    cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

void DrawFarMountains(cairo_t* cr) {
  Random random(0x3a17u);
  const std::vector<Point> peaks = {{-10, 372}, {40, 318},  {96, 344},  {150, 292}, {196, 336},
                                    {240, 350}, {300, 318}, {352, 300}, {410, 352}};
  const auto ridge = MakeRidge(peaks, 16, 5, random);
  PatternPtr rock = LinearGradient(0, 290, 0, 470);
  AddStop(rock.get(), 0.0, Hex(0x4a3768));
  AddStop(rock.get(), 1.0, Hex(0x2a2046));
  cairo_set_source(cr, rock.get());
  FillBelowRidge(cr, ridge, PANEL_BOTTOM);

  // Moonlight catches the snow on the highest ridges.
  cairo_save(cr);
  cairo_move_to(cr, ridge.front().first, PANEL_BOTTOM);
  for (const auto& [x, y] : ridge) {
    cairo_line_to(cr, x, y);
  }
  cairo_line_to(cr, ridge.back().first, PANEL_BOTTOM);
  cairo_close_path(cr);
  cairo_clip(cr);
  cairo_set_line_width(cr, 1.4);
  SetColor(cr, Hex(0xe8c6d8), 0.45);
  cairo_move_to(cr, ridge.front().first, ridge.front().second);
  for (const auto& [x, y] : ridge) {
    cairo_line_to(cr, x, y);
  }
  cairo_stroke(cr);
  cairo_restore(cr);

  // Haze settles in the valleys.
  PatternPtr haze = LinearGradient(0, 330, 0, 420);
  AddStop(haze.get(), 0.0, Hex(0xc2708a), 0.0);
  AddStop(haze.get(), 1.0, Hex(0xc2708a), 0.35);
  cairo_set_source(cr, haze.get());
  cairo_rectangle(cr, 0, 330, ART_RIGHT, 90);
  cairo_fill(cr);
}

// One tower of the castle: a wall with a pointed roof, a flag pole and a lit window.
void DrawTower(cairo_t* cr, double x, double width, double top, double base, double roofHeight) {
  SetColor(cr, Hex(0x120e1e));
  cairo_rectangle(cr, x, top, width, base - top);
  cairo_fill(cr);
  cairo_move_to(cr, x - 3, top);
  cairo_line_to(cr, x + width / 2, top - roofHeight);
  cairo_line_to(cr, x + width + 3, top);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.0);
  cairo_move_to(cr, x + width / 2, top - roofHeight);
  cairo_line_to(cr, x + width / 2, top - roofHeight - 8);
  cairo_stroke(cr);
  cairo_move_to(cr, x + width / 2, top - roofHeight - 8);
  cairo_line_to(cr, x + width / 2 + 6, top - roofHeight - 6);
  cairo_line_to(cr, x + width / 2, top - roofHeight - 4);
  cairo_fill(cr);
  SetColor(cr, EMBER, 0.9);
  cairo_rectangle(cr, x + width / 2 - 1.2, top + 8, 2.4, 4);
  cairo_fill(cr);
}

constexpr double CASTLE_BASE = 404.0;

void DrawCastle(cairo_t* cr) {
  // The castle's lit windows glow into the dusk; the glow goes first so the walls sit in it.
  PaintGlow(cr, SKIN_WIDTH, SKIN_HEIGHT, 6, 0.9, [](cairo_t* glow) {
    SetColor(glow, EMBER, 0.8);
    const double windows[][2] = {{54, 334}, {76, 312}, {99, 296}, {121, 322}, {140, 340}};
    for (const auto& window : windows) {
      cairo_arc(glow, window[0], window[1], 4, 0, 2 * PI);
      cairo_fill(glow);
    }
  });

  SetColor(cr, Hex(0x120e1e));
  // Curtain walls with crenellations between the towers.
  cairo_rectangle(cr, 40, 350, 114, CASTLE_BASE - 350);
  cairo_fill(cr);
  for (double x = 40; x < 154; x += 8) {
    cairo_rectangle(cr, x, 345, 5, 6);
    cairo_fill(cr);
  }
  DrawTower(cr, 46, 14, 326, CASTLE_BASE, 22);
  DrawTower(cr, 68, 16, 304, CASTLE_BASE, 28);
  DrawTower(cr, 90, 18, 286, CASTLE_BASE, 40);
  DrawTower(cr, 114, 15, 312, CASTLE_BASE, 26);
  DrawTower(cr, 134, 12, 332, CASTLE_BASE, 20);
  SetColor(cr, EMBER, 0.85);
  const double windows[][2] = {{54, 334},  {76, 314}, {99, 300},  {121, 324},
                               {140, 342}, {88, 362}, {108, 368}, {64, 370}};
  for (const auto& window : windows) {
    cairo_rectangle(cr, window[0] - 1.2, window[1] - 2, 2.4, 4);
    cairo_fill(cr);
  }
}

void DrawNearMountains(cairo_t* cr) {
  Random random(0x91c3u);
  // The cliff the castle stands on, and the ridge behind the warrior.
  const std::vector<Point> peaks = {{-10, 414}, {22, 398},  {48, 389},  {100, 384},
                                    {146, 390}, {172, 404}, {204, 424}, {240, 432},
                                    {300, 410}, {360, 398}, {410, 424}};
  const auto ridge = MakeRidge(peaks, 10, 5, random);
  PatternPtr rock = LinearGradient(0, 380, 0, 560);
  AddStop(rock.get(), 0.0, Hex(0x221a36));
  AddStop(rock.get(), 1.0, Hex(0x110d1e));
  cairo_set_source(cr, rock.get());
  FillBelowRidge(cr, ridge, PANEL_BOTTOM);

  PatternPtr haze = LinearGradient(0, 420, 0, 500);
  AddStop(haze.get(), 0.0, Hex(0x8a4a78), 0.0);
  AddStop(haze.get(), 1.0, Hex(0x8a4a78), 0.22);
  cairo_set_source(cr, haze.get());
  cairo_rectangle(cr, 0, 420, ART_RIGHT, 80);
  cairo_fill(cr);
}

constexpr double WARRIOR_X = 250.0;
constexpr double WARRIOR_FEET = 528.0;

// The warrior, seen from behind against the moon: a horned helm, spiked pauldrons, a cloak that
// the wind pulls to the left and a greatsword held point down. Coordinates are relative to the
// point between the feet.
void AppendWarrior(cairo_t* cr) {
  // Legs in a wide stance, with heavy boots.
  cairo_move_to(cr, -17, -90);
  cairo_line_to(cr, -2, -90);
  cairo_curve_to(cr, -5, -70, -8, -50, -9, -30);
  cairo_line_to(cr, -11, -6);
  cairo_line_to(cr, -8, 0);
  cairo_line_to(cr, -30, 0);
  cairo_line_to(cr, -25, -8);
  cairo_curve_to(cr, -24, -40, -22, -64, -17, -90);
  cairo_close_path(cr);
  cairo_move_to(cr, 2, -90);
  cairo_line_to(cr, 17, -90);
  cairo_curve_to(cr, 22, -64, 25, -40, 27, -8);
  cairo_line_to(cr, 34, 0);
  cairo_line_to(cr, 13, 0);
  cairo_line_to(cr, 13, -6);
  cairo_curve_to(cr, 11, -30, 8, -60, 2, -90);
  cairo_close_path(cr);
  // Torso, tapering from broad shoulders to the belt.
  cairo_move_to(cr, -18, -84);
  cairo_curve_to(cr, -16, -104, -22, -128, -28, -146);
  cairo_curve_to(cr, -12, -152, 12, -152, 28, -146);
  cairo_curve_to(cr, 22, -128, 16, -104, 18, -84);
  cairo_close_path(cr);
  // A tasset hanging from the belt.
  cairo_move_to(cr, -19, -92);
  cairo_line_to(cr, 19, -92);
  cairo_line_to(cr, 15, -68);
  cairo_line_to(cr, 0, -62);
  cairo_line_to(cr, -15, -68);
  cairo_close_path(cr);
  // Layered pauldrons, each with a spike raking outwards.
  for (double side : {-1.0, 1.0}) {
    cairo_move_to(cr, side * 14, -150);
    cairo_curve_to(cr, side * 30, -156, side * 42, -148, side * 43, -134);
    cairo_line_to(cr, side * 36, -128);
    cairo_line_to(cr, side * 38, -136);
    cairo_line_to(cr, side * 22, -134);
    cairo_close_path(cr);
    cairo_move_to(cr, side * 26, -152);
    cairo_curve_to(cr, side * 32, -160, side * 38, -166, side * 46, -170);
    cairo_curve_to(cr, side * 42, -162, side * 38, -156, side * 36, -150);
    cairo_close_path(cr);
  }
  // Neck and helm.
  cairo_rectangle(cr, -5, -158, 10, 10);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, -166, 9.5, 0, 2 * PI);
  cairo_move_to(cr, -9, -164);
  cairo_line_to(cr, -8, -154);
  cairo_line_to(cr, 8, -154);
  cairo_line_to(cr, 9, -164);
  cairo_close_path(cr);
  // Horns of the helm sweep outwards and up, like the crest of the launcher.
  for (double side : {-1.0, 1.0}) {
    cairo_move_to(cr, side * 6, -171);
    cairo_curve_to(cr, side * 16, -172, side * 22, -178, side * 21, -192);
    cairo_curve_to(cr, side * 18, -184, side * 12, -180, side * 5, -177);
    cairo_close_path(cr);
  }
  // The right arm reaches down to the sword's grip.
  cairo_move_to(cr, 24, -142);
  cairo_curve_to(cr, 36, -130, 42, -118, 44, -104);
  cairo_line_to(cr, 36, -102);
  cairo_curve_to(cr, 34, -114, 28, -124, 18, -132);
  cairo_close_path(cr);
  // The cloak falls from the shoulders over the back and streams out into the wind with a
  // ragged hem.
  cairo_move_to(cr, -22, -150);
  cairo_curve_to(cr, -40, -134, -62, -104, -100, -84);
  cairo_line_to(cr, -88, -78);
  cairo_line_to(cr, -112, -62);
  cairo_line_to(cr, -92, -56);
  cairo_line_to(cr, -106, -38);
  cairo_line_to(cr, -82, -40);
  cairo_line_to(cr, -84, -20);
  cairo_line_to(cr, -64, -32);
  cairo_line_to(cr, -56, -14);
  cairo_line_to(cr, -44, -30);
  cairo_line_to(cr, -30, -22);
  cairo_line_to(cr, -20, -38);
  cairo_line_to(cr, -6, -34);
  cairo_line_to(cr, 8, -44);
  cairo_line_to(cr, 16, -40);
  cairo_curve_to(cr, 22, -80, 24, -120, 22, -150);
  cairo_close_path(cr);
}

// The greatsword, point resting on the rock beside the warrior's right foot.
void AppendSwordHilt(cairo_t* cr) {
  // Grip and pommel.
  cairo_rectangle(cr, 38, -116, 4, 18);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 40, -119, 3.5, 0, 2 * PI);
  // Crossguard with curled ends.
  cairo_move_to(cr, 26, -98);
  cairo_curve_to(cr, 30, -94, 50, -94, 54, -98);
  cairo_line_to(cr, 52, -93);
  cairo_line_to(cr, 28, -93);
  cairo_close_path(cr);
}

void AppendSwordBlade(cairo_t* cr) {
  cairo_move_to(cr, 36.5, -93);
  cairo_line_to(cr, 43.5, -93);
  cairo_line_to(cr, 42.5, -8);
  cairo_line_to(cr, 40, 0);
  cairo_line_to(cr, 37.5, -8);
  cairo_close_path(cr);
}

// The warrior's whole silhouette, sword hilt included, as one path whose fill is the union of
// its pieces.
void AppendWarriorSilhouette(cairo_t* cr) {
  AppendWarrior(cr);
  AppendSwordHilt(cr);
  UniteSubPaths(cr);
}

void DrawWarrior(cairo_t* cr) {
  // Moonlight spills around the figure, so it stands out from the dark ridge behind it.
  PaintGlow(cr, SKIN_WIDTH, SKIN_HEIGHT, 8, 0.75, [](cairo_t* glow) {
    cairo_translate(glow, WARRIOR_X, WARRIOR_FEET);
    AppendWarriorSilhouette(glow);
    SetColor(glow, Hex(0xffd9b0), 0.9);
    cairo_fill(glow);
  });
  // The rune blade glows cold.
  PaintGlow(cr, SKIN_WIDTH, SKIN_HEIGHT, 5, 1.0, [](cairo_t* glow) {
    cairo_translate(glow, WARRIOR_X, WARRIOR_FEET);
    AppendSwordBlade(glow);
    SetColor(glow, RUNE_CYAN, 1.0);
    cairo_fill(glow);
  });

  cairo_save(cr);
  cairo_translate(cr, WARRIOR_X, WARRIOR_FEET);
  // The moon is behind and above the warrior, so its light rims the figure's upper edges: the
  // silhouette is filled in moonlight and then, shifted down a little, in black, which leaves a
  // thin lit edge wherever an outline faces up.
  cairo_save(cr);
  AppendWarriorSilhouette(cr);
  cairo_clip_preserve(cr);
  PatternPtr rim = RadialGradient(MOON_X - WARRIOR_X, MOON_Y - WARRIOR_FEET, 40, 240);
  AddStop(rim.get(), 0.0, Hex(0xfff0d0), 0.95);
  AddStop(rim.get(), 1.0, Hex(0xb090c0), 0.35);
  cairo_set_source(cr, rim.get());
  cairo_fill(cr);
  cairo_translate(cr, 0.4, 1.8);
  AppendWarriorSilhouette(cr);
  SetColor(cr, SILHOUETTE);
  cairo_fill(cr);
  cairo_restore(cr);

  PatternPtr blade = LinearGradient(36, 0, 44, 0);
  AddStop(blade.get(), 0.0, Hex(0x2a5a70));
  AddStop(blade.get(), 0.5, Hex(0xd8fbff));
  AddStop(blade.get(), 1.0, Hex(0x2a5a70));
  AppendSwordBlade(cr);
  cairo_set_source(cr, blade.get());
  cairo_fill(cr);
  cairo_restore(cr);
}

// Rune shapes as strokes in a unit cell, after the angular letters carved in old stone.
struct RuneStroke {
  double x0;
  double y0;
  double x1;
  double y1;
};

const std::vector<std::vector<RuneStroke>>& Runes() {
  static const std::vector<std::vector<RuneStroke>> runes = {
      {{0.3, 0, 0.3, 1}, {0.3, 0.1, 0.75, 0.3}, {0.3, 0.4, 0.75, 0.6}},
      {{0.3, 0, 0.3, 1}, {0.3, 0, 0.7, 0.25}, {0.7, 0.25, 0.3, 0.5}, {0.3, 0.5, 0.75, 1}},
      {{0.5, 0, 0.5, 1}, {0.5, 0.35, 0.15, 0}, {0.5, 0.35, 0.85, 0}},
      {{0.2, 0, 0.8, 1}, {0.8, 0, 0.2, 1}},
      {{0.5, 0, 0.5, 1}, {0.5, 0, 0.15, 0.3}, {0.5, 0, 0.85, 0.3}},
      {{0.3, 0, 0.3, 1},
       {0.3, 0, 0.7, 0.25},
       {0.7, 0.25, 0.3, 0.5},
       {0.3, 0.5, 0.7, 0.75},
       {0.7, 0.75, 0.3, 1}},
      {{0.5, 0, 0.85, 0.35}, {0.85, 0.35, 0.15, 1}, {0.5, 0, 0.15, 0.35}, {0.15, 0.35, 0.85, 1}},
      {{0.3, 0, 0.3, 1}, {0.7, 0, 0.7, 1}, {0.3, 0.2, 0.7, 0.5}, {0.7, 0.2, 0.3, 0.5}},
  };
  return runes;
}

void AppendRune(cairo_t* cr, int index, double x, double y, double size) {
  const auto& rune = Runes()[static_cast<std::size_t>(index) % Runes().size()];
  for (const RuneStroke& stroke : rune) {
    cairo_move_to(cr, x + stroke.x0 * size * 0.6, y + stroke.y0 * size);
    cairo_line_to(cr, x + stroke.x1 * size * 0.6, y + stroke.y1 * size);
  }
}

constexpr double CIRCLE_X = WARRIOR_X;
constexpr double CIRCLE_Y = WARRIOR_FEET + 2;
constexpr double CIRCLE_RX = 108.0;
constexpr double CIRCLE_RY = 20.0;

// The rune circle on the ground around the warrior, seen in perspective, and runes that rise
// from it. The same shape is drawn for the glow and for the bright lines on top.
void AppendRuneCircle(cairo_t* cr) {
  for (double scale : {1.0, 0.84}) {
    cairo_save(cr);
    cairo_translate(cr, CIRCLE_X, CIRCLE_Y);
    cairo_scale(cr, CIRCLE_RX * scale, CIRCLE_RY * scale);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
    cairo_restore(cr);
  }
  for (int i = 0; i < 14; ++i) {
    const double angle = 2 * PI * i / 14.0;
    const double x = CIRCLE_X + std::cos(angle) * CIRCLE_RX * 0.92;
    const double y = CIRCLE_Y + std::sin(angle) * CIRCLE_RY * 0.92;
    AppendRune(cr, i, x - 2.5, y - 3.5, 7);
  }
  const double rising[][3] = {{132, 468, 17}, {160, 430, 13}, {334, 452, 16},
                              {360, 410, 12}, {108, 404, 11}, {304, 390, 11}};
  for (int i = 0; i < 6; ++i) {
    AppendRune(cr, i + 3, rising[i][0], rising[i][1], rising[i][2]);
  }
}

void DrawRunes(cairo_t* cr) {
  PaintGlow(cr, SKIN_WIDTH, SKIN_HEIGHT, 5, 1.0, [](cairo_t* glow) {
    cairo_set_line_width(glow, 4.0);
    cairo_set_line_cap(glow, CAIRO_LINE_CAP_ROUND);
    AppendRuneCircle(glow);
    SetColor(glow, RUNE_CYAN, 1.0);
    cairo_stroke(glow);
  });
  cairo_set_line_width(cr, 1.2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  AppendRuneCircle(cr);
  SetColor(cr, Hex(0xe4fbff), 0.95);
  cairo_stroke(cr);
}

// A band of mist that lies in the valley between the near ridge and the warrior's rock.
void DrawMist(cairo_t* cr) {
  const double banks[][4] = {{80, 478, 170, 26}, {300, 470, 150, 20}, {200, 494, 220, 18}};
  for (const auto& bank : banks) {
    cairo_save(cr);
    cairo_translate(cr, bank[0], bank[1]);
    cairo_scale(cr, bank[2], bank[3]);
    PatternPtr mist = RadialGradient(0, 0, 0, 1);
    AddStop(mist.get(), 0.0, Hex(0xb89ad0), 0.28);
    AddStop(mist.get(), 1.0, Hex(0xb89ad0), 0.0);
    cairo_set_source(cr, mist.get());
    cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

void DrawForeground(cairo_t* cr) {
  Random random(0x7d4u);
  // The rock the warrior stands on, rising towards the right edge of the scene.
  const std::vector<Point> peaks = {{-10, 556}, {60, 546},  {130, 534}, {200, 527}, {300, 525},
                                    {350, 508}, {372, 470}, {390, 462}, {410, 470}};
  const auto ledge = MakeRidge(peaks, 5, 4, random);
  PatternPtr rock = LinearGradient(0, 460, 0, PANEL_BOTTOM);
  AddStop(rock.get(), 0.0, Hex(0x161226));
  AddStop(rock.get(), 1.0, Hex(0x07060c));
  cairo_set_source(cr, rock.get());
  FillBelowRidge(cr, ledge, PANEL_BOTTOM);
  // The lip of the rock catches the runes' light.
  cairo_move_to(cr, ledge.front().first, ledge.front().second);
  for (const auto& [x, y] : ledge) {
    cairo_line_to(cr, x, y);
  }
  PatternPtr lip = RadialGradient(CIRCLE_X, CIRCLE_Y, 0, 170);
  AddStop(lip.get(), 0.0, Hex(0xb8f4ff), 0.7);
  AddStop(lip.get(), 1.0, Hex(0xb8f4ff), 0.05);
  cairo_set_source(cr, lip.get());
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);

  // Cold light from the rune circle on the rock's face.
  PatternPtr spill = RadialGradient(CIRCLE_X, CIRCLE_Y, 0, 150);
  AddStop(spill.get(), 0.0, RUNE_CYAN, 0.3);
  AddStop(spill.get(), 1.0, RUNE_CYAN, 0.0);
  cairo_set_source(cr, spill.get());
  cairo_rectangle(cr, 0, 500, ART_RIGHT, PANEL_BOTTOM - 500);
  cairo_fill(cr);

  // Boulders in the near corner give the scene depth.
  SetColor(cr, Hex(0x040308));
  cairo_move_to(cr, PANEL_LEFT, 548);
  cairo_curve_to(cr, 30, 540, 56, 552, 70, 566);
  cairo_curve_to(cr, 92, 560, 116, 572, 126, 600);
  cairo_line_to(cr, PANEL_LEFT, 600);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_move_to(cr, 300, 600);
  cairo_curve_to(cr, 320, 576, 352, 566, 376, 572);
  cairo_curve_to(cr, 386, 574, 392, 580, ART_RIGHT, 584);
  cairo_line_to(cr, ART_RIGHT, 600);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void DrawEmbers(cairo_t* cr) {
  Random random(0xe3be7u);
  std::vector<std::array<double, 3>> embers;
  for (int i = 0; i < 40; ++i) {
    embers.push_back(
        {random.Between(20, ART_RIGHT - 10), random.Between(300, 560), random.Between(0.8, 2.0)});
  }
  PaintGlow(cr, SKIN_WIDTH, SKIN_HEIGHT, 3, 1.0, [&embers](cairo_t* glow) {
    for (const auto& ember : embers) {
      SetColor(glow, EMBER, 0.9);
      cairo_arc(glow, ember[0], ember[1], ember[2] * 1.6, 0, 2 * PI);
      cairo_fill(glow);
    }
  });
  for (const auto& ember : embers) {
    SetColor(cr, Hex(0xffe0a0), 0.9);
    cairo_arc(cr, ember[0], ember[1], ember[2] * 0.6, 0, 2 * PI);
    cairo_fill(cr);
  }
}

}  // namespace

void DrawKeyArt(cairo_t* cr) {
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, ART_RIGHT, SKIN_HEIGHT);
  cairo_clip(cr);
  DrawSky(cr);
  DrawStars(cr);
  DrawMoon(cr);
  DrawClouds(cr);
  DrawFarMountains(cr);
  DrawCastle(cr);
  DrawNearMountains(cr);
  DrawMist(cr);
  DrawForeground(cr);
  DrawRunes(cr);
  DrawWarrior(cr);
  DrawEmbers(cr);
  // A vignette darkens the edges and the bottom so the frame and the title stand out.
  PatternPtr vignette = RadialGradient(220, 330, 120, 380);
  AddStop(vignette.get(), 0.0, IRON_DARK, 0.0);
  AddStop(vignette.get(), 1.0, IRON_DARK, 0.7);
  cairo_set_source(cr, vignette.get());
  cairo_paint(cr);
  PatternPtr fade = LinearGradient(ART_RIGHT - 40, 0, ART_RIGHT, 0);
  AddStop(fade.get(), 0.0, IRON, 0.0);
  AddStop(fade.get(), 1.0, IRON, 0.85);
  cairo_set_source(cr, fade.get());
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace artwork
