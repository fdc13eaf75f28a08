#pragma once

// The folder of extra static files that tests hand to the server. Every request is mapped to a
// file inside that folder or refused, so a request can never read anything outside it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace demo {

class ExtraDir {
 public:
  // Opens the existing folder `root`. Returns nothing and describes the problem in `error` when
  // it does not exist or is not a folder.
  static std::optional<ExtraDir> Open(const std::string& root, std::string& error);

  // Maps the decoded part of a request path after "/extra/" to a regular file inside the folder.
  // Returns nothing for a missing file, a folder, any ".." segment, and a symbolic link that
  // leads out of the folder.
  std::optional<std::filesystem::path> Resolve(std::string_view relativePath) const;

 private:
  // Takes the canonical path of an existing folder.
  explicit ExtraDir(std::filesystem::path root) : root_(std::move(root)) {}

  // The canonical path of the folder, so resolved files can be compared against it directly.
  std::filesystem::path root_;
};

}  // namespace demo
