// The executable's side of a binding module's loading (engine/module_loading.cc), over a loading
// of the test's own that ends when the test says: the first caller that needs the module waits
// for the loading thread without holding it up, and the loading's end is posted once to whoever
// asked for it. The loading runs once per process, as in the launcher, so the whole sequence is
// one case.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "engine/engine.h"
#include "engine/engine_module.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"

namespace {

constexpr std::uint32_t WM_LOADING_ENDED = platform::WM_USER + 7;

std::promise<void> g_release;
std::shared_future<void> g_released = g_release.get_future().share();
int g_loadings = 0;
int g_endsPosted = 0;

bool Nothing(CefThreadId) {
  return false;
}
const engine_module::EngineEntryPoints TABLE{nullptr, nullptr, nullptr, nullptr, &Nothing};

platform::LRESULT CountingProc(platform::Window window, std::uint32_t message,
                               platform::WPARAM wParam, platform::LPARAM lParam) {
  if (message == WM_LOADING_ENDED) ++g_endsPosted;
  return platform::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

// The test's binding: its loading lasts until the test releases it.
const engine_module::EngineEntryPoints* engine_module::LoadBindingModule() {
  ++g_loadings;
  g_released.wait();
  return &TABLE;
}

TEST(ModuleLoadingTest, TheFirstWaiterGetsTheTableAndTheEndIsPostedOnce) {
  platform::fake::Reset();
  platform::WindowClass windowClass;
  windowClass.name = "LoadingWaiter";
  windowClass.procedure = &CountingProc;
  ASSERT_TRUE(platform::RegisterWindowClass(windowClass));
  const platform::Window window =
      platform::CreateTopLevelWindow("LoadingWaiter", "", 0, 0, 0, 10, 10, platform::NO_WINDOW);
  ASSERT_NE(window, platform::NO_WINDOW);

  StartLoadingEngine();
  StartLoadingEngine();
  EXPECT_FALSE(IsEngineLoadingOver());
  EXPECT_EQ(engine_module::LoadedEntryPoints(), nullptr);
  PostWhenEngineLoadingEnds(window, WM_LOADING_ENDED);
  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(g_endsPosted, 0) << "posted before the loading ended";

  // The engine's start waits for the module while the loading thread ends and posts its end:
  // neither may wait for the other.
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_release.set_value();
  });
  std::future<const engine_module::EngineEntryPoints*> waited =
      std::async(std::launch::async, [] { return engine_module::WaitForEntryPoints(); });
  const bool returned = waited.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  releaser.join();
  ASSERT_TRUE(returned) << "the wait for the module never ended";
  EXPECT_EQ(waited.get(), &TABLE);
  EXPECT_TRUE(IsEngineLoadingOver());
  EXPECT_EQ(engine_module::LoadedEntryPoints(), &TABLE);
  EXPECT_EQ(g_loadings, 1);

  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(g_endsPosted, 1);
  // Asked once the loading is over, the end is posted at once; abandoning it then changes nothing.
  PostWhenEngineLoadingEnds(window, WM_LOADING_ENDED);
  AbandonEngineLoading();
  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(g_endsPosted, 2);
  EXPECT_EQ(engine_module::WaitForEntryPoints(), &TABLE);
}
