// Packs PNG images into one Windows icon file (.ico), each image an entry of its own. Windows
// Vista and later read PNG-compressed entries at every size, so the images go in unchanged.
// A build tool, compiled for the machine that builds: make_icon OUTPUT.ico INPUT.png...
// Each input must be a square PNG image of at most 256 pixels a side; the entries keep the
// order of the inputs.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t ReadBigEndian32(const Bytes& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

void Append16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void Append32(Bytes& out, std::uint32_t value) {
  Append16(out, value & 0xFFFF);
  Append16(out, value >> 16);
}

bool Fail(const std::string& why) {
  std::fprintf(stderr, "make_icon: %s\n", why.c_str());
  return false;
}

// The side of a square PNG image of at most 256 pixels, or 0 (with the reason on standard
// error) for anything else.
std::uint32_t PngSide(const std::string& path, const Bytes& png) {
  static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The signature, then the IHDR chunk's length, type, width and height.
  if (png.size() < 24 || !std::equal(SIGNATURE, SIGNATURE + 8, png.begin()) ||
      std::string(png.begin() + 12, png.begin() + 16) != "IHDR") {
    Fail(path + " is not a PNG image");
    return 0;
  }
  const std::uint32_t width = ReadBigEndian32(png, 16);
  const std::uint32_t height = ReadBigEndian32(png, 20);
  if (width != height || width == 0 || width > 256) {
    Fail(path + " is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; an icon's image is square, at most 256 pixels a side");
    return 0;
  }
  return width;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    Fail("usage: make_icon OUTPUT.ico INPUT.png...");
    return 2;
  }
  std::vector<Bytes> images;
  std::vector<std::uint32_t> sides;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      Fail(std::string("cannot read ") + argv[i]);
      return 1;
    }
    images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::uint32_t side = PngSide(argv[i], images.back());
    if (side == 0) return 1;
    sides.push_back(side);
  }

  // The header, then one 16-byte directory entry per image, then the images.
  Bytes icon;
  Append16(icon, 0);  // reserved
  Append16(icon, 1);  // an icon, not a cursor
  Append16(icon, static_cast<std::uint32_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // A side of 256 is written as 0: the field is one byte.
    icon.push_back(static_cast<unsigned char>(sides[i] & 0xFF));
    icon.push_back(static_cast<unsigned char>(sides[i] & 0xFF));
    icon.push_back(0);   // no palette
    icon.push_back(0);   // reserved
    Append16(icon, 1);   // colour planes
    Append16(icon, 32);  // bits per pixel
    Append32(icon, static_cast<std::uint32_t>(images[i].size()));
    Append32(icon, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) icon.insert(icon.end(), image.begin(), image.end());

  // Written beside the output and renamed, so an interrupted build leaves no half icon.
  const std::string output = argv[1];
  const std::string partial = output + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(icon.data()),
              static_cast<std::streamsize>(icon.size()));
    if (!out) {
      Fail("cannot write " + partial);
      return 1;
    }
  }
  if (std::rename(partial.c_str(), output.c_str()) != 0) {
    Fail("cannot rename " + partial + " to " + output);
    return 1;
  }
  return 0;
}
