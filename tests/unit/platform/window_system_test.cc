// The window-system core on its own, under a backend of a few lines: the order in which it tears
// windows down and calls a backend's hooks, the queue's rounds, and the owned-window rules. The
// platform contract covers what the desktop shows of these through both real backends; this
// covers what a backend relies on the core for.

#include "platform/core/window_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

using namespace platform;

std::vector<std::string> g_trace;

std::string Name(Window window) {
  return "#" + std::to_string(window);
}

// A backend's record that only traces its hooks.
struct TracedWindow final : core::WindowEntry {
  bool shown = false;
  bool IsShown() const override { return shown; }
  void SetShown(bool value) override { shown = value; }
  void AfterDestroyMessage() override { g_trace.push_back("after-destroy " + Name(handle)); }
  void ReleaseNative(core::WindowEntry* parentEntry) override {
    // The handle is dead by now: no post reaches it, and the table no longer finds it.
    g_trace.push_back("release " + Name(handle) + " parent " +
                      (parentEntry != nullptr ? Name(parentEntry->handle) : "none") +
                      (core::IsLive(handle) || core::Find(handle) != nullptr ? " live" : ""));
  }
  void GoneWithParent() override {
    g_trace.push_back("gone-with-parent " + Name(handle) + (core::IsLive(handle) ? " live" : ""));
  }
};

Window g_destroyAgainFrom = NO_WINDOW;

LRESULT TracingProc(Window window, std::uint32_t message, WPARAM, LPARAM) {
  if (message == WM_DESTROY) {
    g_trace.push_back("WM_DESTROY " + Name(window));
    // A procedure that destroys its window again while it is torn down changes nothing.
    if (window == g_destroyAgainFrom) DestroyWindow(window);
  }
  return 0;
}

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetWindowSystem();
    g_trace.clear();
    g_destroyAgainFrom = NO_WINDOW;
    auto entry = std::make_unique<core::ClassEntry>();
    entry->definition.name = "Traced";
    entry->definition.procedure = TracingProc;
    ASSERT_TRUE(core::RegisterClass(std::move(entry)));
  }
  void TearDown() override { core::ResetWindowSystem(); }

  // A window of the class, or else a native child (with a parent) or an adopted window.
  Window Add(bool ofClass, Window owner, Window parent) {
    auto window = std::make_unique<TracedWindow>();
    window->handle = core::NextHandle();
    if (ofClass) {
      window->kind = parent != NO_WINDOW ? core::WindowKind::Child : core::WindowKind::TopLevel;
      window->windowClass = core::FindClass("Traced");
    } else {
      window->kind =
          parent != NO_WINDOW ? core::WindowKind::NativeChild : core::WindowKind::Adopted;
    }
    window->owner = owner;
    window->parent = parent;
    return core::Register(std::move(window));
  }
};

TEST_F(WindowSystemTest, TearsDownOwnedWindowsFirstThenTheWindowThenItsChildren) {
  const Window main = Add(true, NO_WINDOW, NO_WINDOW);
  const Window owned = Add(true, main, NO_WINDOW);
  const Window child = Add(true, NO_WINDOW, main);
  const Window native = Add(false, NO_WINDOW, child);
  const Window browser = Add(false, NO_WINDOW, main);
  g_destroyAgainFrom = main;

  DestroyWindow(main);

  const std::vector<std::string> expected = {
      "WM_DESTROY " + Name(owned),
      "after-destroy " + Name(owned),
      "release " + Name(owned) + " parent none",
      "WM_DESTROY " + Name(main),
      "after-destroy " + Name(main),
      "WM_DESTROY " + Name(child),
      "after-destroy " + Name(child),
      "gone-with-parent " + Name(native),
      "release " + Name(child) + " parent " + Name(main),
      "gone-with-parent " + Name(browser),
      "release " + Name(main) + " parent none",
  };
  EXPECT_EQ(g_trace, expected);
  EXPECT_TRUE(core::Windows().empty());
  for (Window gone : {main, owned, child, native, browser}) EXPECT_FALSE(core::IsLive(gone));
}

TEST_F(WindowSystemTest, AWindowThatGoesLeavesItsOwnerAndParentListingNothingOfIt) {
  const Window main = Add(true, NO_WINDOW, NO_WINDOW);
  const Window owned = Add(false, main, NO_WINDOW);
  const Window child = Add(true, NO_WINDOW, main);
  const Window native = Add(false, NO_WINDOW, child);
  // Registered with an owner or a parent that is gone, a window has neither.
  const Window orphan = Add(true, 999, 998);
  EXPECT_EQ(core::Find(orphan)->owner, NO_WINDOW);
  EXPECT_EQ(core::Find(orphan)->parent, NO_WINDOW);

  // A native part that went away by itself: no messages, no teardown hooks.
  EXPECT_EQ(core::ForgetVanishedWindow(native), core::Find(child));
  EXPECT_EQ(core::ForgetVanishedWindow(owned), nullptr) << "a top-level window has no parent";
  EXPECT_TRUE(g_trace.empty());
  EXPECT_TRUE(core::Find(main)->owned.empty());
  EXPECT_TRUE(core::Find(child)->children.empty());
  EXPECT_FALSE(core::IsLive(native));

  DestroyWindow(child);
  EXPECT_TRUE(core::Find(main)->children.empty());
  EXPECT_EQ(core::ForgetVanishedWindow(child), nullptr) << "an unknown window";
}

