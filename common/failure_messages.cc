#include "common/failure_messages.h"

#include <cstdio>

#include "artwork/skin_layout.h"
#include "common/endpoints.h"
#include "common/launcher_globals.h"
#include "common/resources.h"

namespace {

// A message in the About dialog's font, under the launcher's caption, with its OK button's text.
void ShowMessage(platform::Window owner, const std::string& text) {
  platform::MessageBoxTemplate message;
  // g_windowTitle starts empty, so a failure before it is filled still gets a caption.
  message.caption = g_windowTitle.empty() ? "Velkaran" : g_windowTitle;
  message.text = text;
  message.buttonText = "确定";
  if (const platform::DialogTemplate* about = LoadResourceDialog(IDD_ABOUTBOX)) {
    message.fontFamily = about->fontFamily;
    message.fontPoints = about->fontPoints;
  }
  // A failed dialog is only noted on standard error, and the functions return normally either way.
  if (platform::MessageBox(message, owner) == -1) {
    std::fputs("velk-launcher: the message to the player could not be shown\n", stderr);
  }
}

}  // namespace

void ShowGameNotStartedMessage(platform::Window owner, const std::string& program) {
  ShowMessage(owner, "游戏没有正确安装，无法启动游戏程序：\n" + program + "\n请重新安装游戏。");
}

void ShowBadArtworkMessage(const std::string& folder) {
  ShowMessage(platform::NO_WINDOW,
              std::string("启动器的图片缺失或已损坏，在以下文件夹中找不到可用的 ") +
                  artwork::SKIN_IMAGE_FILES[artwork::SKIN_BACKGROUND] + "：\n" + folder +
                  "\n请重新安装游戏。");
}

void ShowEngineRuntimeMissingMessage(platform::Window owner, const std::string& runtime) {
  ShowMessage(owner, "这台电脑没有安装 " + runtime + "，无法显示登录页面。\n请安装 " + runtime +
                         " 后重新打开启动器。\n游戏官网：" + HOME_PAGE_URL);
}
