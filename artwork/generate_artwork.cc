// Draws the launcher's artwork: the nine skin images the launcher composes its window from and
// the game's icon at every size of the icon theme, as PNG files and one SVG file. Everything is
// drawn from code with cairo and pango, and nothing depends on the clock or on the machine's
// font rendering settings, so running the program again with the same fonts and libraries
// rewrites the files byte for byte.
//
// Usage: artwork-generator OUTPUT_FOLDER

#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The skin's layout as the launcher composes it. The artwork must fit these positions: the
// launcher draws every image unscaled at its point and lays the browser exactly over the
// rectangle at BROWSER_LEFT, BROWSER_TOP.
constexpr int SKIN_WIDTH = 1000;
constexpr int SKIN_HEIGHT = 600;
constexpr int BROWSER_LEFT = 403;
constexpr int BROWSER_TOP = 210;
constexpr int BROWSER_WIDTH = 580;
constexpr int BROWSER_HEIGHT = 350;
constexpr int GLYPH_SIZE = 30;
constexpr int PLATE_WIDTH = 140;
constexpr int PLATE_HEIGHT = 42;
constexpr int LABEL_HEIGHT = 20;
constexpr int ICON_SIZE = 48;

// The shaped panel. The crest rises above its top edge at the left; everything else of the
// window is this rounded rectangle.
constexpr double PANEL_LEFT = 4.0;
constexpr double PANEL_RIGHT = 996.0;
constexpr double PANEL_TOP = 58.0;
constexpr double PANEL_BOTTOM = 596.0;
constexpr double PANEL_RADIUS = 22.0;
constexpr double CREST_LEFT = 34.0;
constexpr double CREST_RIGHT = 372.0;
// The key art fills the panel left of this line; the right part holds the buttons and browser.
constexpr double ART_RIGHT = 394.0;

constexpr double PI = 3.14159265358979323846;

const char* const SERIF_FAMILY = "Noto Serif CJK SC";

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct PatternDeleter {
  void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// A point of a polyline, x then y.
using Point = std::pair<double, double>;

struct Rgb {
  double r;
  double g;
  double b;
};

constexpr Rgb Hex(std::uint32_t value) {
  return {static_cast<double>((value >> 16) & 0xff) / 255.0,
          static_cast<double>((value >> 8) & 0xff) / 255.0,
          static_cast<double>(value & 0xff) / 255.0};
}

// The palette: night blues and violets for the scene, warm golds for metal and text, and a cold
// cyan for the runes' magic.
constexpr Rgb GOLD_LIGHT = Hex(0xfff1c4);
constexpr Rgb GOLD = Hex(0xe2b75e);
constexpr Rgb GOLD_DEEP = Hex(0x9a6b26);
constexpr Rgb GOLD_DARK = Hex(0x4e3412);
constexpr Rgb IRON_LIGHT = Hex(0x2b2c3d);
constexpr Rgb IRON = Hex(0x15151f);
constexpr Rgb IRON_DARK = Hex(0x08080d);
constexpr Rgb SILHOUETTE = Hex(0x07060d);
constexpr Rgb RUNE_CYAN = Hex(0x7fe8ff);
constexpr Rgb EMBER = Hex(0xffa04a);
constexpr Rgb CRIMSON = Hex(0x6a1a16);
constexpr Rgb CRIMSON_DARK = Hex(0x2a0908);

// The scale every image is drawn at: 1, or 2 for the "@2x" images of high-density screens. A
// surface is `scale` device pixels per logical pixel, and the drawing code works in logical
// pixels throughout, so both come out with the same layout.
int g_drawScale = 1;

SurfacePtr MakeSurface(int width, int height) {
  SurfacePtr surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * g_drawScale, height * g_drawScale));
  cairo_surface_set_device_scale(surface.get(), g_drawScale, g_drawScale);
  return surface;
}

ContextPtr MakeContext(cairo_surface_t* surface) {
  return ContextPtr(cairo_create(surface));
}

void SetColor(cairo_t* cr, Rgb color, double alpha = 1.0) {
  cairo_set_source_rgba(cr, color.r, color.g, color.b, alpha);
}

void AddStop(cairo_pattern_t* pattern, double offset, Rgb color, double alpha = 1.0) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, color.r, color.g, color.b, alpha);
}

PatternPtr LinearGradient(double x0, double y0, double x1, double y1) {
  return PatternPtr(cairo_pattern_create_linear(x0, y0, x1, y1));
}

PatternPtr RadialGradient(double cx, double cy, double r0, double r1) {
  return PatternPtr(cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1));
}

