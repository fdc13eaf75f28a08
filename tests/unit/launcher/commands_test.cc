// The main window's commands, the accelerators of the message loop and the About dialog, on the
// fake desktop.

#include "common/commands.h"

#include <gtest/gtest.h>

#include "common/resources.h"
#include "launcher/about_dialog.h"
#include "tests/unit/launcher/skin_window_fixture.h"

namespace launcher_test {
namespace {
using namespace platform;

// These tests drive the main window by sending it commands directly, by posting key messages
// through a copy of the launcher's loop, and by taking command numbers from the menu. The About
// dialog is modal, so its answers are queued in the fake desktop before the command is sent, and
// the fake's record of the dialog is read afterwards. The main and host windows come from the base
// fixture.
class CommandsTest : public SkinWindowTest {
 protected:
  // The launcher's loop: every key message goes to accelerator table 109 first.
  static int RunLauncherLoop() {
    const AcceleratorTable& accelerators = LoadResourceAccelerators(IDC_VELK);
    // A true result means that the key became a command and is not dispatched any further. The
    // accelerator is tried for the window the message was meant for, so the same key sent to the
    // host window does not reach the main window.
    return RunMessageLoop([&accelerators](const Message& message) {
      return TranslateAccelerator(message.window, accelerators, message);
    });
  }
};

TEST_F(CommandsTest, AboutRunsTheDialogModallyOverTheMainWindow) {
  // Queued first, because the send below returns only when the dialog has ended.
  fake::QueueDialogCommands({IDOK});
  EXPECT_EQ(SendMessage(g_mainWindow, WM_COMMAND, CMD_ABOUT, 0), 0);
  const auto dialogs = fake::Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  const fake::DialogRecord& about = dialogs[0];
  EXPECT_EQ(about.owner, g_mainWindow);
  // A nonzero answer to the initialisation message leaves it to the desktop to set the focus,
  // which then goes to the default button.
  EXPECT_NE(about.initResult, 0) << "the default button takes the focus";
  EXPECT_TRUE(about.ended);
  EXPECT_EQ(about.result, IDOK);

  const DialogTemplate& shown = about.dialogTemplate;
  EXPECT_EQ(shown.caption, "关于 velk");
  EXPECT_EQ(shown.width, 170);
  EXPECT_EQ(shown.height, 62);
  ASSERT_EQ(shown.controls.size(), 3u);
  EXPECT_EQ(shown.controls[0].text, "velk，1.0 版");
  EXPECT_EQ(shown.controls[2].kind, DialogControl::Kind::DefaultButton);
  EXPECT_EQ(shown.controls[2].id, IDOK);
  EXPECT_EQ(shown.controls[2].text, "确定");
}

TEST_F(CommandsTest, TheAboutDialogEndsOnOkOrCancelOnly) {
  struct Case {
    std::vector<WPARAM> commands;
    std::vector<LRESULT> answers;
    LRESULT result;
  };
  // An answer of 1 means the dialog handled the command. In the third case 7 and 0 are answered
  // with 0 and leave the dialog open until IDCANCEL arrives. In the last, the notification code 1
  // in the upper half is ignored and the lower half still reads as IDOK.
  for (const Case& c : std::initializer_list<Case>{
           {{IDOK}, {1}, IDOK},          // Enter or the button
           {{IDCANCEL}, {1}, IDCANCEL},  // Escape or the desktop's close
           {{7, 0, IDCANCEL}, {0, 0, 1}, IDCANCEL},
           {{MakeCommandParam(IDOK, 1)}, {1}, IDOK},
       }) {
    // The fake keeps the records of earlier dialogs, so each case looks for exactly one more.
    const std::size_t before = fake::Dialogs().size();
    fake::QueueDialogCommands(c.commands);
    SendMessage(g_mainWindow, WM_COMMAND, CMD_ABOUT, 0);
    const auto dialogs = fake::Dialogs();
    ASSERT_EQ(dialogs.size(), before + 1);
    EXPECT_EQ(dialogs.back().commandResults, c.answers);
    EXPECT_EQ(dialogs.back().result, c.result);
  }
  EXPECT_EQ(AboutDialogProc(1, WM_CLOSE, 0, 0), 0) << "anything else is left alone";
}

TEST_F(CommandsTest, ExitDestroysTheMainWindowWithItsHostAndEndsTheLoop) {
  EXPECT_EQ(SendMessage(g_mainWindow, WM_COMMAND, CMD_EXIT, 0), 0);
  EXPECT_FALSE(IsWindow(g_mainWindow));
  EXPECT_FALSE(IsWindow(g_hostWindow));
  // The windows are gone as soon as the command returns, but the quit message is only posted and
  // takes effect when the queue is delivered.
  EXPECT_TRUE(fake::DeliverPostedMessages()) << "the quit message was posted";
  EXPECT_EQ(fake::QuitExitCode(), 0);
}

TEST_F(CommandsTest, OtherCommandsGetDefaultProcessing) {
  // This command is meant for the host window; the main window must neither act on it nor close.
  EXPECT_EQ(SendMessage(g_mainWindow, WM_COMMAND, CMD_DOWNLOAD_DONE, 0), 0);
  EXPECT_EQ(SendMessage(g_mainWindow, WM_COMMAND, MakeCommandParam(0, 1), 0), 0);
  EXPECT_TRUE(IsWindow(g_mainWindow));
  EXPECT_TRUE(fake::Dialogs().empty());
}

TEST_F(CommandsTest, AltQuestionMarkOrSlashOpensAboutOnlyWhenTheMainWindowGetsTheKey) {
  struct Case {
    const char* name;
    bool toMainWindow;
    std::uint32_t message;
    char32_t character;
    bool opens;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Alt+?", true, WM_SYSCHAR, U'?', true},
           {"Alt+/", true, WM_SYSCHAR, U'/', true},
           {"? without Alt", true, WM_CHAR, U'?', false},
           {"/ without Alt", true, WM_CHAR, U'/', false},
           {"Alt+a", true, WM_SYSCHAR, U'a', false},
           {"Alt+? to the host window", false, WM_SYSCHAR, U'?', false},
           {"Alt+/ to the host window", false, WM_SYSCHAR, U'/', false},
       }) {
    // With no commands queued, the fake's dialog returns at once.
    const std::size_t before = fake::Dialogs().size();
    // The window differs between cases because the accelerator depends on it: the same Alt+? opens
    // the dialog from the main window and does nothing from the host window.
    PostMessage(c.toMainWindow ? g_mainWindow : g_hostWindow, c.message, c.character, 0);
    RunLauncherLoop();
    EXPECT_EQ(fake::Dialogs().size(), before + (c.opens ? 1 : 0)) << c.name;
    EXPECT_TRUE(IsWindow(g_mainWindow)) << c.name;
    EXPECT_TRUE(IsWindow(g_hostWindow)) << c.name;
  }
}

TEST_F(CommandsTest, TheMenuGivesTheCommandsTheMainWindowCarriesOut) {
  const auto& menu = LoadResourceMenu(IDC_VELK);
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].text, "文件(&F)");
  EXPECT_EQ(menu[1].text, "帮助(&H)");
  ASSERT_EQ(menu[1].items.size(), 1u);
  // Help is tried before File, since the File command destroys the main window that both are sent
  // to.
  fake::QueueDialogCommands({IDCANCEL});
  SendMessage(g_mainWindow, WM_COMMAND, menu[1].items[0].command, 0);
  EXPECT_EQ(fake::Dialogs().size(), 1u) << menu[1].items[0].text;
  ASSERT_EQ(menu[0].items.size(), 1u);
  SendMessage(g_mainWindow, WM_COMMAND, menu[0].items[0].command, 0);
  EXPECT_FALSE(IsWindow(g_mainWindow)) << menu[0].items[0].text;
}

}  // namespace
}  // namespace launcher_test
