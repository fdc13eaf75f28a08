#pragma once

// A main window on the fake desktop, with the browser host window it owns, skin images of the
// artwork's sizes and every button idle, for tests that work the window with messages.

#include <gtest/gtest.h>

#include "artwork/skin_layout.h"
#include "common/endpoints.h"
#include "common/launcher_globals.h"
#include "host/browser_host.h"
#include "launcher/main_window.h"
#include "launcher/skin.h"
#include "launcher/skin_buttons.h"
#include "launcher/skin_drag.h"
#include "platform/fake/fake_platform.h"

namespace launcher_test {

inline platform::Image Opaque(int width, int height) {
  platform::Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                      0xFF405060);
  return image;
}

class SkinWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fake::Reset();
    for (auto& image : g_skinImages) image = platform::Image{};
    // The images at the sizes of the real artwork.
    g_skinImages[SKIN_BACKGROUND] = Opaque(artwork::SKIN_WIDTH, artwork::SKIN_HEIGHT);
    g_skinImages[SKIN_MINIMIZE] = Opaque(artwork::GLYPH_SIZE, artwork::GLYPH_SIZE);
    g_skinImages[SKIN_CLOSE] = Opaque(artwork::GLYPH_SIZE, artwork::GLYPH_SIZE);
    g_skinImages[SKIN_WEB] = Opaque(artwork::WEB_LABEL_WIDTH, artwork::LABEL_HEIGHT);
    g_skinImages[SKIN_CHARGE] = Opaque(artwork::CHARGE_LABEL_WIDTH, artwork::LABEL_HEIGHT);
    g_skinImages[SKIN_SERVICE] = Opaque(artwork::SERVICE_LABEL_WIDTH, artwork::LABEL_HEIGHT);
    g_skinImages[SKIN_BBS] = Opaque(artwork::BBS_LABEL_WIDTH, artwork::LABEL_HEIGHT);
    g_skinWidth = artwork::SKIN_WIDTH;
    g_skinHeight = artwork::SKIN_HEIGHT;
    g_windowTitle = "Velkaran";
    g_windowClassName = "VELK";
    g_mainWindow = platform::NO_WINDOW;
    g_hostWindow = platform::NO_WINDOW;
    for (SkinButton& button : g_skinButtons) button.armed = false;
    g_drag = DragState{};
    HOME_PAGE_URL = "https://home.test/velk";
    PAYMENT_PAGE_URL = "http://pay.test/?payway=10&name=velk";
    RegisterMainWindowClass();
    ASSERT_TRUE(CreateMainWindow(platform::ShowCommand::ShowNormal));
    ASSERT_NE(g_hostWindow, platform::NO_WINDOW);
  }

  // Sends a mouse message with a position in skin coordinates, turned into the client
  // coordinates that the desktop reports.
  platform::LRESULT Mouse(std::uint32_t message, int skinX, int skinY) {
    return platform::SendMessage(g_mainWindow, message, 0,
                                 platform::MakePointParam(skinX, skinY - CLIENT_TOP_OFFSET));
  }

  // A press and a release at skin points; returns the system commands that they posted to the
  // main window, in order.
  std::vector<platform::WPARAM> Click(int pressX, int pressY, int releaseX, int releaseY) {
    const std::size_t before = PostedSystemCommands().size();
    Mouse(platform::WM_LBUTTONDOWN, pressX, pressY);
    Mouse(platform::WM_LBUTTONUP, releaseX, releaseY);
    std::vector<platform::WPARAM> commands = PostedSystemCommands();
    commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(before));
    return commands;
  }

  // The system commands queued for the main window and not yet delivered, oldest first.
  static std::vector<platform::WPARAM> PostedSystemCommands() {
    std::vector<platform::WPARAM> commands;
    for (const auto& posted : platform::fake::PendingMessages()) {
      if (posted.window == g_mainWindow && posted.message == platform::WM_SYSCOMMAND) {
        commands.push_back(posted.wParam);
      }
    }
    return commands;
  }
};

}  // namespace launcher_test
