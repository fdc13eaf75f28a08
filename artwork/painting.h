#pragma once

// The painting kit the artwork is drawn with: cairo and pango objects held by owning pointers,
// the palette, surfaces at the drawing scale, gradients, a repeatable random number generator,
// glows, text and the shapes that recur in several images. Nothing here depends on the clock or
// on the machine's font rendering settings, so the same drawing gives the same bytes every run.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace artwork {

inline constexpr double PI = 3.14159265358979323846;

// The font family of every text the artwork sets, picked through fontconfig.
inline constexpr char SERIF_FAMILY[] = "Noto Serif CJK SC";

// Owning pointers that release cairo and pango objects when they go.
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

// A colour, each channel from 0 to 1.
struct Rgb {
  double r;
  double g;
  double b;
};

// The colour written as 0xRRGGBB.
constexpr Rgb Hex(std::uint32_t value) {
  return {static_cast<double>((value >> 16) & 0xff) / 255.0,
          static_cast<double>((value >> 8) & 0xff) / 255.0,
          static_cast<double>(value & 0xff) / 255.0};
}

// The palette: night blues and violets for the scene, warm golds for metal and text, and a cold
// cyan for the runes' magic.
inline constexpr Rgb GOLD_LIGHT = Hex(0xfff1c4);
inline constexpr Rgb GOLD = Hex(0xe2b75e);
inline constexpr Rgb GOLD_DEEP = Hex(0x9a6b26);
inline constexpr Rgb GOLD_DARK = Hex(0x4e3412);
inline constexpr Rgb IRON_LIGHT = Hex(0x2b2c3d);
inline constexpr Rgb IRON = Hex(0x15151f);
inline constexpr Rgb IRON_DARK = Hex(0x08080d);
inline constexpr Rgb SILHOUETTE = Hex(0x07060d);
inline constexpr Rgb RUNE_CYAN = Hex(0x7fe8ff);
inline constexpr Rgb EMBER = Hex(0xffa04a);
inline constexpr Rgb CRIMSON = Hex(0x6a1a16);
inline constexpr Rgb CRIMSON_DARK = Hex(0x2a0908);

// The scale every image is drawn at: 1, or 2 for the double-density images of high-density
// screens. A surface is `scale` device pixels per logical pixel, and the drawing code works in
// logical pixels throughout, so both come out with the same layout.
extern int g_drawScale;

// A transparent image surface of the given logical size at the drawing scale.
SurfacePtr MakeSurface(int width, int height);

// A drawing context on `surface`.
ContextPtr MakeContext(cairo_surface_t* surface);

// Makes `color` at `alpha` the source of `cr`.
void SetColor(cairo_t* cr, Rgb color, double alpha = 1.0);

// Adds a colour stop at `offset` to a gradient.
void AddStop(cairo_pattern_t* pattern, double offset, Rgb color, double alpha = 1.0);

// A linear gradient from (x0, y0) to (x1, y1), without stops yet.
PatternPtr LinearGradient(double x0, double y0, double x1, double y1);

// A radial gradient around (cx, cy) from radius r0 to r1, without stops yet.
PatternPtr RadialGradient(double cx, double cy, double r0, double r1);

// The gold of metal rims, from `top` to `bottom`: light at the top edge, deep in the middle and
// bright again below, so a stroke reads as a bevelled, polished band.
PatternPtr GoldGradient(double top, double bottom);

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

// Blurs an image surface in place by `radius` logical pixels (nothing for 0 or less). Three box
// passes come close to a Gaussian and keep the result in integers, which makes it exactly
// repeatable.
void BlurSurface(cairo_surface_t* surface, int radius);

// Lays a soft glow of whatever `shape` paints over the target: the shape is drawn on a scratch
// surface of the target's size, blurred, and painted with the given opacity. The target's
// transformation is ignored, so shapes are drawn in the target's pixel coordinates.
void PaintGlow(cairo_t* cr, int width, int height, int radius, double opacity,
               const std::function<void(cairo_t*)>& shape);

// Lays out one line of text in a font picked through fontconfig, sized in pixels. Hinting is
// switched off so that glyph outlines do not depend on the machine's font configuration.
LayoutPtr MakeTextLayout(cairo_t* cr, const char* text, const char* family, PangoWeight weight,
                         double pixelSize, double letterSpacing = 0.0);

// Adds the outlines of the laid-out text to the current path so that the centre of its inked
// area falls on (centerX, centerY).
void AppendCenteredText(cairo_t* cr, PangoLayout* layout, double centerX, double centerY);

// Adds a rectangle with corners rounded by `radius` to the current path, as a sub-path of its own.
void AppendRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius);

// Adds a diamond, the small ornament that recurs on frames, plates and the crest, to the path.
void AppendDiamond(cairo_t* cr, double cx, double cy, double halfWidth, double halfHeight);

// Rewrites the current path so that every closed sub-path winds the same way. Filled with the
// default winding rule, overlapping pieces then merge into their union instead of cancelling
// where a mirrored piece runs the other way round.
void UniteSubPaths(cairo_t* cr);

// True when `status`, the outcome of writing the file at `path`, is success; otherwise says on
// standard error which file could not be written and why, and returns false.
bool WriteSucceeded(cairo_status_t status, const std::string& path);

// Writes `surface` as the PNG file `name` in `folder`. On failure it writes one line naming the
// file to standard error and returns false.
bool WritePng(cairo_surface_t* surface, const std::string& folder, const char* name);

}  // namespace artwork
