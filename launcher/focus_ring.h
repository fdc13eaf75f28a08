#pragma once

// The focus ring of the skin's buttons, drawn in the skin's own gold: a ring two pixels wide with
// cut corners, two pixels clear of the button's picture, so the picture itself stays untouched.

#include "platform/image.h"
#include "platform/platform.h"

// The ring's colour, the light gold of the skin's glyphs, as 0x00RRGGBB.
constexpr platform::Color FOCUS_RING_COLOR = 0xFFF1C4;
// Its width, and the clear space between it and the picture.
constexpr int FOCUS_RING_WIDTH = 2;
constexpr int FOCUS_RING_GAP = 2;

// Draws the ring around a rectangle given in skin pixels, opaque, clipped at the surface's edges.
// Its outer edge lies FOCUS_RING_GAP + FOCUS_RING_WIDTH pixels outside the rectangle; the corner
// pixel of each of its corners is left out, which rounds it. On a surface of scale s every
// measure is s times as large: s device pixels per skin pixel.
void DrawFocusRing(platform::Surface& surface, const platform::Rect& around);