// The gold of metal rims: light at the top edge, deep in the middle and bright again below, so a
// stroke reads as a bevelled, polished band.
PatternPtr GoldGradient(double top, double bottom) {
  PatternPtr gold = LinearGradient(0, top, 0, bottom);
  AddStop(gold.get(), 0.0, GOLD_LIGHT);
  AddStop(gold.get(), 0.35, GOLD);
  AddStop(gold.get(), 0.7, GOLD_DEEP);
  AddStop(gold.get(), 1.0, GOLD);
  return gold;
}

// A small linear congruential generator. The standard library's distributions differ between
// implementations, and the artwork must come out the same wherever it is generated.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}

  // A number in [0, 1).
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 16777216.0;
  }

  double Between(double low, double high) { return low + (high - low) * Next(); }

 private:
  std::uint32_t state_;
};

// Blurs one row or column of premultiplied ARGB pixels with a box of the given radius. Pixels
// beyond the ends count as transparent, so glows fade out at the surface's edges.
void BoxBlurLine(unsigned char* first, int count, std::ptrdiff_t step, int radius,
                 std::vector<int>& scratch) {
  scratch.assign(static_cast<std::size_t>(count) * 4, 0);
  const int window = 2 * radius + 1;
  for (int channel = 0; channel < 4; ++channel) {
    int sum = 0;
    for (int i = 0; i <= radius && i < count; ++i) {
      sum += first[i * step + channel];
    }
    for (int i = 0; i < count; ++i) {
      scratch[static_cast<std::size_t>(i) * 4 + channel] = sum / window;
      if (i + radius + 1 < count) {
        sum += first[(i + radius + 1) * step + channel];
      }
      if (i - radius >= 0) {
        sum -= first[(i - radius) * step + channel];
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    for (int channel = 0; channel < 4; ++channel) {
      first[i * step + channel] =
          static_cast<unsigned char>(scratch[static_cast<std::size_t>(i) * 4 + channel]);
    }
  }
}

// Blurs an image surface in place. Three box passes come close to a Gaussian and keep the result
// in integers, which makes it exactly repeatable.
void BlurSurface(cairo_surface_t* surface, int radius) {
  if (radius <= 0) {
    return;
  }
  // The radius is in logical pixels; the pixels blurred are the device's.
  radius *= g_drawScale;
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const std::ptrdiff_t stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<int> scratch;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height; ++y) {
      BoxBlurLine(data + y * stride, width, 4, radius, scratch);
    }
    for (int x = 0; x < width; ++x) {
      BoxBlurLine(data + x * 4, height, stride, radius, scratch);
    }
  }
  cairo_surface_mark_dirty(surface);
}

// Lays a soft glow of whatever `shape` paints over the target: the shape is drawn on a scratch
// surface of the target's size, blurred, and painted with the given opacity. The target's
// transformation is ignored, so shapes are drawn in the target's pixel coordinates.
void PaintGlow(cairo_t* cr, int width, int height, int radius, double opacity,
               const std::function<void(cairo_t*)>& shape) {
  SurfacePtr scratch = MakeSurface(width, height);
  {
    ContextPtr scratchContext = MakeContext(scratch.get());
    shape(scratchContext.get());
  }
  BlurSurface(scratch.get(), radius);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, scratch.get(), 0, 0);
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
}

// Lays out one line of text in a font picked through fontconfig, sized in pixels. Hinting is
// switched off so that glyph outlines do not depend on the machine's font configuration.
LayoutPtr MakeTextLayout(cairo_t* cr, const char* text, const char* family, PangoWeight weight,
                         double pixelSize, double letterSpacing = 0.0) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  PangoContext* context = pango_layout_get_context(layout.get());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context, 96.0);
  pango_layout_context_changed(layout.get());

  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family);
  pango_font_description_set_weight(font, weight);
  pango_font_description_set_absolute_size(font, pixelSize * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);

  if (letterSpacing != 0.0) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(
        attributes, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
  }
  pango_layout_set_text(layout.get(), text, -1);
  return layout;
}

// Adds the outlines of the laid-out text to the current path so that the centre of its inked
// area falls on (centerX, centerY).
void AppendCenteredText(cairo_t* cr, PangoLayout* layout, double centerX, double centerY) {
  PangoRectangle ink;
  pango_layout_get_extents(layout, &ink, nullptr);
  const double inkX = static_cast<double>(ink.x) / PANGO_SCALE;
  const double inkY = static_cast<double>(ink.y) / PANGO_SCALE;
  const double inkWidth = static_cast<double>(ink.width) / PANGO_SCALE;
  const double inkHeight = static_cast<double>(ink.height) / PANGO_SCALE;
  cairo_move_to(cr, centerX - inkX - inkWidth / 2.0, centerY - inkY - inkHeight / 2.0);
  pango_cairo_layout_path(cr, layout);
}

