// Checks the committed artwork against the skin layout the launcher draws it in, and checks that
// the generator rewrites the same bytes on every run.

#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "artwork/skin_layout.h"

namespace {

// An image decoded to 32-bit premultiplied ARGB, alpha in the top byte.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  int Alpha(int x, int y) const {
    return static_cast<int>(pixels[static_cast<std::size_t>(y) * width + x] >> 24);
  }
};

Picture LoadPicture(const std::string& path) {
  Picture picture;
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < picture.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
    }
  }
  cairo_surface_destroy(surface);
  return picture;
}

Picture LoadArtwork(const std::string& name) {
  return LoadPicture(std::string(ARTWORK_SOURCE_DIR) + "/" + name);
}

// Runs the generator on an output folder without a shell and gives its exit code, or -1 when it
// could not be run or did not exit normally. Its standard error is discarded when `quiet`.
int RunGenerator(const std::string& folder, bool quiet) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  std::string program = ARTWORK_GENERATOR;
  std::string argument = folder;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

using namespace artwork;

// Each label, with the left edge of the plate it lies on.
struct LabelPlacement {
  SkinImage image;
  int left;
  int width;
  int plateLeft;
};

const LabelPlacement LABELS[] = {
    {SKIN_WEB, WEB_LABEL_LEFT, WEB_LABEL_WIDTH, PLATE_FIRST_LEFT},
    {SKIN_CHARGE, CHARGE_LABEL_LEFT, CHARGE_LABEL_WIDTH, PLATE_FIRST_LEFT + PLATE_STEP},
    {SKIN_SERVICE, SERVICE_LABEL_LEFT, SERVICE_LABEL_WIDTH, PLATE_FIRST_LEFT + 2 * PLATE_STEP},
    {SKIN_BBS, BBS_LABEL_LEFT, BBS_LABEL_WIDTH, PLATE_FIRST_LEFT + 3 * PLATE_STEP},
};
static_assert(std::size(LABELS) == PLATE_COUNT, "one label on each plate");

// Every file of the artwork: the skin images, their double-density forms and the icons.
std::vector<std::string> AllFiles() {
  std::vector<std::string> files(std::begin(SKIN_IMAGE_FILES), std::end(SKIN_IMAGE_FILES));
  files.insert(files.end(), std::begin(SKIN_DENSE_IMAGE_FILES), std::end(SKIN_DENSE_IMAGE_FILES));
  files.insert(files.end(), std::begin(ICON_FILES), std::end(ICON_FILES));
  files.emplace_back(ICON_SCALABLE_FILE);
  return files;
}

// The PNG and SVG files in a folder, by name.
std::set<std::string> ImagesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".png" || extension == ".svg") names.insert(entry.path().filename().string());
  }
  return names;
}

