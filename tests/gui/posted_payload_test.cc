// Messages that own what they carry, on the desktop backend: the payload lives while its
// procedure runs and is destroyed afterwards, and a message dropped because its window went away
// first destroys its payload all the same.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

using namespace platform;

constexpr std::uint32_t WM_CARRY = WM_USER + 1;

// What the procedure saw of each WM_CARRY: its text and whether the payload was still alive.
std::vector<std::string> g_seen;
std::weak_ptr<const void> g_delivered;

LRESULT CarrierProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CARRY) {
    g_seen.emplace_back(reinterpret_cast<const char*>(lParam));
    if (g_delivered.expired()) g_seen.back() += " (already destroyed)";
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

TEST(PostedPayloadTest, APayloadIsDestroyedOnceItsMessageIsDeliveredOrDropped) {
  ASSERT_TRUE(InitializePlatform());
  WindowClass carrier;
  carrier.name = "Carrier";
  carrier.procedure = CarrierProc;
  ASSERT_TRUE(RegisterWindowClass(carrier));
  const Window kept = CreateTopLevelWindow("Carrier", "kept", 0, 0, 0, 50, 50, NO_WINDOW);
  const Window gone = CreateTopLevelWindow("Carrier", "gone", 0, 0, 0, 50, 50, NO_WINDOW);
  ASSERT_NE(kept, NO_WINDOW);
  ASSERT_NE(gone, NO_WINDOW);

  auto text = [](const char* value) { return std::make_shared<const std::string>(value); };
  std::shared_ptr<const std::string> delivered = text("delivered");
  std::shared_ptr<const std::string> dropped = text("dropped");
  std::shared_ptr<const std::string> refused = text("refused");
  g_delivered = delivered;
  std::weak_ptr<const void> droppedAlive = dropped;
  std::weak_ptr<const void> refusedAlive = refused;
  // The procedure reads the payload's address as a zero-terminated text.
  auto payload = [](std::shared_ptr<const std::string>&& value) {
    const char* address = value->c_str();
    return std::shared_ptr<const void>(std::move(value), address);
  };
  EXPECT_TRUE(PostMessageWithPayload(kept, WM_CARRY, 0, payload(std::move(delivered))));
  EXPECT_TRUE(PostMessageWithPayload(gone, WM_CARRY, 0, payload(std::move(dropped))));
  DestroyWindow(gone);
  EXPECT_FALSE(PostMessageWithPayload(gone, WM_CARRY, 0, payload(std::move(refused))));
  EXPECT_TRUE(refusedAlive.expired()) << "a refused payload is destroyed at once";
  EXPECT_FALSE(g_delivered.expired()) << "the queue owns the payload until delivery";
  EXPECT_FALSE(droppedAlive.expired());

  PostQuitMessage(0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(g_seen, std::vector<std::string>{"delivered"}) << "alive while its procedure ran";
  EXPECT_TRUE(g_delivered.expired()) << "destroyed after delivery";
  EXPECT_TRUE(droppedAlive.expired()) << "destroyed when its window had gone";
  DestroyWindow(kept);
}

}  // namespace