void AppendRoundedRect(cairo_t* cr, double x, double y, double width, double height,
                       double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -PI / 2, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, PI / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, PI / 2, PI);
  cairo_arc(cr, x + radius, y + radius, radius, PI, 3 * PI / 2);
  cairo_close_path(cr);
}

// A diamond, the small ornament that recurs on frames, plates and the crest.
void AppendDiamond(cairo_t* cr, double cx, double cy, double halfWidth, double halfHeight) {
  cairo_move_to(cr, cx, cy - halfHeight);
  cairo_line_to(cr, cx + halfWidth, cy);
  cairo_line_to(cr, cx, cy + halfHeight);
  cairo_line_to(cr, cx - halfWidth, cy);
  cairo_close_path(cr);
}

// Rewrites the current path so that every closed sub-path winds the same way. Filled with the
// default winding rule, overlapping pieces then merge into their union instead of cancelling
// where a mirrored piece runs the other way round.
void UniteSubPaths(cairo_t* cr) {
  cairo_path_t* path = cairo_copy_path_flat(cr);
  std::vector<std::vector<Point>> pieces;
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* data = &path->data[i];
    if (data->header.type == CAIRO_PATH_MOVE_TO) {
      pieces.emplace_back();
    }
    if (data->header.type == CAIRO_PATH_MOVE_TO || data->header.type == CAIRO_PATH_LINE_TO) {
      if (pieces.empty()) {
        pieces.emplace_back();
      }
      pieces.back().emplace_back(data[1].point.x, data[1].point.y);
    }
  }
  cairo_path_destroy(path);

  cairo_new_path(cr);
  for (auto& piece : pieces) {
    if (piece.size() < 3) {
      continue;
    }
    double twiceArea = 0.0;
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const auto& [x0, y0] = piece[i];
      const auto& [x1, y1] = piece[(i + 1) % piece.size()];
      twiceArea += x0 * y1 - x1 * y0;
    }
    if (twiceArea < 0) {
      std::reverse(piece.begin(), piece.end());
    }
    cairo_move_to(cr, piece.front().first, piece.front().second);
    for (std::size_t i = 1; i < piece.size(); ++i) {
      cairo_line_to(cr, piece[i].first, piece[i].second);
    }
    cairo_close_path(cr);
  }
}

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

// The key art: a moonlit night over mountains, a castle on a cliff and a lone warrior in a
// circle of runes. It fills the panel left of ART_RIGHT.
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

// The background: everything is composed on an opaque canvas and then cut out along the
// outline, which leaves alpha 0 outside it and an anti-aliased edge.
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
  cairo_arc(cr, c, c, r - 1, 0, 2 * PI);
  cairo_set_line_width(cr, 2.2);
  cairo_set_source(cr, GoldGradient(0, GLYPH_SIZE).get());
  cairo_stroke(cr);
  cairo_arc(cr, c, c, r - 3.2, 0, 2 * PI);
  cairo_set_line_width(cr, 0.8);
  SetColor(cr, GOLD_DEEP, 0.8);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  mark(cr, c);
  return glyph;
}

void StrokeMark(cairo_t* cr) {
  cairo_set_line_width(cr, 4.0);
  SetColor(cr, Hex(0x000000), 0.6);
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, 2.2);
  SetColor(cr, GOLD_LIGHT);
  cairo_stroke(cr);
}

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

// The outline of a button plate: a long hexagon whose pointed ends echo a blade.
void AppendPlateShape(cairo_t* cr, double inset) {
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

// The button plate. The pressed plate has the same outline but a sunken face: darker, lit from
// below instead of from above.
SurfacePtr DrawPlate(bool pressed) {
  SurfacePtr plate = MakeSurface(PLATE_WIDTH, PLATE_HEIGHT);
  ContextPtr context = MakeContext(plate.get());
  cairo_t* cr = context.get();
  const double h = PLATE_HEIGHT;
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);

  // The outer gilded rim.
  AppendPlateShape(cr, 0);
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

// A button label: the text alone in light gold on a transparent ground, with a dark halo that
// keeps it legible on the plate and a faint warm glow.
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

bool WritePng(cairo_surface_t* surface, const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "artwork-generator: cannot write %s: %s\n", path.c_str(),
                 cairo_status_to_string(status));
    return false;
  }
  return true;
}

