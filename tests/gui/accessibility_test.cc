// The launcher as a player without a mouse, or with a screen reader, meets it on a real X server
// with the session's accessibility bus: what the AT-SPI tree holds (read through Debian's
// python3-gi, as Orca reads it), what its buttons' actions do, and the keyboard's Tab, Shift+Tab,
// Enter and Space. Web addresses go to the recording default handler.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "artwork/skin_layout.h"
#include "tests/gui/launcher_process.h"
#include "tests/gui/launcher_session.h"
#include "tests/gui/run_command.h"
#include "tests/gui/url_recorder.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x11_probe.h"

namespace gui {

namespace {

using namespace std::chrono_literals;

constexpr const char* HOME_URL = "https://home.test/velk";
constexpr const char* PAYMENT_URL = "http://pay.test/?payway=10&name=velk";

// One object of the tree as the probe prints it.
struct Accessible {
  std::string role;
  std::string name;
  Geometry extents;
  std::string actions;
  bool focused = false;
};

// The six buttons as a player reads them, in the skin's table order, with the rectangles of
// their pictures in skin coordinates.
struct PaintedButton {
  const char* name;
  Geometry rect;
};
constexpr PaintedButton BUTTONS[] = {
    {"最小化",
     {artwork::MINIMIZE_LEFT, artwork::GLYPH_TOP, artwork::GLYPH_SIZE, artwork::GLYPH_SIZE}},
    {"关闭", {artwork::CLOSE_LEFT, artwork::GLYPH_TOP, artwork::GLYPH_SIZE, artwork::GLYPH_SIZE}},
    {"官网",
     {artwork::WEB_LABEL_LEFT, artwork::LABEL_TOP, artwork::WEB_LABEL_WIDTH,
      artwork::LABEL_HEIGHT}},
    {"充值",
     {artwork::CHARGE_LABEL_LEFT, artwork::LABEL_TOP, artwork::CHARGE_LABEL_WIDTH,
      artwork::LABEL_HEIGHT}},
    {"客服",
     {artwork::SERVICE_LABEL_LEFT, artwork::LABEL_TOP, artwork::SERVICE_LABEL_WIDTH,
      artwork::LABEL_HEIGHT}},
    {"论坛",
     {artwork::BBS_LABEL_LEFT, artwork::LABEL_TOP, artwork::BBS_LABEL_WIDTH,
      artwork::LABEL_HEIGHT}},
};

// A login page with a field, which takes the focus at the start, and a button.
constexpr const char* LOGIN_FORM =
    "<html><body style='margin:0;background:#123456'>"
    "<input aria-label='账号' autofocus><button>登录</button></body></html>";

// The focus ring's light gold, drawn from 4 pixels outside a button's picture.
constexpr Rgb RING{0xFF, 0xF1, 0xC4};
constexpr int RING_OUTSET = 4;

using test_support::WaitUntil;

class AccessibilityTest : public LoginPageSessionTest {
 protected:
  void Start(const std::string& loginPage =
                 "<html><body style='margin:0;background:#123456'></body></html>") {
    StartOnLoginPage(loginPage);
    if (HasFatalFailure()) return;
    // The login page is in place, so the start-up's focus has settled.
    ASSERT_TRUE(WaitUntil([&] { return !pages.RequestTargets().empty(); }, 20s));
    std::this_thread::sleep_for(500ms);
  }

  // Runs the AT-SPI probe on the launcher and returns what it printed; fails the test when the
  // probe does.
  std::string Probe(const std::string& arguments) {
    const std::string command =
        std::string("/usr/bin/python3 ") + VELK_ATSPI_PROBE + " " + arguments + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << command;
      return output;
    }
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
    EXPECT_EQ(pclose(pipe), 0) << command << "\n" << output;
    return output;
  }