// A folder of its own for the generator's output, removed again with the object.
class OutputFolder {
 public:
  explicit OutputFolder(const std::string& name) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("artwork-test-" + name + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::filesystem::filesystem_error("cannot make a folder", pattern,
                                              std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
  }
  ~OutputFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(Artwork, EveryFileDecodesWithTheSizeTheLayoutNeeds) {
  for (const std::string& name : AllFiles()) {
    SCOPED_TRACE(name);
    if (name.ends_with(".svg")) continue;
    const Picture picture = LoadArtwork(name);
    ASSERT_GT(picture.width, 0);
    ASSERT_GT(picture.height, 0);
  }
  const Picture background = LoadArtwork(SKIN_IMAGE_FILES[SKIN_BACKGROUND]);
  EXPECT_EQ(background.width, SKIN_WIDTH);
  EXPECT_EQ(background.height, SKIN_HEIGHT);

  // Every other skin image has the size the layout gives it.
  struct Size {
    SkinImage image;
    int width;
    int height;
  };
  for (const Size& size :
       {Size{SKIN_CLOSE, GLYPH_SIZE, GLYPH_SIZE}, Size{SKIN_MINIMIZE, GLYPH_SIZE, GLYPH_SIZE},
        Size{SKIN_PLATE, PLATE_WIDTH, PLATE_HEIGHT},
        Size{SKIN_PLATE_PRESSED, PLATE_WIDTH, PLATE_HEIGHT}}) {
    SCOPED_TRACE(SKIN_IMAGE_FILES[size.image]);
    const Picture picture = LoadArtwork(SKIN_IMAGE_FILES[size.image]);
    EXPECT_EQ(picture.width, size.width);
    EXPECT_EQ(picture.height, size.height);
  }
  for (const LabelPlacement& placement : LABELS) {
    SCOPED_TRACE(SKIN_IMAGE_FILES[placement.image]);
    const Picture label = LoadArtwork(SKIN_IMAGE_FILES[placement.image]);
    EXPECT_EQ(label.width, placement.width);
    EXPECT_EQ(label.height, LABEL_HEIGHT);
  }

  // The minimise glyph is drawn left of the close glyph and must not reach under it.
  const Picture minimise = LoadArtwork(SKIN_IMAGE_FILES[SKIN_MINIMIZE]);
  const Picture close = LoadArtwork(SKIN_IMAGE_FILES[SKIN_CLOSE]);
  EXPECT_LE(MINIMIZE_LEFT + minimise.width, CLOSE_LEFT);
  EXPECT_LE(CLOSE_LEFT + close.width, SKIN_WIDTH);
  EXPECT_LE(GLYPH_TOP + close.height, PLATE_TOP);

  // Neighbouring plates must not overlap, and the plates must end above the browser's frame.
  const Picture plate = LoadArtwork(SKIN_IMAGE_FILES[SKIN_PLATE]);
  const Picture pressed = LoadArtwork(SKIN_IMAGE_FILES[SKIN_PLATE_PRESSED]);
  EXPECT_LT(plate.width, PLATE_STEP);
  EXPECT_LE(PLATE_TOP + plate.height, BROWSER_TOP - 3);
  EXPECT_EQ(pressed.width, plate.width);
  EXPECT_EQ(pressed.height, plate.height);

  for (int index = 0; index < ICON_SIZE_COUNT; ++index) {
    const int size = ICON_SIZES[index];
    SCOPED_TRACE(ICON_FILES[index]);
    const Picture picture = LoadArtwork(ICON_FILES[index]);
    EXPECT_EQ(picture.width, size);
    EXPECT_EQ(picture.height, size);
    // The shield fills the square but for a margin: the middle is opaque, a corner clear.
    EXPECT_EQ(picture.Alpha(size / 2, size / 2), 255);
    EXPECT_EQ(picture.Alpha(size - 1, size - 1), 0);
  }
  // The scalable icon is vector paths in a 48-pixel square, not an embedded image.
  const std::string svg = ReadBytes(std::filesystem::path(ARTWORK_SOURCE_DIR) / ICON_SCALABLE_FILE);
  EXPECT_NE(svg.find("viewBox=\"0 0 48 48\""), std::string::npos);
  EXPECT_NE(svg.find("<path"), std::string::npos);
  EXPECT_EQ(svg.find("<image"), std::string::npos);
}

TEST(Artwork, BackgroundIsShapedWithAnAntiAliasedEdge) {
  const Picture background = LoadArtwork(SKIN_IMAGE_FILES[SKIN_BACKGROUND]);
  ASSERT_EQ(background.width, SKIN_WIDTH);
  ASSERT_EQ(background.height, SKIN_HEIGHT);

  // The corners lie outside the rounded outline.
  for (const auto& [x, y] : {std::pair{0, 599}, std::pair{999, 599}, std::pair{999, 0}}) {
    EXPECT_EQ(background.Alpha(x, y), 0) << x << "," << y;
  }
  // The crest rises above the panel at the left, so the top rows are opaque there and
  // transparent to the right: the shape is no rectangle.
  int opaqueOnTopRows = 0;
  int transparentOnTopRows = 0;
  bool partialAlphaSeen = false;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < SKIN_WIDTH; ++x) {
      const int alpha = background.Alpha(x, y);
      opaqueOnTopRows += alpha == 255;
      transparentOnTopRows += alpha == 0;
      partialAlphaSeen = partialAlphaSeen || (alpha > 0 && alpha < 255);
    }
  }
  EXPECT_GT(opaqueOnTopRows, 1000);
  EXPECT_GT(transparentOnTopRows, 20000);
  EXPECT_TRUE(partialAlphaSeen) << "the outline's edge is not anti-aliased";
}

TEST(Artwork, BackgroundIsOpaqueWhereTheLauncherDrawsAndTheBrowserSits) {
  const Picture background = LoadArtwork(SKIN_IMAGE_FILES[SKIN_BACKGROUND]);
  ASSERT_EQ(background.width, SKIN_WIDTH);
  ASSERT_EQ(background.height, SKIN_HEIGHT);

  struct Area {
    const char* what;
    int left;
    int top;
    int right;
    int bottom;
  };
  const Area areas[] = {
      {"the strip above the window controls", 900, 70, 990, 120},
      {"the window controls", MINIMIZE_LEFT, GLYPH_TOP, 990, GLYPH_TOP + GLYPH_SIZE},
      {"the button row", PLATE_FIRST_LEFT, PLATE_TOP,
       PLATE_FIRST_LEFT + (PLATE_COUNT - 1) * PLATE_STEP + PLATE_WIDTH, PLATE_TOP + PLATE_HEIGHT},
      {"the browser with its frame", BROWSER_LEFT - 3, BROWSER_TOP - 3,
       BROWSER_LEFT + BROWSER_WIDTH + 3, BROWSER_TOP + BROWSER_HEIGHT + 3},
  };
  for (const Area& area : areas) {
    int translucent = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        translucent += background.Alpha(x, y) != 255;
      }
    }
    EXPECT_EQ(translucent, 0) << area.what;
  }
}

