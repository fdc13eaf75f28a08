/*
 * Keeps one 1x1 window and one flag, through which a desktop backend learns how far the queue has
 * run: posting the mark lowers the flag, and the window's procedure raises it on delivery. The
 * window has to be made before the first mark is posted.
 */
#include "tests/platform_contract/contract_harness.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace contract {

using namespace platform;

namespace {

constexpr std::uint32_t WM_HARNESS_DELIVERED = WM_USER + 0x3F00;
bool g_delivered = false;
Window g_harnessWindow = NO_WINDOW;

LRESULT HarnessProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HARNESS_DELIVERED) {
    g_delivered = true;
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void MakeHarnessWindow() {
  WindowClass harness;
  harness.name = "ContractHarness";
  harness.procedure = HarnessProc;
  ASSERT_TRUE(RegisterWindowClass(harness));
  g_harnessWindow = CreateTopLevelWindow("ContractHarness", "", 0, 0, 0, 1, 1, NO_WINDOW);
  ASSERT_NE(g_harnessWindow, NO_WINDOW);
}

bool PostHarnessMark() {
  // Lowered before the post, so an earlier mark's arrival cannot pass for this one's.
  g_delivered = false;
  return PostMessage(g_harnessWindow, WM_HARNESS_DELIVERED, 0, 0);
}

bool HarnessMarkDelivered() {
  return g_delivered;
}

}  // namespace contract
