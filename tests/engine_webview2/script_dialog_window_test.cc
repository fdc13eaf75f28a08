// The player's own script dialogs, for real under Wine on an X server of their own: a thread
// plays the player, finding the dialog by its title, typing into a prompt's field and pressing a
// button.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/webview2/webview2_script_dialogs.h"

namespace {

// One answer of the player. In `typed`, null and an empty string differ: null leaves the page's
// proposal in the field, while the empty string clears it, so that "PromptEmptied" expects an
// accepted empty answer.
struct PlayerDialogCase {
  const char* name;
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind;
  int button;            // IDOK or IDCANCEL
  const wchar_t* typed;  // into a prompt's field, or null to leave the proposal
  bool accepted;
  const wchar_t* text;  // a prompt's answer when accepted
};

class PlayerDialogTest : public ::testing::TestWithParam<PlayerDialogCase> {};

TEST_P(PlayerDialogTest, AnswersWithTheButtonAndTheTextThePlayerGave) {
  const PlayerDialogCase& c = GetParam();
  engine_webview2::ScriptDialogRequest request;
  request.kind = c.kind;
  request.message = L"What is your name?";
  request.defaultText = L"proposed";
  // This value stays when the dialog has no edit field, which is how the kinds other than a prompt
  // are shown to have none.
  std::wstring proposal = L"(no field)";
  std::atomic<bool> found{false};
  // ShowScriptDialog holds this thread until the dialog is answered, so the player needs a thread
  // of its own, started before the call.
  std::thread player([&] {
    const auto start = std::chrono::steady_clock::now();
    HWND dialog = nullptr;
    while (dialog == nullptr &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // "#32770" is the window class Windows gives its standard dialogs; the title tells this one
      // from others.
      dialog = ::FindWindowW(L"#32770", L"网页消息");
    }
    if (dialog == nullptr) return;
    found = true;
    // SendMessageW returns only after the field has handled the message, so the proposal is read
    // before it is replaced, and the new text is in place before the button's command is posted.
    if (const HWND field = ::FindWindowExW(dialog, nullptr, L"Edit", nullptr)) {
      wchar_t buffer[64] = {};
      ::SendMessageW(field, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buffer));
      proposal = buffer;
      if (c.typed != nullptr)
        ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
    }
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
  });
  std::wstring text = L"untouched";
  const bool accepted = engine_webview2::ShowScriptDialog(nullptr, request, &text);
  // The join comes before the checks because `proposal` is a plain string that the other thread
  // writes.
  player.join();
  ASSERT_TRUE(found) << "no dialog titled 网页消息 appeared";
  EXPECT_EQ(accepted, c.accepted);
  if (c.kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT) {
    EXPECT_EQ(proposal, L"proposed") << "the field starts with the page's proposal";
    // The text is compared only for an accepted prompt; for a refused one the caller has no answer
    // to read.
    if (c.accepted) {
      EXPECT_EQ(text, c.text);
    }
  } else {
    EXPECT_EQ(proposal, L"(no field)");
  }
}

// Every button answer is paired with the result it must give: IDOK accepts and IDCANCEL refuses.
// "PromptCancel" types first, so that a refusal is seen to win over text already in the field.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PlayerDialogTest,
    ::testing::Values(PlayerDialogCase{"AlertOk", COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT, IDOK,
                                       nullptr, true, L""},
                      PlayerDialogCase{"ConfirmOk", COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM, IDOK,
                                       nullptr, true, L""},
                      PlayerDialogCase{"ConfirmCancel", COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM,
                                       IDCANCEL, nullptr, false, L""},
                      PlayerDialogCase{"BeforeLeavingCancel",
                                       COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD, IDCANCEL,
                                       nullptr, false, L""},
                      PlayerDialogCase{"PromptTyped", COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT, IDOK,
                                       L"小明 typed", true, L"小明 typed"},
                      PlayerDialogCase{"PromptProposalKept", COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT,
                                       IDOK, nullptr, true, L"proposed"},
                      PlayerDialogCase{"PromptEmptied", COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT,
                                       IDOK, L"", true, L""},
                      PlayerDialogCase{"PromptCancel", COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT,
                                       IDCANCEL, L"ignored", false, L""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