// The alpha-weighted centre of an image's ink, in the image's own pixels.
std::pair<double, double> InkCentre(const Picture& picture) {
  double sum = 0;
  double sumX = 0;
  double sumY = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const double alpha = picture.Alpha(x, y);
      sum += alpha;
      sumX += alpha * (x + 0.5);
      sumY += alpha * (y + 0.5);
    }
  }
  return {sumX / sum, sumY / sum};
}

TEST(Artwork, LabelsAreTextOnTransparencyCentredOnTheirPlates) {
  const Picture plate = LoadArtwork(SKIN_IMAGE_FILES[SKIN_PLATE]);
  ASSERT_GT(plate.width, 0);
  for (const LabelPlacement& placement : LABELS) {
    SCOPED_TRACE(SKIN_IMAGE_FILES[placement.image]);
    const Picture label = LoadArtwork(SKIN_IMAGE_FILES[placement.image]);
    ASSERT_GT(label.width, 0);

    // The label lies wholly on its plate, so its hit rectangle is part of the button's picture.
    EXPECT_GE(placement.left, placement.plateLeft);
    EXPECT_LE(placement.left + label.width, placement.plateLeft + plate.width);
    EXPECT_GE(LABEL_TOP, PLATE_TOP);
    EXPECT_LE(LABEL_TOP + label.height, PLATE_TOP + plate.height);

    // Only the text is drawn: the label's corners are clear.
    EXPECT_EQ(label.Alpha(0, 0), 0);
    EXPECT_EQ(label.Alpha(label.width - 1, label.height - 1), 0);

    const auto [inkX, inkY] = InkCentre(label);
    EXPECT_NEAR(placement.left + inkX, placement.plateLeft + plate.width / 2.0, 2.0);
    EXPECT_NEAR(LABEL_TOP + inkY, PLATE_TOP + plate.height / 2.0, 2.0);
  }
}

TEST(ArtworkGenerator, WritesTheSameBytesOnEveryRun) {
  const OutputFolder first("first");
  const OutputFolder second("second");
  for (const OutputFolder* folder : {&first, &second}) {
    ASSERT_EQ(RunGenerator(folder->path().string(), false), 0) << folder->path();
  }
  for (const std::string& name : AllFiles()) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadBytes(first.path() / name);
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == ReadBytes(second.path() / name));
  }
}

// The committed artwork is what the generator draws, byte for byte, so a change to the drawing
// code that changes an image cannot go unnoticed, nor a committed image edited by hand; and the
// generator writes exactly the files the layout names, which are the files committed. A
// different pango, cairo or font version than the images were drawn with also fails here: then
// the images are regenerated and committed with the change.
TEST(ArtworkGenerator, WritesExactlyTheCommittedArtwork) {
  const OutputFolder output("committed");
  ASSERT_EQ(RunGenerator(output.path().string(), false), 0);
  const std::vector<std::string> files = AllFiles();
  const std::set<std::string> named(files.begin(), files.end());
  EXPECT_EQ(ImagesIn(output.path()), named);
  EXPECT_EQ(ImagesIn(ARTWORK_SOURCE_DIR), named);
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const std::string committed = ReadBytes(std::filesystem::path(ARTWORK_SOURCE_DIR) / name);
    EXPECT_FALSE(committed.empty());
    EXPECT_TRUE(ReadBytes(output.path() / name) == committed) << "differs from what is drawn";
  }
}

TEST(ArtworkGenerator, FailsWhenItCannotWrite) {
  EXPECT_EQ(RunGenerator("/nonexistent-folder-for-artwork", true), 1);
}

// The nine skin images at twice the density for a display scale of 2: twice the pixels in each
// direction, and the same shapes (each 1x pixel's alpha is that of its four 2x pixels, give or
// take the finer edges).
TEST(Artwork, DoubleDensitySkinImagesHaveTheSameLayoutAtTwiceTheSize) {
  for (int image = 0; image < SKIN_IMAGE_COUNT; ++image) {
    SCOPED_TRACE(SKIN_DENSE_IMAGE_FILES[image]);
    const Picture single = LoadArtwork(SKIN_IMAGE_FILES[image]);
    const Picture twice = LoadArtwork(SKIN_DENSE_IMAGE_FILES[image]);
    ASSERT_GT(single.width, 0);
    ASSERT_EQ(twice.width, 2 * single.width);
    ASSERT_EQ(twice.height, 2 * single.height);
    long difference = 0;
    for (int y = 0; y < single.height; ++y) {
      for (int x = 0; x < single.width; ++x) {
        const int mean = (twice.Alpha(2 * x, 2 * y) + twice.Alpha(2 * x + 1, 2 * y) +
                          twice.Alpha(2 * x, 2 * y + 1) + twice.Alpha(2 * x + 1, 2 * y + 1)) /
                         4;
        difference += std::abs(mean - single.Alpha(x, y));
      }
    }
    EXPECT_LT(static_cast<double>(difference) / (single.width * single.height), 3.0);
  }
}

}  // namespace
