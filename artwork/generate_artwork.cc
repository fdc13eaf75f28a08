// Draws the launcher's artwork: the nine skin images the launcher composes its window from, each
// also at twice the density, and the game's icon at every size of the icon theme, as PNG files
// and one SVG file. Everything is drawn from code with cairo and pango (the painting kit in
// painting.h, one file for each drawing), and nothing depends on the clock or on the machine's
// font rendering settings, so running the program again with the same fonts and libraries
// rewrites the files byte for byte. The file names and the sizes come from skin_layout.conf.
//
// Usage: artwork-generator OUTPUT_FOLDER

#include <cstdio>
#include <string>

#include "artwork/background.h"
#include "artwork/icon.h"
#include "artwork/label.h"
#include "artwork/painting.h"
#include "artwork/plate.h"
#include "artwork/skin_layout.h"
#include "artwork/window_controls.h"

namespace artwork {
namespace {

// Draws one skin image at the current drawing scale. Every image the layout names has a case, so
// an image added there and not drawn here fails the build.
SurfacePtr DrawSkinImage(SkinImage image) {
  switch (image) {
    case SKIN_BACKGROUND:
      return DrawBackground();
    case SKIN_CLOSE:
      return DrawCloseGlyph();
    case SKIN_MINIMIZE:
      return DrawMinimiseGlyph();
    case SKIN_CHARGE:
      return DrawLabel("充值", CHARGE_LABEL_WIDTH);
    case SKIN_WEB:
      return DrawLabel("官网", WEB_LABEL_WIDTH);
    case SKIN_BBS:
      return DrawLabel("论坛", BBS_LABEL_WIDTH);
    case SKIN_SERVICE:
      return DrawLabel("客服", SERVICE_LABEL_WIDTH);
    case SKIN_PLATE:
      return DrawPlate(false);
    case SKIN_PLATE_PRESSED:
      return DrawPlate(true);
    case SKIN_IMAGE_COUNT:
      break;
  }
  return nullptr;
}

// Writes the nine skin images drawn at `scale` under the given file names. At scale 2 they are
// the double-density images: the same layout in logical pixels, twice the pixels in each
// direction. The launcher falls back to the 1x image wherever a dense one is missing.
bool WriteSkin(const std::string& folder, int scale, const char* const (&files)[SKIN_IMAGE_COUNT]) {
  g_drawScale = scale;
  bool written = true;
  for (int image = 0; image < SKIN_IMAGE_COUNT; ++image) {
    const SurfacePtr surface = DrawSkinImage(static_cast<SkinImage>(image));
    written = WritePng(surface.get(), folder, files[image]) && written;
  }
  g_drawScale = 1;
  return written;
}

// Writes the icon at every size of the icon theme, and as the scalable icon.
bool WriteIconSet(const std::string& folder) {
  bool written = true;
  for (int index = 0; index < ICON_SIZE_COUNT; ++index) {
    written = WritePng(DrawIconAt(ICON_SIZES[index]).get(), folder, ICON_FILES[index]) && written;
  }
  return WriteIconSvg(folder, ICON_SCALABLE_FILE) && written;
}

}  // namespace
}  // namespace artwork

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: artwork-generator OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool written = artwork::WriteSkin(folder, 1, artwork::SKIN_IMAGE_FILES);
  written = artwork::WriteIconSet(folder) && written;
  written = artwork::WriteSkin(folder, 2, artwork::SKIN_DENSE_IMAGE_FILES) && written;
  return written ? 0 : 1;
}