// The sizes of the icon theme's fixed-size folders that the launcher ships its icon in. Below
// ICON_DETAIL_SIZE the plain variant is drawn.
constexpr int ICON_SIZES[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int ICON_DETAIL_SIZE = 32;

// The icon drawn at `size` pixels: the same drawing scaled, not a scaled image, so every size is
// sharp.
SurfacePtr DrawIconAt(int size) {
  SurfacePtr icon = MakeSurface(size, size);
  ContextPtr context = MakeContext(icon.get());
  cairo_scale(context.get(), size / static_cast<double>(ICON_SIZE),
              size / static_cast<double>(ICON_SIZE));
  PaintIcon(context.get(), size >= ICON_DETAIL_SIZE);
  return icon;
}

// Writes the detailed icon as an SVG file of ICON_SIZE pixels for the theme's scalable folder.
bool WriteIconSvg(const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  SurfacePtr svg(cairo_svg_surface_create(path.c_str(), ICON_SIZE, ICON_SIZE));
  cairo_svg_surface_set_document_unit(svg.get(), CAIRO_SVG_UNIT_PX);
  {
    ContextPtr context = MakeContext(svg.get());
    PaintIcon(context.get(), true);
  }
  cairo_surface_finish(svg.get());
  const cairo_status_t status = cairo_surface_status(svg.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "artwork-generator: cannot write %s: %s\n", path.c_str(),
                 cairo_status_to_string(status));
    return false;
  }
  return true;
}

// Writes the icon at every size of ICON_SIZES as icon-SIZE.png, and as icon.svg.
bool WriteIconSet(const std::string& folder) {
  bool written = true;
  for (int size : ICON_SIZES) {
    const std::string name = "icon-" + std::to_string(size) + ".png";
    written = WritePng(DrawIconAt(size).get(), folder, name.c_str()) && written;
  }
  return WriteIconSvg(folder, "icon.svg") && written;
}

// The nine skin images again at twice the density, as "<name>@2x.png": the same layout in
// logical pixels, twice the pixels in each direction, for a display scale of 2. The launcher
// falls back to the 1x image wherever an @2x one is missing.
bool WriteDoubleDensitySkin(const std::string& folder) {
  g_drawScale = 2;
  struct Output {
    const char* name;
    SurfacePtr image;
  };
  std::vector<Output> outputs;
  outputs.push_back({"bg@2x.png", DrawBackground()});
  outputs.push_back({"close@2x.png", DrawCloseGlyph()});
  outputs.push_back({"mini@2x.png", DrawMinimiseGlyph()});
  outputs.push_back({"btnormal@2x.png", DrawPlate(false)});
  outputs.push_back({"btpress@2x.png", DrawPlate(true)});
  outputs.push_back({"btweb@2x.png", DrawLabel("官网", 80)});
  outputs.push_back({"btcharge@2x.png", DrawLabel("充值", 70)});
  outputs.push_back({"btservice@2x.png", DrawLabel("客服", 80)});
  outputs.push_back({"btbbs@2x.png", DrawLabel("论坛", 70)});
  g_drawScale = 1;
  bool written = true;
  for (const Output& output : outputs) {
    written = WritePng(output.image.get(), folder, output.name) && written;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: artwork-generator OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];

  // The labels of the charge and bbs buttons sit 35 pixels into their plates rather than 30, so
  // they are 10 pixels narrower: every label is then centred on its plate.
  struct Output {
    const char* name;
    SurfacePtr image;
  };
  std::vector<Output> outputs;
  outputs.push_back({"bg.png", DrawBackground()});
  outputs.push_back({"close.png", DrawCloseGlyph()});
  outputs.push_back({"mini.png", DrawMinimiseGlyph()});
  outputs.push_back({"btnormal.png", DrawPlate(false)});
  outputs.push_back({"btpress.png", DrawPlate(true)});
  outputs.push_back({"btweb.png", DrawLabel("官网", 80)});
  outputs.push_back({"btcharge.png", DrawLabel("充值", 70)});
  outputs.push_back({"btservice.png", DrawLabel("客服", 80)});
  outputs.push_back({"btbbs.png", DrawLabel("论坛", 70)});

  bool written = true;
  for (const Output& output : outputs) {
    written = WritePng(output.image.get(), folder, output.name) && written;
  }
  written = WriteIconSet(folder) && written;
  written = WriteDoubleDensitySkin(folder) && written;
  return written ? 0 : 1;
}
