// Composing, loading and pushing the skin, with decoded images held in memory, real files in a
// temporary folder, and the fake desktop.

#include "launcher/skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/launcher_globals.h"
#include "launcher/main_window.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/irregular_files.h"
#include "tests/support/temp_folder.h"

namespace {
namespace fs = std::filesystem;
using platform::Image;
using platform::Surface;

constexpr std::uint32_t RED = 0xFFFF0000;
constexpr std::uint32_t GREEN = 0xFF00FF00;
constexpr std::uint32_t BLUE = 0xFF0000FF;
constexpr std::uint32_t WHITE = 0xFFFFFFFF;
constexpr std::uint32_t HALF_BLACK = 0x80000000;  // premultiplied black at half alpha

Image Solid(int width, int height, std::uint32_t pixel) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, pixel);
  return image;
}

class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fake::Reset();
    for (auto& image : g_skinImages) image = Image{};
    for (auto& image : g_skinImagesDense) image = Image{};
    g_mainWindow = platform::NO_WINDOW;
  }
};

TEST_F(SkinTest, LaterDrawsCoverEarlierOnesInTheFixedOrder) {
  g_skinImages[SKIN_BACKGROUND] = Solid(1000, 600, WHITE);
  g_skinImages[SKIN_CLOSE] = Solid(30, 30, RED);
  // Wider than the 40 pixels between the two glyphs: it overlaps the close glyph.
  g_skinImages[SKIN_MINIMIZE] = Solid(50, 30, GREEN);
  // Wider than the 145-pixel step: neighbouring plates overlap.
  g_skinImages[SKIN_PLATE] = Solid(150, 42, BLUE);
  g_skinImages[SKIN_WEB] = Solid(80, 20, RED);
  g_skinImages[SKIN_CHARGE] = Solid(80, 20, GREEN);
  g_skinImages[SKIN_SERVICE] = Solid(80, 20, RED);
  g_skinImages[SKIN_BBS] = Solid(80, 20, GREEN);
  g_skinImages[SKIN_PLATE_PRESSED] = Solid(150, 42, RED);
  Surface surface(1000, 600);
  ComposeSkin(surface);

  EXPECT_EQ(surface.At(10, 10), WHITE);
  EXPECT_EQ(surface.At(965, 125), GREEN) << "minimise is drawn over close";
  EXPECT_EQ(surface.At(985, 125), RED) << "close shows where minimise does not reach";
  EXPECT_EQ(surface.At(420, 165), BLUE) << "a plate";
  EXPECT_EQ(surface.At(440, 175), RED) << "the web label over its plate";
  EXPECT_EQ(surface.At(590, 175), GREEN) << "the charge label over the second plate";
  EXPECT_EQ(surface.At(730, 175), RED) << "the service label";
  EXPECT_EQ(surface.At(880, 175), GREEN) << "the bbs label";
  // Plates start at 405, 550, 695 and 840; the right plate covers the left one's last pixels.
  EXPECT_EQ(surface.At(552, 165), BLUE);
  EXPECT_EQ(surface.At(989, 165), BLUE) << "the fourth plate reaches 840 + 150";
  EXPECT_EQ(surface.At(995, 165), WHITE) << "there is no fifth plate";
  // The pressed plate is never drawn: nowhere in the plate row is it red outside the labels.
  EXPECT_EQ(surface.At(420, 195), BLUE);
}

TEST_F(SkinTest, BlendsSourceOverAndClipsAtTheSkinEdges) {
  g_skinImages[SKIN_BACKGROUND] = Solid(20, 10, WHITE);
  // Larger than the skin: clipped, not scaled.
  g_skinImages[SKIN_CLOSE] = Solid(2000, 2000, HALF_BLACK);
  Surface small(20, 10);
  ComposeSkin(small);
  for (std::uint32_t pixel : small.pixels) EXPECT_EQ(pixel, WHITE) << "nothing reaches (959, 120)";

  g_skinImages[SKIN_BACKGROUND] = Solid(1000, 600, WHITE);
  Surface surface(1000, 600);
  ComposeSkin(surface);
  const std::uint32_t blended = surface.At(999, 599);
  EXPECT_EQ(blended >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 0x7F, 1) << "half black over white";
  EXPECT_EQ(surface.At(958, 119), WHITE);
}

TEST_F(SkinTest, MissingImagesDrawNothingAndTheSurfaceStartsTransparent) {
  g_skinImages[SKIN_BACKGROUND] = Solid(1000, 600, 0);
  Surface surface(1000, 600);
  ComposeSkin(surface);
  for (std::uint32_t pixel : surface.pixels) ASSERT_EQ(pixel, 0u);
}

class SkinFilesTest : public SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    previous = fs::current_path();
    fs::current_path(folder);
  }
  void TearDown() override { fs::current_path(previous); }
  void CopyArtwork(const char* name, const char* as) {
    fs::copy_file(fs::path(VELK_ARTWORK_DIR) / name, folder / as);
  }
  test_support::TempFolder scratch;
  fs::path folder = scratch.path();
  fs::path previous;
};