  std::vector<Accessible> Tree() {
    std::vector<Accessible> tree;
    std::istringstream lines(Probe("tree " + std::to_string(launcher->pid())));
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> fields;
      std::size_t start = 0;
      for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
      }
      fields.push_back(line.substr(start));
      if (fields.size() != 5) continue;
      Accessible accessible{fields[0], fields[1], {}, fields[3], fields[4] == "focused"};
      std::sscanf(fields[2].c_str(), "%d,%d,%d,%d", &accessible.extents.x, &accessible.extents.y,
                  &accessible.extents.width, &accessible.extents.height);
      tree.push_back(accessible);
    }
    return tree;
  }

  // The role and name, tab-separated, of the innermost object that holds the keyboard focus, or
  // "" when none does.
  std::string Focused() {
    std::istringstream lines(Probe("focused " + std::to_string(launcher->pid())));
    std::string line, last;
    while (std::getline(lines, line)) {
      if (!line.empty()) last = line;
    }
    return last;
  }

  void DoAction(const std::string& name) {
    Probe("do " + std::to_string(launcher->pid()) + " " + name);
  }

  // The screen pixel on the top edge of a button's focus ring.
  Rgb RingPixel(const PaintedButton& button) {
    return x11.PixelAt(origin.x + button.rect.x - RING_OUTSET + 6,
                       origin.y + button.rect.y - RING_OUTSET);
  }

  // A screen reader's ear, started now: what gains the keyboard focus, as it hears it, for the
  // next `seconds`. Returns once it listens; Heard() gives what it heard so far, one "role\tname"
  // per focus, oldest first.
  void StartListening(int seconds) {
    // In the session's own runtime folder: test cases run in parallel, each in a session of its
    // own, and a file shared between them mixed their ears up.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    heardFile = std::string(runtime) + "/focus-events.txt";
    RunCommand(std::string("/usr/bin/python3 ") + VELK_ATSPI_PROBE + " focus-events " +
               std::to_string(seconds) + " >" + heardFile + " 2>" + heardFile + ".ready &");
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::ifstream ready(heardFile + ".ready");
          std::string word;
          return ready >> word && word == "ready";
        },
        20s));
  }
  std::vector<std::string> Heard() {
    std::vector<std::string> heard;
    std::ifstream lines(heardFile);
    for (std::string line; std::getline(lines, line);) {
      heard.push_back(line.substr(0, line.rfind('\t')));
    }
    return heard;
  }

  void Key(const std::string& key) {
    RunCommand("xdotool key " + key);
    std::this_thread::sleep_for(150ms);
  }

  // Gives the keys to the main window with a click on the skin (at the start the page has them)
  // and opens the About dialog with its accelerator; true once the dialog shows.
  bool OpenAboutDialog() {
    x11.Click(origin.x + 200, origin.y + 300);
    std::this_thread::sleep_for(200ms);
    Key("alt+question");
    return x11.WaitForWindowTitled("关于 velk", 5s).has_value();
  }

  std::string heardFile;
};

TEST_F(AccessibilityTest, TheSkinsButtonsArePushButtonsNamedAsPaintedAtTheirPictures) {
  Start();
  const std::vector<Accessible> tree = Tree();
  // The application, then its one window: the launcher's frame.
  ASSERT_GE(tree.size(), 2u);
  EXPECT_EQ(tree[1].role, "frame");
  EXPECT_EQ(tree[1].name, "Velkaran");
  EXPECT_EQ(tree[1].extents.x, origin.x);
  EXPECT_EQ(tree[1].extents.y, origin.y);
  std::vector<Accessible> buttons;
  for (const Accessible& accessible : tree) {
    if (accessible.role == "push button") buttons.push_back(accessible);
    EXPECT_NE(accessible.name, "ZiVoz") << "an internal class name is not a name for a player";
    EXPECT_NE(accessible.name, "VELK");
  }
  ASSERT_EQ(buttons.size(), std::size(BUTTONS));
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const PaintedButton& expected = BUTTONS[i];
    EXPECT_EQ(buttons[i].name, expected.name);
    EXPECT_EQ(buttons[i].extents.x, origin.x + expected.rect.x) << expected.name;
    EXPECT_EQ(buttons[i].extents.y, origin.y + expected.rect.y) << expected.name;
    EXPECT_EQ(buttons[i].extents.width, expected.rect.width) << expected.name;
    EXPECT_EQ(buttons[i].extents.height, expected.rect.height) << expected.name;
    EXPECT_EQ(buttons[i].actions, "click") << expected.name;
    EXPECT_FALSE(buttons[i].focused) << expected.name << " took the focus on its own";
  }
  // No ring shows before the player asks for one.
  for (const PaintedButton& button : BUTTONS) {
    EXPECT_FALSE(SameColour(RingPixel(button), RING)) << button.name;
  }
}

