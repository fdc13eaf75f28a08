#pragma once

// The launcher's built-in resources: its strings and icons. They travel inside the executable,
// so the launcher needs no files of its own beside the skin artwork.

#include <cstdint>
#include <string>
#include <vector>

constexpr int IDS_APP_TITLE = 103;  // "Velkaran", the main window's caption
constexpr int IDC_VELK = 109;       // "VELK", the main window's class name
constexpr int IDI_VELK = 107;       // the large icon, 48 x 48
constexpr int IDI_SMALL = 108;      // the small icon, 48 x 48

// Copies string resource `id` into `text`, keeping at most `capacity` - 1 characters, as a
// fixed buffer with its terminator would. Returns false, leaving `text` alone, for an unknown id.
bool LoadResourceString(int id, std::string& text, std::size_t capacity);

// The PNG bytes of icon resource `id`; empty for an unknown id.
const std::vector<std::uint8_t>& LoadResourceIcon(int id);