// An image that could hold the launcher up or take gigabytes is never decoded: a FIFO is never
// opened, and a header declaring more than the screen is refused before decoding. Each
// such image is left out with one line; a missing one is left out silently, as designed.
TEST_F(SkinFilesTest, LeavesOutWhatCannotBeReadSafelyWithOneLineEach) {
  CopyArtwork("bg.png", "bg.png");
  CopyArtwork("close.png", "close.png");
  // Where the system has no FIFOs, mini.png is missing instead, which is silent.
  const bool fifo = !test_support::MakeFifo(folder, "mini.png").empty();
  fs::create_directory(folder / "btweb.png");
  {
    // close.png's header with its width raised to 8193; the checksum no longer matters, as
    // nothing is decoded.
    std::ifstream whole(fs::path(VELK_ARTWORK_DIR) / "close.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    bytes.replace(16, 4, std::string("\0\0\x20\x01", 4));
    std::ofstream(folder / "btbbs.png", std::ios::binary) << bytes;
  }
  {
    // Bytes after the end chunk do not make a PNG undecodable.
    std::ifstream whole(fs::path(VELK_ARTWORK_DIR) / "btnormal.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(folder / "btnormal.png", std::ios::binary) << bytes << "trailing";
  }
  testing::internal::CaptureStderr();
  LoadSkinImages();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_skinWidth, 1000);
  EXPECT_GT(g_skinImages[SKIN_CLOSE].width, 0);
  EXPECT_GT(g_skinImages[SKIN_PLATE].width, 0);
  for (SkinImage empty : {SKIN_MINIMIZE, SKIN_WEB, SKIN_BBS}) {
    EXPECT_EQ(g_skinImages[empty].width, 0) << SKIN_IMAGE_FILES[empty];
  }
  if (fifo) {
    EXPECT_NE(errors.find("skin image mini.png in the working folder is not a regular file"),
              std::string::npos)
        << errors;
  }
  EXPECT_NE(errors.find("skin image btweb.png in the working folder is not a regular file"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("skin image btbbs.png in the working folder is larger than 1280 x 800"),
            std::string::npos)
      << errors;
  // A line each: the missing labels and plate are silent.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), fifo ? 3 : 2) << errors;
}

TEST_F(SkinFilesTest, LoadsFromTheWorkingFolderAndEmptiesMissingOrCorruptFiles) {
  CopyArtwork("bg.png", "bg.png");
  CopyArtwork("close.png", "close.png");
  // A file that is not a PNG, and one that is a truncated PNG.
  std::ofstream(folder / "mini.png") << "not an image";
  {
    std::ifstream whole(fs::path(VELK_ARTWORK_DIR) / "btnormal.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(folder / "btnormal.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  LoadSkinImages();
  EXPECT_EQ(g_skinWidth, g_skinImages[SKIN_BACKGROUND].width);
  EXPECT_EQ(g_skinHeight, g_skinImages[SKIN_BACKGROUND].height);
  EXPECT_EQ(g_skinWidth, 1000);
  EXPECT_EQ(g_skinHeight, 600);
  EXPECT_GT(g_skinImages[SKIN_CLOSE].width, 0);
  for (SkinImage empty : {SKIN_MINIMIZE, SKIN_PLATE, SKIN_CHARGE, SKIN_PLATE_PRESSED}) {
    EXPECT_EQ(g_skinImages[empty].width, 0) << SKIN_IMAGE_FILES[empty];
    EXPECT_EQ(g_skinImages[empty].height, 0) << SKIN_IMAGE_FILES[empty];
    EXPECT_TRUE(g_skinImages[empty].pixels.empty());
  }
}

TEST_F(SkinFilesTest, WithoutABackgroundTheSkinIsEmptyAndEveryPaintFails) {
  CopyArtwork("close.png", "close.png");
  LoadSkinImages();
  EXPECT_EQ(g_skinWidth, 0);
  EXPECT_EQ(g_skinHeight, 0);

  RegisterMainWindowClass();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(CreateMainWindow(platform::ShowCommand::ShowNormal));
  PaintSkin();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "failedfailed");
  EXPECT_EQ(platform::fake::FindWindow(g_mainWindow)->layeredUpdates, 0);
}

// At a display scale of 2 every position doubles; an image's double-density form is drawn as it
// is, and an image without one is its 1x form enlarged twice.
TEST_F(SkinTest, AtScaleTwoTheDenseImagesAreDrawnAndTheOthersEnlarged) {
  g_skinImages[SKIN_BACKGROUND] = Solid(1000, 600, WHITE);
  g_skinImagesDense[SKIN_BACKGROUND] = Solid(2000, 1200, BLUE);
  g_skinImages[SKIN_CLOSE] = Solid(30, 30, RED);  // no dense form
  g_skinImages[SKIN_WEB] = Solid(80, 20, RED);
  g_skinImagesDense[SKIN_WEB] = Solid(160, 40, GREEN);
  Surface surface(2000, 1200);
  surface.scale = 2;
  ComposeSkin(surface);
  EXPECT_EQ(surface.At(10, 10), BLUE) << "the dense background";
  EXPECT_EQ(surface.At(2 * 959, 2 * 120), RED) << "close, enlarged, at twice its point";
  EXPECT_EQ(surface.At(2 * 959 + 59, 2 * 120 + 59), RED);
  EXPECT_EQ(surface.At(2 * 959 + 60, 2 * 120 + 60), BLUE);
  EXPECT_EQ(surface.At(2 * 959 - 1, 2 * 120 - 1), BLUE);
  EXPECT_EQ(surface.At(2 * 435, 2 * 172), GREEN) << "the dense label";
  EXPECT_EQ(surface.At(2 * 435 + 159, 2 * 172 + 39), GREEN);
  EXPECT_EQ(surface.At(2 * 435 + 160, 2 * 172 + 40), BLUE);
}

TEST_F(SkinFilesTest, AtScaleTwoTheDoubleDensityFilesAreLoadedWhereTheyFit) {
  CopyArtwork("bg.png", "bg.png");
  CopyArtwork("bg@2x.png", "bg@2x.png");
  CopyArtwork("close.png", "close.png");
  // A double-density file of the wrong size is not used.
  CopyArtwork("mini.png", "mini.png");
  CopyArtwork("btweb@2x.png", "mini@2x.png");
  CopyArtwork("btweb.png", "btweb.png");
  CopyArtwork("btweb@2x.png", "btweb@2x.png");
  platform::fake::SetDisplayScale(2);
  LoadSkinImages();
  EXPECT_EQ(g_skinWidth, 1000) << "the skin's size is the 1x background's";
  EXPECT_EQ(g_skinHeight, 600);
  EXPECT_EQ(g_skinImagesDense[SKIN_BACKGROUND].width, 2000);
  EXPECT_EQ(g_skinImagesDense[SKIN_BACKGROUND].height, 1200);
  EXPECT_EQ(g_skinImagesDense[SKIN_WEB].width, 2 * g_skinImages[SKIN_WEB].width);
  EXPECT_EQ(g_skinImagesDense[SKIN_CLOSE].width, 0) << "missing";
  EXPECT_EQ(g_skinImagesDense[SKIN_MINIMIZE].width, 0) << "not twice mini.png's size";

  // The window keeps the skin's size; the pushed surface has twice its pixels.
  RegisterMainWindowClass();
  ASSERT_TRUE(CreateMainWindow(platform::ShowCommand::ShowNormal));
  const platform::fake::WindowRecord* record = platform::fake::FindWindow(g_mainWindow);
  ASSERT_GE(record->layeredUpdates, 1);
  EXPECT_EQ(record->lastSurface.width, 2000);
  EXPECT_EQ(record->lastSurface.scale, 2);
  EXPECT_EQ(record->rect.Width(), 1000);
  EXPECT_EQ(record->rect.Height(), 600);

  // At scale 1 no double-density file is read.
  platform::fake::SetDisplayScale(1);
  LoadSkinImages();
  EXPECT_EQ(g_skinImagesDense[SKIN_BACKGROUND].width, 0);
}

// No skin image is decoded larger than the screen could show, nor than 4096 pixels a side on a
// larger screen: a background that large is no skin at all.
TEST_F(SkinFilesTest, ABackgroundLargerThanTheScreenOr4096PixelsMakesNoSkin) {
  CopyArtwork("bg.png", "bg.png");
  struct Case {
    platform::Point screen;
    bool accepted;
    const char* line;
  };
  const Case cases[] = {
      {{1000, 600}, true, ""},
      {{999, 600}, false, "bg.png in the working folder is larger than 999 x 600 pixels"},
      {{1280, 599}, false, "bg.png in the working folder is larger than 1280 x 599 pixels"},
      {{0, 0}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen.x) + " x " + std::to_string(c.screen.y));
    platform::fake::SetPrimaryScreenSize(c.screen);
    testing::internal::CaptureStderr();
    LoadSkinImages();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_skinWidth, c.accepted ? 1000 : 0);
    EXPECT_EQ(errors.empty(), c.accepted) << errors;
    if (!c.accepted) {
      EXPECT_NE(errors.find(c.line), std::string::npos) << errors;
    }
  }
  const platform::ImageBound huge = LargestSkinImage({10000, 5000});
  EXPECT_EQ(huge.width, 4096);
  EXPECT_EQ(huge.height, 4096);
}

TEST(SkinFileNames, TheDoubleDensityNameSitsBeforeTheExtension) {
  EXPECT_EQ(DenseImageFile("bg.png"), "bg@2x.png");
  EXPECT_EQ(DenseImageFile("btnormal.png"), "btnormal@2x.png");
  EXPECT_EQ(DenseImageFile("plain"), "plain@2x");
}

}  // namespace
