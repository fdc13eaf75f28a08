// The drag rules of the browser client: images stay in the page, links stay out of it.

#include <gtest/gtest.h>

#include <string>

#include "client/client_handler.h"
#include "tests/unit/fake_engine/fake_engine.h"

namespace {

using fake_engine::FakeDragData;

struct DragCase {
  bool link;
  bool file;
  std::string extension;
  bool cancelled;
};

class DragRulesTest : public ::testing::Test {
 protected:
  bool Start(const DragCase& c, CefDragOperationsMask mask = 0xFFFFFFFFu) {
    return handler->OnDragStart(browser.get(), new FakeDragData(c.link, c.file, c.extension), mask);
  }
  bool Enter(const DragCase& c, CefDragOperationsMask mask = 0xFFFFFFFFu) {
    return handler->OnDragEnter(browser.get(), new FakeDragData(c.link, c.file, c.extension), mask);
  }

  CefRefPtr<ClientHandler> handler = new ClientHandler();
  CefRefPtr<fake_engine::FakeBrowser> browser = new fake_engine::FakeBrowser(7002);
};

TEST_F(DragRulesTest, ImagesCannotBeDraggedOutOfThePage) {
  const DragCase cases[] = {
      {false, true, ".png", true},
      {false, true, ".jpg", true},
      {false, true, ".gif", true},
      // An image that is also a link (an image inside an anchor) stays in the page too.
      {true, true, ".png", true},
      // The match is exact and case-sensitive over the whole extension.
      {false, true, ".PNG", false},
      {false, true, ".Jpg", false},
      {false, true, ".jpeg", false},
      {false, true, ".gifv", false},
      {false, true, "png", false},
      {false, true, ".png ", false},
      {false, true, "x.png", false},
      {false, true, ".webp", false},
      {false, true, ".pdf", false},
      {false, true, "", false},
      // Without a file, the extension does not matter: text and links go on.
      {false, false, ".png", false},
      {true, false, "", false},
      {false, false, "", false},
  };
  for (const DragCase& c : cases) {
    EXPECT_EQ(Start(c), c.cancelled) << c.link << c.file << " '" << c.extension << "'";
  }
}

TEST_F(DragRulesTest, LinksCannotBeDroppedIntoTheBrowser) {
  const DragCase cases[] = {
      {true, false, "", true},      {true, true, ".png", true},
      {false, false, "", false},  // text
      {false, true, ".png", false}, {false, true, ".txt", false},
  };
  for (const DragCase& c : cases) {
    EXPECT_EQ(Enter(c), c.cancelled) << c.link << c.file << " '" << c.extension << "'";
  }
}

TEST_F(DragRulesTest, IgnoresTheBrowserAndTheAllowedOperations) {
  const DragCase image{false, true, ".gif", true};
  const DragCase link{true, false, "", true};
  for (const CefDragOperationsMask mask : {0u, 1u, 0xFFFFFFFFu}) {
    EXPECT_TRUE(Start(image, mask));
    EXPECT_TRUE(Enter(link, mask));
  }
  EXPECT_TRUE(handler->OnDragStart(nullptr, new FakeDragData(false, true, ".jpg"), 0));
  EXPECT_TRUE(handler->OnDragEnter(nullptr, new FakeDragData(true, false, ""), 0));
}

}  // namespace
