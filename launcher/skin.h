#pragma once

// The skin: nine PNG images composed into the main window's whole look. The images are decoded
// once at start-up and kept for the life of the process; every paint composes them afresh into a
// new surface and pushes it to the window in one layered update.

#include "platform/image.h"

// The skin images in load order.
enum SkinImage {
  SKIN_BACKGROUND,     // "bg.png"; its size is the skin size
  SKIN_CLOSE,          // "close.png"
  SKIN_MINIMIZE,       // "mini.png"
  SKIN_CHARGE,         // "btcharge.png", label of the charge button
  SKIN_WEB,            // "btweb.png", label of the web button
  SKIN_BBS,            // "btbbs.png", label of the bbs button
  SKIN_SERVICE,        // "btservice.png", label of the service button
  SKIN_PLATE,          // "btnormal.png", the button plate, drawn four times
  SKIN_PLATE_PRESSED,  // "btpress.png", loaded but never drawn
  SKIN_IMAGE_COUNT
};

// File names, looked up in the working folder, in load order.
extern const char* const SKIN_IMAGE_FILES[SKIN_IMAGE_COUNT];

// The decoded images. A missing or undecodable file leaves an empty 0 x 0 image.
extern platform::Image g_skinImages[SKIN_IMAGE_COUNT];

// The same images drawn at twice the density ("bg@2x.png" beside "bg.png", and so on), loaded
// only on a screen whose display scale is 2 or more. One that is missing, undecodable or not
// exactly twice its 1x image's size is left empty, and the 1x image is drawn enlarged instead.
// Sizes, the skin's size and hit-testing always come from the 1x images, in skin coordinates.
extern platform::Image g_skinImagesDense[SKIN_IMAGE_COUNT];

// The file name of an image's double-density form: "bg.png" gives "bg@2x.png".
std::string DenseImageFile(const char* file);

struct SkinPoint {
  int x;
  int y;
};

// Where the close and the minimise glyphs sit, close first. Painting and hit-testing both read
// this one table.
constexpr SkinPoint WINDOW_BUTTON_POINTS[2] = {{959, 120}, {919, 120}};
constexpr int CLOSE_POINT = 0;
constexpr int MINIMIZE_POINT = 1;

// The plates: one every PLATE_STEP pixels from PLATE_FIRST_LEFT while below PLATE_END_LEFT.
constexpr int PLATE_TOP = 160;
constexpr int PLATE_FIRST_LEFT = 405;
constexpr int PLATE_STEP = 145;
constexpr int PLATE_END_LEFT = 985;

// The labels' top-left corners, which are also the corners of the link buttons.
constexpr SkinPoint WEB_LABEL_POINT = {435, 172};
constexpr SkinPoint CHARGE_LABEL_POINT = {585, 172};
constexpr SkinPoint SERVICE_LABEL_POINT = {725, 172};
constexpr SkinPoint BBS_LABEL_POINT = {875, 172};

// Decodes the nine images from the working folder in load order and takes the skin size from
// "bg.png". Called once, before any window exists. Only regular files within the image bounds
// are decoded (platform/image.h). An image that is there but cannot be used, and a background
// that is missing, each write one line to standard error; the image is then empty, as a missing
// one is. Without a background the skin size is 0 x 0.
void LoadSkinImages();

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
