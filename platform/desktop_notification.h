#pragma once

// Notices on the desktop, outside the launcher's windows, through the session's notification
// service (the freedesktop.org org.freedesktop.Notifications interface on the session bus), and
// the desktop's file manager for a folder.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform {

struct DesktopNotification {
  // The name of the program, as the desktop shows it beside the notice.
  std::string applicationName;
  std::string title;
  std::string body;
  // When not empty, the notice offers one button with this label that opens `folder` in the file
  // manager (OpenFolder), and a click on the notice itself does the same (the service's default
  // action, sent without a label so that no service shows it as a second button).
  std::string folder;
  std::string openFolderLabel;
};

// Hands the notice to the session's notification service and returns at once. When the session
// has no bus or no such service, or the service refuses the notice, WM_COMMAND with
// `undeliveredCommand` and `tag` as lParam is posted to `replyWindow` later, so the caller can
// show the notice itself. Main thread.
void ShowDesktopNotification(const DesktopNotification& notification, Window replyWindow,
                             std::uint16_t undeliveredCommand, LPARAM tag);

// Opens `folder` in the desktop's file manager (its default handler for folders). Returns false,
// with a line on standard error, when nothing opened it.
bool OpenFolder(const std::string& folder);

}  // namespace platform
