/*
 * Holds the main thread's shared window state and centres rectangles: width 800 on a 1920 screen
 * gives x = 560.
 */
#include "common/launcher_globals.h"

platform::Window g_mainWindow = platform::NO_WINDOW;
int g_skinWidth = 0;
int g_skinHeight = 0;
std::string g_windowTitle;
std::string g_windowClassName = "VELK";
platform::BlendFunction g_skinBlend{0, 0, 0, 0};

platform::Point CentreOnPrimaryScreen(int width, int height) {
  const platform::Point screen = platform::GetPrimaryScreenSize();
  return platform::Point{(screen.x - width) >> 1, (screen.y - height) >> 1};
}