TEST_F(WindowSystemTest, MinimisingHidesTheShownOwnedWindowsAndRestoringShowsOnlyThose) {
  const Window main = Add(true, NO_WINDOW, NO_WINDOW);
  const Window shownOwned = Add(true, main, NO_WINDOW);
  const Window hiddenOwned = Add(true, main, NO_WINDOW);
  auto* shown = static_cast<TracedWindow*>(core::Find(shownOwned));
  auto* hidden = static_cast<TracedWindow*>(core::Find(hiddenOwned));
  shown->shown = true;

  core::HideOwnedWindows(core::Find(main));
  EXPECT_TRUE(core::Find(main)->iconic);
  EXPECT_FALSE(shown->shown);

  core::RestoreOwnedWindows(core::Find(main));
  EXPECT_FALSE(core::Find(main)->iconic);
  EXPECT_TRUE(shown->shown);
  EXPECT_FALSE(hidden->shown) << "it was hidden before its owner was minimised";

  // Restored once, an owned window hidden since stays hidden at the next restore.
  shown->shown = false;
  core::RestoreOwnedWindows(core::Find(main));
  EXPECT_FALSE(shown->shown);
}

TEST(PostedQueueTest, AsksForARoundOnlyWhenNoneIsScheduled) {
  core::PostedQueue queue;
  EXPECT_TRUE(queue.Push(core::PostedMessage{1, WM_USER, 0, 0, nullptr, {}}));
  EXPECT_FALSE(queue.Push(core::PostedMessage{1, WM_USER + 1, 0, 0, nullptr, {}}));

  core::PostedMessage work;
  ASSERT_TRUE(queue.Pop(work));
  EXPECT_EQ(work.message, WM_USER);
  EXPECT_FALSE(queue.EndRoundIfEmpty()) << "work is left for another round";
  EXPECT_FALSE(queue.Push(core::PostedMessage{1, WM_USER + 2, 0, 0, nullptr, {}}))
      << "the round that is still scheduled takes it";
  ASSERT_TRUE(queue.Pop(work));
  ASSERT_TRUE(queue.Pop(work));
  EXPECT_EQ(work.message, WM_USER + 2u);
  EXPECT_FALSE(queue.Pop(work));
  EXPECT_TRUE(queue.EndRoundIfEmpty());
  EXPECT_TRUE(queue.Push(core::PostedMessage{1, WM_USER, 0, 0, nullptr, {}}));

  // A round that the quit message ended leaves what is queued to the next Push's round.
  queue.EndRound();
  EXPECT_TRUE(queue.Push(core::PostedMessage{1, WM_USER, 0, 0, nullptr, {}}));
  EXPECT_EQ(queue.Size(), 2u);
}

// Destroying a payload may post (a download's record that tells its window it is gone, say):
// discarding the queue must not hold the queue's lock meanwhile.
struct PostsWhenDestroyed {
  core::PostedQueue* queue;
  ~PostsWhenDestroyed() { queue->Push(core::PostedMessage{1, WM_USER, 0, 0, nullptr, {}}); }
};

TEST(PostedQueueTest, DiscardsWorkWithoutRunningItWhileItsPayloadsMayPost) {
  core::PostedQueue queue;
  bool ran = false;
  queue.Push(core::PostedMessage{NO_WINDOW, 0, 0, 0, nullptr, [&ran] { ran = true; }});
  queue.Push(
      core::PostedMessage{1, WM_USER, 0, 0, std::make_shared<PostsWhenDestroyed>(&queue), {}});
  queue.Clear();
  EXPECT_FALSE(ran);
  EXPECT_EQ(queue.Size(), 1u) << "the payload's own post, queued after the discarding";
}

TEST_F(WindowSystemTest, TheFirstQuitMessageEndsTheLoopAndALaterOneChangesNothing) {
  const Window main = Add(true, NO_WINDOW, NO_WINDOW);
  auto payload = std::make_shared<int>(7);
  std::weak_ptr<int> watch = payload;
  bool schedule = false;
  ASSERT_TRUE(core::PostToWindow(core::PostedMessage{main, WM_USER, 0, 0, payload, {}}, &schedule));
  EXPECT_TRUE(schedule);
  payload.reset();
  EXPECT_FALSE(core::PostToWindow(core::PostedMessage{999, WM_USER, 0, 0, nullptr, {}}, &schedule))
      << "an unknown window";

  DestroyWindow(main);
  core::PostedMessage work;
  ASSERT_TRUE(core::Queue().Pop(work));
  EXPECT_EQ(core::DeliverPosted(work), core::Delivery::Done) << "dropped: its window is gone";
  work = {};
  EXPECT_TRUE(watch.expired()) << "and its payload with it";

  EXPECT_EQ(core::DeliverPosted(core::PostedMessage{NO_WINDOW, WM_QUIT, 3, 0, nullptr, {}}),
            core::Delivery::FirstQuit);
  EXPECT_EQ(core::DeliverPosted(core::PostedMessage{NO_WINDOW, WM_QUIT, 4, 0, nullptr, {}}),
            core::Delivery::LaterQuit);
  EXPECT_TRUE(core::QuitMessageArrived());
  EXPECT_EQ(core::QuitExitCode(), 3);
}

}  // namespace

// The few functions of platform.h that the core calls, as a backend over it defines them.
namespace platform {

LRESULT SendMessage(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  return core::Dispatch(window, message, wParam, lParam);
}

LRESULT DefWindowProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM) {
  return core::DefaultProcessing(window, message, wParam);
}

void DestroyWindow(Window window) {
  core::DestroyWindowTree(window);
}

void ShowWindow(Window window, ShowCommand command) {
  if (command == ShowCommand::Minimize) core::HideOwnedWindows(core::Find(window));
}

}  // namespace platform
