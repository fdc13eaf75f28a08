/*
 * Feeds a file to GLib's checksum in blocks of 64 KiB, so memory use does not grow with the file's
 * size.
 */
#include "tests/support/file_hash.h"

#include <glib.h>

#include <fstream>
#include <vector>

namespace test_support {

std::string FileHash(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "";
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  std::vector<char> block(1 << 16);
  // The last read usually comes up short and fails, yet its bytes still count: 70000 bytes arrive
  // as 65536 and then 4464.
  while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0) {
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(block.data()), file.gcount());
  }
  std::string hex = g_checksum_get_string(checksum);
  g_checksum_free(checksum);
  return hex;
}

}  // namespace test_support
