#pragma once

// The skin: nine PNG images composed into the main window's whole look. The images are decoded
// once at start-up and kept for the life of the process; every paint composes them afresh into a
// new surface and pushes it to the window in one layered update.

#include <string>

#include "artwork/skin_layout.h"
#include "platform/image.h"
#include "platform/platform.h"

// The skin images in load order, and their file names, looked up in the working folder: the
// background (its size is the skin size), the close and minimise glyphs, the labels of the charge,
// web, bbs and service buttons, the button plate (drawn four times) and the pressed plate (loaded
// but never drawn). The skin layout (artwork/skin_layout.conf) states both, and every position
// below, for the artwork and the launcher alike.
using artwork::SKIN_IMAGE_FILES;
using artwork::SkinImage;
using enum artwork::SkinImage;

// The decoded images. A missing or undecodable file leaves an empty 0 x 0 image.
extern platform::Image g_skinImages[SKIN_IMAGE_COUNT];

// The same images drawn at twice the density ("bg@2x.png" beside "bg.png", and so on), loaded
// only on a screen whose display scale is 2 or more. One that is missing, undecodable or not
// exactly twice its 1x image's size is left empty, and the 1x image is drawn enlarged instead.
// Sizes, the skin's size and hit-testing always come from the 1x images, in skin coordinates.
extern platform::Image g_skinImagesDense[SKIN_IMAGE_COUNT];

// The file name of an image's double-density form, with the layout's suffix before the extension:
// "bg.png" gives "bg@2x.png".
std::string DenseImageFile(const char* file);

struct SkinPoint {
  int x;
  int y;
};

// Where the close and the minimise glyphs sit, close first. Painting and hit-testing both read
// this one table.
constexpr SkinPoint WINDOW_BUTTON_POINTS[2] = {{artwork::CLOSE_LEFT, artwork::GLYPH_TOP},
                                               {artwork::MINIMIZE_LEFT, artwork::GLYPH_TOP}};
constexpr int CLOSE_POINT = 0;
constexpr int MINIMIZE_POINT = 1;

// The labels' top-left corners, which are also the corners of the link buttons.
constexpr SkinPoint WEB_LABEL_POINT = {artwork::WEB_LABEL_LEFT, artwork::LABEL_TOP};
constexpr SkinPoint CHARGE_LABEL_POINT = {artwork::CHARGE_LABEL_LEFT, artwork::LABEL_TOP};
constexpr SkinPoint SERVICE_LABEL_POINT = {artwork::SERVICE_LABEL_LEFT, artwork::LABEL_TOP};
constexpr SkinPoint BBS_LABEL_POINT = {artwork::BBS_LABEL_LEFT, artwork::LABEL_TOP};

// The largest width and height of a skin image: the design's skin is 1000 x 600, and a window
// larger than this would be unusable on any screen, while decoding it would cost hundreds of
// megabytes.
constexpr int MAX_SKIN_IMAGE_SIDE = 4096;

// The largest width and height a skin image may have on a screen of `screen` logical pixels:
// MAX_SKIN_IMAGE_SIDE each, or the screen's width and height where they are smaller (a side of 0
// or less, of a screen of unknown size, bounds nothing).
platform::ImageBound LargestSkinImage(platform::Point screen);

// Decodes the nine images from the working folder in load order and takes the skin size from
// "bg.png". Called once, before any window exists. Only regular files within the image bounds
// // are decoded (platform/image.h), and none larger than LargestSkinImage of the primary screen
// (twice that for the double-density forms); a larger one is refused from its header, before it
// is decoded, so a background larger than the screen makes no skin. An image that is there but
// cannot be used, and a background that is missing, each write one line to standard error; the
// image is then empty, as a missing one is. Without a background the skin size is 0 x 0.
void LoadSkinImages();

// LoadSkinImages in two halves, so that the images decode on a thread of their own while the main
// thread makes the desktop ready for the first window (platform::PrepareWindowCreation): the
// decoding of the background is the longest part of the skin's way to the screen. The start
// reads the screen's scale and size (main thread) and starts the thread; the finish waits for it.
// Between the two, nothing may read or write the skin's images or size. Main thread; a finish
// without a start does nothing, and the two pair once each.
void StartLoadingSkinImages();
void FinishLoadingSkinImages();

// Draws the skin onto a surface, in order: background, close, minimise, the four plates, then the
// web, charge, service and bbs labels, and last the focus ring around the button that has the
// keyboard focus, if one has it. Each image is drawn by an unscaled source-over copy, clipped at
// the surface's edges, so later draws cover earlier ones. On a surface of scale s (s device pixels
// per skin pixel), every position is multiplied by s, and each image is its double-density form
// enlarged s / 2 times where that exists and s is even, else its 1x form enlarged s times; the
// ring is s times as wide.
void ComposeSkin(platform::Surface& surface);

// Paints the main window: composes the skin on a fresh, fully transparent surface of the skin's
// size at the display's scale, makes the window layered if it is not yet, and pushes the surface
// at the window's screen position. A failed push writes "failed" to standard output and changes
// nothing else.
void PaintSkin();
