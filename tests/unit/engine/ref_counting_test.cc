/*
 * Checks that an object has one reference count however it is reached, and that it is destroyed
 * exactly once, when that count returns to zero. TwoFaced adds to a counter owned by the fixture
 * when it dies, so tests can see the destruction without touching the dead object. The tests drive
 * the count through raw AddRef and Release calls, through CefRefPtr copies and moves, and from
 * several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/cef_app.h"
#include "engine/cef_proxy_handler.h"
#include "engine/cef_ref_counted.h"
#include "engine/cef_ref_ptr.h"

namespace {

// An object that serves two interfaces and reports its destruction.
class TwoFaced final : public CefApp, public CefProxyHandler, public CefRefCounted {
 public:
  // Holds a reference to the counter, so the counter must outlive the object; the fixture's member
  // does.
  explicit TwoFaced(std::atomic<int>& destructions) : destructions(destructions) {}
  ~TwoFaced() override { destructions.fetch_add(1); }

  CefRefPtr<CefProxyHandler> GetProxyHandler() override { return this; }

 private:
  std::atomic<int>& destructions;
};

class RefCountingTest : public testing::Test {
 protected:
  std::atomic<int> destructions{0};
};

TEST_F(RefCountingTest, AllInterfacesShareOneCount) {
  // A new object starts with a count of 0, and the first CefRefPtr raises it to 1.
  auto* object = new TwoFaced(destructions);
  CefRefPtr<CefApp> app = object;
  EXPECT_EQ(object->GetRefCt(), 1);
  CefRefPtr<CefProxyHandler> handler = app->GetProxyHandler();
  EXPECT_EQ(app->GetRefCt(), 2);
  EXPECT_EQ(handler->GetRefCt(), 2);
  EXPECT_EQ(static_cast<CefBase*>(handler.get()), static_cast<CefBase*>(app.get()));
  app = nullptr;
  EXPECT_EQ(destructions, 0);
  EXPECT_EQ(handler->GetRefCt(), 1);
  handler = nullptr;
  EXPECT_EQ(destructions, 1);
}

TEST_F(RefCountingTest, DestroyedExactlyWhenTheCountFallsFromOneToZero) {
  CefBase* object = new TwoFaced(destructions);
  EXPECT_EQ(object->GetRefCt(), 0);
  EXPECT_EQ(object->AddRef(), 1);
  EXPECT_EQ(object->AddRef(), 2);
  EXPECT_EQ(object->Release(), 1);
  EXPECT_EQ(destructions, 0);
  // Release returns the new count, and at 0 the object is already gone, so only the counter may be
  // read after this.
  EXPECT_EQ(object->Release(), 0);
  EXPECT_EQ(destructions, 1);
}

TEST_F(RefCountingTest, ConcurrentAddRefAndReleaseKeepTheCount) {
  CefRefPtr<CefApp> app = new TwoFaced(destructions);
  constexpr int THREADS = 8;
  constexpr int ROUNDS = 20000;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < THREADS; ++thread) {
    // The outer app keeps its reference throughout, so the count never drops below 1 in the loops.
    // Every round adds two references and drops two; a lost update among the 160000 rounds would
    // leave a final count other than 1 or destroy the object early.
    threads.emplace_back([&app] {
      for (int round = 0; round < ROUNDS; ++round) {
        CefRefPtr<CefApp> copy = app;
        app->AddRef();
        app->Release();
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(app->GetRefCt(), 1);
  EXPECT_EQ(destructions, 0);
  app = nullptr;
  EXPECT_EQ(destructions, 1);
}

TEST_F(RefCountingTest, LastReleaseOnAnotherThreadDestroysOnce) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    CefRefPtr<CefApp> first = new TwoFaced(destructions);
    CefRefPtr<CefApp> second = first;
    // The lambda takes over the second reference, so two threads race to drop the last one. Which
    // of them destroys the object can vary, hence the 200 attempts, each of which must add exactly
    // one destruction.
    std::thread other([moved = std::move(second)]() mutable { moved = nullptr; });
    first = nullptr;
    other.join();
  }
  EXPECT_EQ(destructions, 200);
}

TEST_F(RefCountingTest, RefPtrCopiesMovesAndAssignsWithTheRightCounts) {
  auto* object = new TwoFaced(destructions);
  CefRefPtr<CefApp> first = object;
  {
    CefRefPtr<CefApp> copy = first;
    EXPECT_EQ(object->GetRefCt(), 2);
    CefRefPtr<CefApp> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(object->GetRefCt(), 2);
    CefRefPtr<CefBase> widened = moved;
    EXPECT_EQ(object->GetRefCt(), 3);
    // Moving hands over the existing reference even when the pointer type changes, so the count
    // stays at 3, whereas the widening copy above raised it from 2.
    CefRefPtr<CefBase> widenedByMove = std::move(moved);
    EXPECT_EQ(object->GetRefCt(), 3);
  }
  EXPECT_EQ(object->GetRefCt(), 1);

  // Assigning what only the old reference keeps alive must take the new reference first.
  first = first.get();
  EXPECT_EQ(destructions, 0);
  first = first;
  EXPECT_EQ(destructions, 0);
  EXPECT_EQ(object->GetRefCt(), 1);

  CefRefPtr<CefApp> other = new TwoFaced(destructions);
  // The target's previous object loses its only reference and dies, while the moved object keeps
  // its count and changes holder.
  other = std::move(first);
  EXPECT_EQ(destructions, 1);
  EXPECT_EQ(other.get(), object);
  EXPECT_TRUE(first == nullptr);
  other = nullptr;
  EXPECT_EQ(destructions, 2);
}

}  // namespace
