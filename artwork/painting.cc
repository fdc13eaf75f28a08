/*
 * Wraps cairo and Pango in the helpers the drawing code is built from: surfaces, gradients,
 * blurred glows, centred text, path shapes and PNG output. Callers think in logical pixels;
 * MakeSurface multiplies by g_drawScale and sets a matching device scale, so the same coordinates
 * draw at any resolution. PaintGlow ties several helpers together: it draws a shape on a scratch
 * surface, blurs it and composites it onto the target. The Append functions only extend the
 * current path and leave filling or stroking to the caller, while UniteSubPaths replaces that
 * path.
 */
#include "artwork/painting.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace artwork {
namespace {

// Blurs one row or column of premultiplied ARGB pixels with a box of the given radius. Pixels
// beyond the ends count as transparent, so glows fade out at the surface's edges.
void BoxBlurLine(unsigned char* first, int count, std::ptrdiff_t step, int radius,
                 std::vector<int>& scratch) {
  // Results go to scratch first, because the sliding window still has to subtract original pixels
  // up to `radius` behind the current one.
  scratch.assign(static_cast<std::size_t>(count) * 4, 0);
  const int window = 2 * radius + 1;
  for (int channel = 0; channel < 4; ++channel) {
    int sum = 0;
    // Starts with the window centred on pixel 0. With radius 1 and values 30, 60, 90 the sum
    // starts at 90, then becomes 180 and 150, which gives 30, 60, 50.
    for (int i = 0; i <= radius && i < count; ++i) {
      sum += first[i * step + channel];
    }
    for (int i = 0; i < count; ++i) {
      // The divisor stays the full window even near the ends, which is what fades them. Rounding
      // down alike in all channels keeps colour no greater than alpha, as premultiplied pixels
      // require.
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

}  // namespace

// Device pixels per logical pixel. BlurSurface reads it again, so it must not change between
// making a surface and blurring it.
int g_drawScale = 1;

SurfacePtr MakeSurface(int width, int height) {
  SurfacePtr surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * g_drawScale, height * g_drawScale));
  // At scale 2 a surface 100 wide has 200 pixels, and x = 100 is still its right edge.
  cairo_surface_set_device_scale(surface.get(), g_drawScale, g_drawScale);
  return surface;
}

ContextPtr MakeContext(cairo_surface_t* surface) {
  return ContextPtr(cairo_create(surface));
}

void SetColor(cairo_t* cr, Rgb color, double alpha) {
  cairo_set_source_rgba(cr, color.r, color.g, color.b, alpha);
}

void AddStop(cairo_pattern_t* pattern, double offset, Rgb color, double alpha) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, color.r, color.g, color.b, alpha);
}

PatternPtr LinearGradient(double x0, double y0, double x1, double y1) {
  return PatternPtr(cairo_pattern_create_linear(x0, y0, x1, y1));
}

PatternPtr RadialGradient(double cx, double cy, double r0, double r1) {
  // Both circles share a centre, so offsets run outwards from r0 to r1. Cairo extends the end
  // colours, so a painted area beyond r1 takes the last stop.
  return PatternPtr(cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1));
}

PatternPtr GoldGradient(double top, double bottom) {
  PatternPtr gold = LinearGradient(0, top, 0, bottom);
  AddStop(gold.get(), 0.0, GOLD_LIGHT);
  AddStop(gold.get(), 0.35, GOLD);
  AddStop(gold.get(), 0.7, GOLD_DEEP);
  AddStop(gold.get(), 1.0, GOLD);
  return gold;
}

void BlurSurface(cairo_surface_t* surface, int radius) {
  if (radius <= 0) {
    return;
  }
  // The radius is in logical pixels; the pixels blurred are the device's.
  radius *= g_drawScale;
  // Cairo must finish pending drawing before the pixels are touched directly, and be told
  // afterwards that they changed.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const std::ptrdiff_t stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<int> scratch;
  // Three box passes come close to a Gaussian. Each pass spreads by the radius, so radius 8 at
  // scale 2 reaches up to 48 device pixels.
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

void PaintGlow(cairo_t* cr, int width, int height, int radius, double opacity,
               const std::function<void(cairo_t*)>& shape) {
  SurfacePtr scratch = MakeSurface(width, height);
  {
    // The shape gets a fresh context, without the transform, clip or colour of `cr`, so it must
    // set up its own.
    ContextPtr scratchContext = MakeContext(scratch.get());
    shape(scratchContext.get());
  }
  BlurSurface(scratch.get(), radius);
  cairo_save(cr);
  // The scratch surface lines up with the target's origin, so the caller's transform must not move
  // it. The caller's clip still applies.
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, scratch.get(), 0, 0);
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
}