TEST_F(AccessibilityTest, EachButtonsActionDoesWhatAClickDoes) {
  UrlRecorder recorder;
  Start();
  const std::vector<std::pair<std::string, std::string>> links = {
      {"官网", HOME_URL}, {"充值", PAYMENT_URL}, {"客服", HOME_URL}, {"论坛", HOME_URL}};
  std::vector<std::string> expected;
  for (const auto& [name, address] : links) {
    DoAction(name);
    expected.push_back(address);
    EXPECT_EQ(recorder.WaitForOpened(expected.size(), 10000), expected)
        << name << "; stderr: " << launcher->ReadStderr();
  }
  // The pointer's trace lines are not written: no button was pressed with it.
  EXPECT_EQ(launcher->ReadStdout(), "");

  DoAction("最小化");
  EXPECT_TRUE(x11.WaitForNoWindow("VELK", 5s));
  EXPECT_TRUE(launcher->IsRunning());
  // A hidden window leaves the tree; a second start brings it back.
  EXPECT_EQ(launcher->StartAgain(10s), 0) << launcher->ReadAgainStderr();
  ASSERT_TRUE(x11.WaitForWindow("VELK", 5s).has_value());
  DoAction("关闭");
  EXPECT_EQ(launcher->WaitForExit(10s), 0) << "stderr: " << launcher->ReadStderr();
}

TEST_F(AccessibilityTest, TheAboutDialogIsADialogNamedByItsCaption) {
  Start();
  ASSERT_TRUE(OpenAboutDialog());
  bool found = false;
  for (const Accessible& accessible : Tree()) {
    if (accessible.name == "关于 velk") {
      EXPECT_EQ(accessible.role, "dialog");
      found = true;
    }
  }
  EXPECT_TRUE(found) << "the About dialog is not in the tree";
  Key("Escape");
}

TEST_F(AccessibilityTest, TabAndShiftTabGoThroughThePageAndTheSixButtons) {
  Start(LOGIN_FORM);
  EXPECT_TRUE(WaitUntil([&] { return Focused() == "entry\t账号"; }, 5s))
      << "the page's field has the focus at the start, not " << Focused();
  Key("Tab");
  EXPECT_TRUE(WaitUntil([&] { return Focused() == "push button\t登录"; }, 3s)) << Focused();

  // From the page's last element on to the six buttons, each with its ring.
  for (const PaintedButton& button : BUTTONS) {
    Key("Tab");
    EXPECT_TRUE(
        WaitUntil([&] { return Focused() == std::string("push button\t") + button.name; }, 3s))
        << "Tab did not reach " << button.name << "; the focus is on " << Focused();
    EXPECT_TRUE(WaitUntil([&] { return SameColour(RingPixel(button), RING); }, 2s))
        << button.name << " shows no focus ring";
  }
  // And round into the page again, at its first element, the ring gone.
  Key("Tab");
  EXPECT_TRUE(WaitUntil([&] { return Focused() == "entry\t账号"; }, 3s)) << Focused();
  EXPECT_TRUE(WaitUntil([&] { return !SameColour(RingPixel(BUTTONS[5]), RING); }, 2s));

  // Shift+Tab goes the other way: out of the page to the last button, through all six, and into
  // the page at its last element.
  for (int i = static_cast<int>(std::size(BUTTONS)) - 1; i >= 0; --i) {
    Key("shift+Tab");
    EXPECT_TRUE(
        WaitUntil([&] { return Focused() == std::string("push button\t") + BUTTONS[i].name; }, 3s))
        << "Shift+Tab did not reach " << BUTTONS[i].name << "; the focus is on " << Focused();
  }
  Key("shift+Tab");
  EXPECT_TRUE(WaitUntil([&] { return Focused() == "push button\t登录"; }, 3s)) << Focused();
  for (const PaintedButton& button : BUTTONS) {
    EXPECT_FALSE(SameColour(RingPixel(button), RING)) << button.name;
  }
  EXPECT_EQ(launcher->ReadStdout(), "") << "no pointer press was traced";
}

