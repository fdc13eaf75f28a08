#include "demo/server/extra_dir.h"

#include <algorithm>
#include <system_error>

namespace demo {

std::optional<ExtraDir> ExtraDir::Open(const std::string& root, std::string& error) {
  std::error_code code;
  std::filesystem::path canonical = std::filesystem::canonical(root, code);
  if (code || !std::filesystem::is_directory(canonical, code)) {
    error = "extra folder " + root + " is not an existing folder";
    return std::nullopt;
  }
  return ExtraDir(std::move(canonical));
}

std::optional<std::filesystem::path> ExtraDir::Resolve(std::string_view relativePath) const {
  // A ".." segment is refused outright instead of being resolved, even when the result would
  // still lie inside the folder: no legitimate request needs one.
  std::filesystem::path candidate = root_;
  std::string_view rest = relativePath;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return std::nullopt;
    candidate /= std::string(segment);
  }

  // Symbolic links are followed, and the result must still lie inside the folder.
  std::error_code code;
  const std::filesystem::path resolved = std::filesystem::canonical(candidate, code);
  if (code) return std::nullopt;
  if (std::mismatch(root_.begin(), root_.end(), resolved.begin(), resolved.end()).first !=
      root_.end()) {
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(resolved, code)) return std::nullopt;
  return resolved;
}

}  // namespace demo
