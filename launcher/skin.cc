#include "launcher/skin.h"

#include <cstdio>
#include <string>
#include <thread>

#include "common/launcher_globals.h"
#include "launcher/focus_ring.h"
#include "launcher/skin_buttons.h"
#include "platform/platform.h"

platform::Image g_skinImages[SKIN_IMAGE_COUNT];
platform::Image g_skinImagesDense[SKIN_IMAGE_COUNT];

std::string DenseImageFile(const char* file) {
  const std::string name = file;
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name + artwork::DENSE_SUFFIX
                                  : name.substr(0, dot) + artwork::DENSE_SUFFIX + name.substr(dot);
}

platform::ImageBound LargestSkinImage(platform::Point screen) {
  auto within = [](int side) {
    return side > 0 && side < MAX_SKIN_IMAGE_SIDE ? side : MAX_SKIN_IMAGE_SIDE;
  };
  return {within(screen.x), within(screen.y)};
}

namespace {

// The thread that StartLoadingSkinImages starts.
std::thread g_skinImageLoading;

// What LoadSkinImages does once the display has said what it needs: `dense` for the
// double-density forms, `largest` the bound of each image.
void DecodeSkinImages(bool dense, platform::ImageBound largest) {
  for (int image = 0; image < SKIN_IMAGE_COUNT; ++image) {
    platform::ImageFault fault = platform::ImageFault::NoFault;
    g_skinImages[image] = platform::LoadImageFile(SKIN_IMAGE_FILES[image], &fault, largest);
    // A missing image is part of the design (it draws nothing); anything else that leaves an
    // image out is a damaged skin, which the publisher needs to hear of. Without the background
    // the launcher cannot show at all, which its entry point tells the player.
    if (fault != platform::ImageFault::NoFault &&
        (fault != platform::ImageFault::Missing || image == SKIN_BACKGROUND)) {
      const std::string why = fault == platform::ImageFault::TooLarge
                                  ? "is larger than " + std::to_string(largest.width) + " x " +
                                        std::to_string(largest.height) +
                                        " pixels (the screen, and at most " +
                                        std::to_string(MAX_SKIN_IMAGE_SIDE) + " x " +
                                        std::to_string(MAX_SKIN_IMAGE_SIDE) + ")"
                                  : platform::DescribeImageFault(fault);
      std::fprintf(stderr, "velk-launcher: the skin image %s in the working folder %s; %s\n",
                   SKIN_IMAGE_FILES[image], why.c_str(),
                   image == SKIN_BACKGROUND ? "the launcher cannot show its window"
                                            : "it is left out of the skin");
    }
    g_skinImagesDense[image] = platform::Image{};
    if (!dense) continue;
    // A damaged or missing dense image falls back to the 1x one without a word: it is optional.
    platform::Image twice = platform::LoadImageFile(
        DenseImageFile(SKIN_IMAGE_FILES[image]), nullptr, {2 * largest.width, 2 * largest.height});
    // Only an image of exactly twice the size keeps the layout.
    if (twice.width == 2 * g_skinImages[image].width &&
        twice.height == 2 * g_skinImages[image].height && twice.width > 0) {
      g_skinImagesDense[image] = std::move(twice);
    }
  }
  g_skinWidth = g_skinImages[SKIN_BACKGROUND].width;
  g_skinHeight = g_skinImages[SKIN_BACKGROUND].height;
}

// The screen's size is in logical pixels, the images' too; an image's decoded pixels are never
// more than a window on the screen could show, so no image is decoded only to cost memory.
platform::ImageBound LargestOnThisScreen() {
  return LargestSkinImage(platform::GetPrimaryScreenSize());
}

}  // namespace

// The display is asked on the calling thread: only the decoding runs on the image thread.
void StartLoadingSkinImages() {
  g_skinImageLoading =
      std::thread(DecodeSkinImages, platform::GetDisplayScale() >= 2, LargestOnThisScreen());
}

void FinishLoadingSkinImages() {
  if (g_skinImageLoading.joinable()) g_skinImageLoading.join();
}

// The entry point's two halves with nothing between them, so one way of loading serves both.
void LoadSkinImages() {
  StartLoadingSkinImages();
  FinishLoadingSkinImages();
}

void ComposeSkin(platform::Surface& surface) {
  const int scale = surface.scale > 0 ? surface.scale : 1;
  auto draw = [&surface, scale](SkinImage image, SkinPoint at) {
    if (scale % 2 == 0 && g_skinImagesDense[image].width > 0) {
      platform::DrawImageScaled(surface, g_skinImagesDense[image], at.x * scale, at.y * scale,
                                scale / 2);
    } else {
      platform::DrawImageScaled(surface, g_skinImages[image], at.x * scale, at.y * scale, scale);
    }
  };
  draw(SKIN_BACKGROUND, {0, 0});
  draw(SKIN_CLOSE, WINDOW_BUTTON_POINTS[CLOSE_POINT]);
  draw(SKIN_MINIMIZE, WINDOW_BUTTON_POINTS[MINIMIZE_POINT]);
  // The plates: artwork::PLATE_COUNT of them, one every artwork::PLATE_STEP pixels.
  for (int plate = 0; plate < artwork::PLATE_COUNT; ++plate) {
    draw(SKIN_PLATE, {artwork::PLATE_FIRST_LEFT + plate * artwork::PLATE_STEP, artwork::PLATE_TOP});
  }
  draw(SKIN_WEB, WEB_LABEL_POINT);
  draw(SKIN_CHARGE, CHARGE_LABEL_POINT);
  draw(SKIN_SERVICE, SERVICE_LABEL_POINT);
  draw(SKIN_BBS, BBS_LABEL_POINT);
  if (g_focusedSkinButton != NO_SKIN_BUTTON) {
    DrawFocusRing(surface, SkinButtonRect(g_skinButtons[g_focusedSkinButton]));
  }
}

void PaintSkin() {
  const int scale = platform::GetDisplayScale();
  platform::Surface surface(g_skinWidth * scale, g_skinHeight * scale);
  surface.scale = scale;
  const platform::Rect rect = platform::GetWindowRect(g_mainWindow);
  ComposeSkin(surface);
  const std::uint32_t exStyle = platform::GetWindowExStyle(g_mainWindow);
  if ((exStyle & platform::WS_EX_LAYERED) == 0) {
    platform::SetWindowExStyle(g_mainWindow, exStyle | platform::WS_EX_LAYERED);
  }
  if (!platform::UpdateLayeredWindow(g_mainWindow, {rect.left, rect.top}, surface, g_skinBlend)) {
    std::fputs("failed", stdout);
    std::fflush(stdout);
  }
}