TEST_F(AccessibilityTest, EnterOrSpaceFiresTheFocusedButtonAndTheAcceleratorsKeepWorking) {
  UrlRecorder recorder;
  Start(LOGIN_FORM);
  ASSERT_TRUE(WaitUntil([&] { return Focused() == "entry\t账号"; }, 5s)) << Focused();
  // Through the page's button and the window buttons to 官网, and Enter.
  for (int i = 0; i < 4; ++i) Key("Tab");
  ASSERT_TRUE(WaitUntil([&] { return Focused() == "push button\t官网"; }, 3s)) << Focused();
  Key("Return");
  EXPECT_EQ(recorder.WaitForOpened(1, 10000), std::vector<std::string>{HOME_URL});
  Key("Tab");
  ASSERT_TRUE(WaitUntil([&] { return Focused() == "push button\t充值"; }, 3s)) << Focused();
  Key("space");
  EXPECT_EQ(recorder.WaitForOpened(2, 10000), (std::vector<std::string>{HOME_URL, PAYMENT_URL}));

  // The accelerators keep working while a painted button has the focus.
  Key("alt+question");
  EXPECT_TRUE(x11.WaitForWindowTitled("关于 velk", 5s).has_value());
  Key("Escape");
  EXPECT_TRUE(WaitUntil([&] { return x11.FindWindowsByTitle("关于 velk").empty(); }, 5s));
  // Without a window manager nobody hands the focus back to the main window when the dialog
  // goes; a window manager would.
  RunCommand("xdotool windowfocus --sync " + std::to_string(mainWindow));
  EXPECT_TRUE(WaitUntil([&] { return Focused() == "push button\t充值"; }, 3s)) << Focused();

  // Back to 最小化, and Enter minimises; no press was traced.
  for (int i = 0; i < 3; ++i) Key("shift+Tab");
  ASSERT_TRUE(WaitUntil([&] { return Focused() == "push button\t最小化"; }, 3s)) << Focused();
  Key("Return");
  EXPECT_TRUE(x11.WaitForNoWindow("VELK", 5s));
  EXPECT_EQ(launcher->ReadStdout(), "");
  EXPECT_TRUE(launcher->IsRunning());
}

// A screen reader started after the launcher, with the page already shown, hears the page:
// tabbing from the last painted button into the page announces the focused field by its name,
// and the next Tab the page's button, as the page's own objects gain the focus.
TEST_F(AccessibilityTest, AScreenReaderStartedLaterHearsThePagesFieldsAsTheFocusReachesThem) {
  Start(LOGIN_FORM);
  ASSERT_TRUE(WaitUntil([&] { return Focused() == "entry\t账号"; }, 5s)) << Focused();
  for (int i = 0; i < 6; ++i) Key("Tab");
  ASSERT_TRUE(WaitUntil([&] { return Focused() == "push button\t客服"; }, 3s)) << Focused();
  StartListening(30);
  // The ear hears the skin first, so what follows is heard from its start.
  auto heardSince = [&](std::size_t from, const std::string& what) {
    const std::vector<std::string> heard = Heard();
    return std::find(heard.begin() + std::min(from, heard.size()), heard.end(), what) !=
           heard.end();
  };
  ASSERT_TRUE(WaitUntil(
      [&] {
        Key("Tab");
        return WaitUntil([&] { return heardSince(0, "push button\t论坛"); }, 1s);
      },
      10s))
      << "heard: " << ::testing::PrintToString(Heard());
  std::size_t mark = Heard().size();
  Key("Tab");
  EXPECT_TRUE(WaitUntil([&] { return heardSince(mark, "entry\t账号"); }, 5s))
      << "heard: " << ::testing::PrintToString(Heard());
  mark = Heard().size();
  Key("Tab");
  EXPECT_TRUE(WaitUntil([&] { return heardSince(mark, "push button\t登录"); }, 5s))
      << "heard: " << ::testing::PrintToString(Heard());
}

