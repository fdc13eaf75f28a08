#pragma once

// The launcher's built-in resources: its strings, icons, menu, accelerators and the About
// dialog. They travel inside the executable, so the launcher needs no files of its own beside the
// skin artwork. Resources of different kinds may share a number.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

constexpr int IDS_APP_TITLE = 103;  // "Velkaran", the main window's caption
constexpr int IDC_VELK = 109;       // "VELK", the main window's class name; also its menu and
                                    // its accelerator table
constexpr int IDI_VELK = 107;       // the large icon, 32 x 32 to 128 x 128
constexpr int IDI_SMALL = 108;      // the small icon, 16 x 16 and 24 x 24, without the details
constexpr int IDD_ABOUTBOX = 103;   // the About dialog

// A menu: popups of items, each item giving a command.
struct MenuItem {
  std::string text;
  std::uint16_t command = 0;
};
struct MenuPopup {
  std::string text;
  std::vector<MenuItem> items;
};

// Copies string resource `id` into `text`, keeping at most `capacity` - 1 characters, as a
// fixed buffer with its terminator would. Returns false, leaving `text` alone, for an unknown id.
bool LoadResourceString(int id, std::string& text, std::size_t capacity);

// The images of icon resource `id`, one PNG file for each size it is drawn at, smallest first;
// empty for an unknown id.
const std::vector<std::vector<std::uint8_t>>& LoadResourceIcon(int id);

// Menu resource `id`; empty for an unknown id.
const std::vector<MenuPopup>& LoadResourceMenu(int id);

// Accelerator table `id`; empty for an unknown id.
const platform::AcceleratorTable& LoadResourceAccelerators(int id);

// Dialog resource `id`, or nullptr for an unknown id.
const platform::DialogTemplate* LoadResourceDialog(int id);
