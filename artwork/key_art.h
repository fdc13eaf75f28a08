#pragma once

// The key art of the background image.

#include <cairo.h>

namespace artwork {

// The key art: a moonlit night over mountains, a castle on a cliff and a lone warrior in a
// circle of runes. It fills the panel left of ART_RIGHT.
void DrawKeyArt(cairo_t* cr);

}  // namespace artwork