LayoutPtr MakeTextLayout(cairo_t* cr, const char* text, const char* family, PangoWeight weight,
                         double pixelSize, double letterSpacing) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  PangoContext* context = pango_layout_get_context(layout.get());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  // Without hinting, glyph shapes and advances scale evenly, so text keeps its proportions at
  // every draw scale.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context, 96.0);
  // The layout already exists, so it must be told that its context's options changed.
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
    // The layout holds its own reference to the list, and the list owns the inserted attribute.
    pango_attr_list_unref(attributes);
  }
  pango_layout_set_text(layout.get(), text, -1);
  return layout;
}

void AppendCenteredText(cairo_t* cr, PangoLayout* layout, double centerX, double centerY) {
  PangoRectangle ink;
  pango_layout_get_extents(layout, &ink, nullptr);
  const double inkX = static_cast<double>(ink.x) / PANGO_SCALE;
  const double inkY = static_cast<double>(ink.y) / PANGO_SCALE;
  const double inkWidth = static_cast<double>(ink.width) / PANGO_SCALE;
  const double inkHeight = static_cast<double>(ink.height) / PANGO_SCALE;
  // Centres the visible ink, not the line box. With centerX 50, ink offset 2 and ink width 20, the
  // layout starts at 38 and its ink spans 40 to 60.
  cairo_move_to(cr, centerX - inkX - inkWidth / 2.0, centerY - inkY - inkHeight / 2.0);
  pango_cairo_layout_path(cr, layout);
}

void AppendRoundedRect(cairo_t* cr, double x, double y, double width, double height,
                       double radius) {
  // Prevents a stray line from the current point to the first corner. The arcs then join up by
  // themselves, provided the radius is at most half the shorter side.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -PI / 2, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, PI / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, PI / 2, PI);
  cairo_arc(cr, x + radius, y + radius, radius, PI, 3 * PI / 2);
  cairo_close_path(cr);
}

void AppendDiamond(cairo_t* cr, double cx, double cy, double halfWidth, double halfHeight) {
  cairo_move_to(cr, cx, cy - halfHeight);
  cairo_line_to(cr, cx + halfWidth, cy);
  cairo_line_to(cr, cx, cy + halfHeight);
  cairo_line_to(cr, cx - halfWidth, cy);
  cairo_close_path(cr);
}

void UniteSubPaths(cairo_t* cr) {
  // Flattening turns curves into short lines, so each piece is a polygon whose area can be summed.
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
    // Cairo adds a move after each closed sub-path, which leaves one-point pieces here. They
    // enclose nothing and are dropped.
    if (piece.size() < 3) {
      continue;
    }
    // The sign of the shoelace sum tells the winding: (0,0), (1,0), (1,1), (0,1) gives 2, and the
    // reverse order gives -2. Turning every piece the same way matters under cairo's default
    // winding rule, where overlapping pieces of opposite direction, such as mirrored halves, would
    // cancel into holes.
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

bool WriteSucceeded(cairo_status_t status, const std::string& path) {
  if (status == CAIRO_STATUS_SUCCESS) return true;
  std::fprintf(stderr, "artwork-generator: cannot write %s: %s\n", path.c_str(),
               cairo_status_to_string(status));
  return false;
}

bool WritePng(cairo_surface_t* surface, const std::string& folder, const char* name) {
  // The image is written at device size, so a surface 100 wide at scale 2 gives a PNG 200 pixels
  // wide. The folder must already exist.
  const std::string path = folder + "/" + name;
  return WriteSucceeded(cairo_surface_write_to_png(surface, path.c_str()), path);
}

}  // namespace artwork
