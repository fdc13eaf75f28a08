#pragma once

// Reading and writing the real files of a download test's folder. Paths are UTF-8, as the
// launcher's are, on every system.

#include <filesystem>
#include <set>
#include <string>

namespace download_test {

// The path that UTF-8 `path` names (std::filesystem reads narrow strings in the ANSI code page
// on Windows), and a path's UTF-8 form with '/' between its parts.
std::filesystem::path Utf8Path(const std::string& path);
std::string Utf8Name(const std::filesystem::path& path);

// The names directly inside `folder`, without following links.
std::set<std::string> Entries(const std::string& folder);
// The whole content of a file, or an empty string when it cannot be read.
std::string ReadFile(const std::string& file);
// Creates or replaces a file with `content`.
void WriteFile(const std::string& file, const std::string& content);
// Every path under `folder`, relative to it, links not followed, in sorted order.
std::set<std::string> Tree(const std::string& folder);

}  // namespace download_test