// However the focus enters the page from the skin, by Tab from the last painted button or by a
// click into a field, what a screen reader hears last is the field by its name, and no focus
// goes to an unnamed object (the view's own placeholder, announced after the field, was read as
// "grayed" and stayed the screen reader's focus).
TEST_F(AccessibilityTest, EnteringThePageAnnouncesTheFocusedFieldAndNothingUnnamed) {
  Start(LOGIN_FORM);
  ASSERT_TRUE(WaitUntil([&] { return Focused() == "entry\t账号"; }, 5s)) << Focused();
  Geometry field;
  for (const Accessible& accessible : Tree()) {
    if (accessible.role == "entry") field = accessible.extents;
  }
  ASSERT_GT(field.width, 0);
  StartListening(60);
  const std::vector<std::pair<std::string, std::function<void()>>> entries = {
      {"Tab from 论坛", [&] { Key("Tab"); }},
      {"a click into the field",
       [&] { x11.Click(field.x + field.width / 2, field.y + field.height / 2); }},
  };
  for (const auto& [how, enter] : entries) {
    // Out of the page onto 论坛, the last painted button, by Shift+Tab from the field, until the
    // ear hears it: the launcher learns of a new listener a moment after it starts.
    ASSERT_TRUE(WaitUntil(
        [&] {
          Key("shift+Tab");
          if (WaitUntil([&] { return !Heard().empty() && Heard().back() == "push button\t论坛"; },
                        1s)) {
            return true;
          }
          Key("Tab");
          return false;
        },
        15s))
        << how << "; heard: " << ::testing::PrintToString(Heard());
    ASSERT_EQ(Focused(), "push button\t论坛") << how;
    const std::size_t mark = Heard().size();
    enter();
    EXPECT_TRUE(WaitUntil([&] { return Focused() == "entry\t账号"; }, 3s))
        << how << ": " << Focused();
    // GTK announces a widget that took the focus from an idle callback, so the ear waits a
    // while past the field's own announcement for anything later.
    ASSERT_TRUE(WaitUntil([&] { return Heard().size() > mark; }, 5s)) << how;
    std::this_thread::sleep_for(1s);
    const std::vector<std::string> heard = Heard();
    const std::vector<std::string> since(heard.begin() + mark, heard.end());
    EXPECT_EQ(since.back(), "entry\t账号") << how << "; heard: " << ::testing::PrintToString(since);
    for (const std::string& line : since) {
      EXPECT_FALSE(line.empty() || line.back() == '\t')
          << how << ": a focus went to an unnamed " << line;
    }
  }
}

// The About dialog carries its text as its description, which a screen reader reads with the
// dialog's name when it opens (it passes over loose labels of one or two words, and Chinese has
// no spaces to count words by); the labels themselves stay in the tree.
TEST_F(AccessibilityTest, TheAboutDialogsTextIsItsDescription) {
  Start();
  ASSERT_TRUE(OpenAboutDialog());
  const std::string description =
      Probe("description " + std::to_string(launcher->pid()) + " '关于 velk'");
  EXPECT_EQ(description, "velk，1.0 版\nVelkaran 游戏启动器\n");
  std::vector<std::string> labels;
  for (const Accessible& accessible : Tree()) {
    if (accessible.role == "label") labels.push_back(accessible.name);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"velk，1.0 版", "Velkaran 游戏启动器"}));
  Key("Escape");
}

// While a download runs and once it has ended: the panel's progress bar is named by the file it
// measures, and every button in the tree has a name (a button the panel does not show is not in
// the tree at all).
TEST_F(AccessibilityTest, TheDownloadPanelsPartsAreNamedAndNoButtonIsUnnamed) {
  test_support::ScriptedServer files;
  test_support::ScriptedServer::Answer answer;
  answer.headers = {{"Content-Type", "application/octet-stream"},
                    {"Content-Disposition", "attachment; filename=\"patch.bin\""}};
  answer.body.assign(4 << 20, 'x');
  answer.holdAt = answer.body.size() / 2;
  files.Script("/patch.bin", {answer});
  Start("<html><body style='margin:0'><a href='" + files.Url("/patch.bin") +
        "' style='display:block;width:100%;height:100vh;background:#204060'>patch</a></body>"
        "</html>");
  x11.Click(origin.x + artwork::BROWSER_LEFT + 200, origin.y + artwork::BROWSER_TOP + 150);
  auto expectNamed = [&](const std::string& when, bool barShown) {
    std::vector<Accessible> tree;
    ASSERT_TRUE(WaitUntil(
        [&] {
          tree = Tree();
          for (const Accessible& accessible : tree) {
            if (accessible.role == "push button" && accessible.name == "打开文件夹")
              return !barShown;
            if (accessible.role == "progress bar" && accessible.extents.width > 0 &&
                accessible.extents.x >= 0) {
              return barShown;
            }
          }
          return false;
        },
        20s))
        << when << "; stderr: " << launcher->ReadStderr();
    for (const Accessible& accessible : tree) {
      if (accessible.role == "push button") {
        EXPECT_FALSE(accessible.name.empty())
            << when << ": an unnamed button at " << accessible.extents.x << ","
            << accessible.extents.y;
      }
      if (accessible.role == "progress bar") {
        EXPECT_NE(accessible.name.find("patch.bin"), std::string::npos) << when;
      }
    }
  };
  expectNamed("while the download runs", true);
  files.Release();
  expectNamed("once it has ended", false);
}

}  // namespace
}  // namespace gui
